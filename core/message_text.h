#pragma once

#include <string>
#include <string_view>

namespace quillmark {

// `text` for a one-line message: control bytes as \n, \r, \t or \xHH, any
// other byte as it is.
std::string oneLine(std::string_view text);

}  // namespace quillmark
