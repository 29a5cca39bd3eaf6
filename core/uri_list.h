#pragma once

#include <cstddef>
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

// One line of a text/uri-list that is not a comment, told by what it names.
struct UriListItem {
    enum class Kind {
        localPath,        // a file URL of this machine: `path` holds its bytes
        fileOfOtherHost,  // a file URL of another machine
        otherUrl,         // a URL of another scheme (ftp:, sftp:, smb:, ...)
        noFile,           // neither: no scheme, or a file URL without a usable path
    };
    Kind kind;
    std::string url;   // the line as the source wrote it, less its line end
    std::string path;  // localPath only
};

// Every item of the list, in list order, by the same rules as parseUriList.
std::vector<UriListItem> readUriList(std::string_view raw, std::string_view localHost);
// One line of the list that is an item, by the same rules.
UriListItem readUriListItem(std::string_view line, std::string_view localHost);

// The length of the scheme with its ':' at the start of `text` (RFC 3986: a
// letter, then letters, digits, '+', '-' or '.'); 0 when there is none.
std::size_t schemeLength(std::string_view text);

// Whether `url` has the file scheme, its case folded in ASCII.
bool hasFileScheme(std::string_view url);

// `bytes` with every byte that `isKept` refuses written as %XX.
std::string percentEscaped(std::string_view bytes, bool (*isKept)(char));

// Whether the list holds any item at all, by the same rules: true at its
// first line that is neither empty nor a comment, read no further.
bool uriListHasItem(std::string_view raw);

// `url` with the password of its user information taken out
// (ftp://alice:secret@nas/ gives ftp://alice@nas/); anything else as it is.
std::string withoutPassword(std::string_view url);

// One file operand as one line of a text/uri-list, so that the arguments take
// the drop's intake:
//  - a URL (a scheme and "//", or "file:" in any form) is taken as it is,
//    with line ends escaped so that it stays one line;
//  - anything else is a path: absolute, or relative to `workingDir`, with
//    "." components, repeated slashes and a final slash taken out, and
//    leading ".." components taken off `workingDir` (getcwd() gives it
//    without symbolic links, so that names the same folder; a ".." after
//    another component stays, for the kernel to resolve); then a file://
//    URL of those bytes, every byte but letters, digits, "-._~/" escaped.
struct OperandLine {
    enum class Kind {
        path,     // `path` holds the absolute path, `uri` its file:// URL
        url,      // `uri` holds the URL
        unusable  // `why` says why: nothing in `uri`
    };
    Kind kind = Kind::unusable;
    std::string uri;
    std::string path;
    std::string why;
    // A path that ended in "/" or "/.": it names a folder or nothing,
    // though `path` no longer says so.
    bool folderOnly = false;
};

OperandLine readOperand(std::string_view operand, std::string_view workingDir);

// The absolute, tidied path that `operand` names (see readOperand), or
// empty when it is relative and `workingDir` is empty.
std::string absolutePathOf(std::string_view operand, std::string_view workingDir);

// A file:// URL of `absolutePath`'s bytes, which readUriList decodes back to
// the same bytes.
std::string fileUrlOf(std::string_view absolutePath);

// Whether `operand` is taken as a URL rather than a path.
bool isUrlOperand(std::string_view operand);
// Whether it is a file: URL (of any host, in any form).
bool isFileUrlOperand(std::string_view operand);

// This machine's host name, as gethostname() gives it.
std::string thisHostName();

}  // namespace quillmark
