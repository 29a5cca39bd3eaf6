#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// The local paths named by a text/uri-list (RFC 2483), in list order, as
// bytes. Comment lines and URLs of other schemes are skipped, and so are
// file URLs whose host is another machine (RFC 8089): only an empty host,
// "localhost" or `localHost` names a file here. Percent escapes are
// decoded to raw bytes, so names that are not UTF-8 survive, and '#' or
// '?' that a source left unescaped stay part of the name. A path that
// would hold a NUL byte is skipped.
std::vector<std::string> parseUriList(std::string_view raw, std::string_view localHost);

// The same, with this machine's host name.
std::vector<std::string> parseUriList(std::string_view raw);

// This machine's host name, as gethostname() gives it.
std::string thisHostName();

}  // namespace quillmark
