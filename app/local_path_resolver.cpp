/*
 * Defines the destructor of LocalPathResolver out of line, with the default body.
 */
#include "app/local_path_resolver.h"

LocalPathResolver::~LocalPathResolver() = default;
