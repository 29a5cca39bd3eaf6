#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// The local paths named by a text/uri-list (RFC 2483), in list order, as
// bytes. Comment lines and URLs of other schemes are skipped; the host of a
// file URL is dropped; percent escapes are decoded to raw bytes, so names
// that are not UTF-8 survive, and '#' or '?' that a source left unescaped
// stay part of the name. A path that would hold a NUL byte is skipped.
std::vector<std::string> parseUriList(std::string_view raw);

}  // namespace quillmark
