/*
 * Gives the interface its out-of-line destructor, virtual so that deleting through it destroys the
 * implementation.
 */
#include "core/local_path_resolver.h"

namespace quillmark {

LocalPathResolver::~LocalPathResolver() = default;

}  // namespace quillmark
