#include "core/uri_list.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace quillmark {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Unescaped runs are copied whole: a drop of many files spends most of its
// reading here.
std::string percentDecode(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (;;) {
        const auto percent = text.find('%');
        bytes.append(text.substr(0, percent));
        if (percent == std::string_view::npos)
            return bytes;
        text.remove_prefix(percent);
        const int high = text.size() > 2 ? hexValue(text[1]) : -1;
        const int low = text.size() > 2 ? hexValue(text[2]) : -1;
        if (high >= 0 && low >= 0) {
            bytes += static_cast<char>(high * 16 + low);
            text.remove_prefix(3);
        } else {
            bytes += '%';  // a stray '%' is kept as it stands
            text.remove_prefix(1);
        }
    }
}

// Schemes and host names fold case in ASCII alone (RFC 3986), whatever the
// locale: in a Turkish 8-bit one, tolower('I') is no 'i'.
char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameNoCase(char a, char b)
{
    return asciiLower(a) == asciiLower(b);
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), sameNoCase);
}

// Host names are not case-sensitive.
bool equalNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && startsWithNoCase(a, b);
}

bool isLocalHost(std::string_view host, std::string_view localHost)
{
    return host.empty() || equalNoCase(host, "localhost") || (!localHost.empty() && equalNoCase(host, localHost));
}

// After "file:": file://host/path or file:/path. A file on another machine
// is not this machine's file of the same path.
void readFileUrl(std::string_view rest, std::string_view localHost, UriListItem& item)
{
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const auto slash = rest.find('/');
        if (!isLocalHost(rest.substr(0, slash), localHost)) {
            item.kind = UriListItem::Kind::fileOfOtherHost;
            return;
        }
        if (slash == std::string_view::npos)
            return;
        rest.remove_prefix(slash);
    }
    if (!rest.starts_with('/'))
        return;
    // An escaped NUL would cut the path short in every system call and so
    // name another file.
    auto path = percentDecode(rest);
    if (path.find('\0') != std::string::npos)
        return;
    item.kind = UriListItem::Kind::localPath;
    item.path = std::move(path);
}

}  // namespace

UriListItem readUriListItem(std::string_view line, std::string_view localHost)
{
    UriListItem item{UriListItem::Kind::noFile, std::string(line), {}};
    if (hasFileScheme(line))
        readFileUrl(line.substr(5), localHost, item);
    else if (schemeLength(line) > 0)
        item.kind = UriListItem::Kind::otherUrl;
    return item;
}

namespace {

// The next line that is an item, taken off the front of `raw` with the
// lines before it: not empty, not a comment, less its line end and any NUL
// that a source left there. Empty when no item is left.
std::string_view nextItemLine(std::string_view& raw)
{
    while (!raw.empty()) {
        const auto end = raw.find('\n');
        auto line = raw.substr(0, end);
        raw.remove_prefix(end == std::string_view::npos ? raw.size() : end + 1);

        while (!line.empty() && (line.back() == '\r' || line.back() == '\0'))
            line.remove_suffix(1);
        if (!line.empty() && line.front() != '#')
            return line;
    }
    return {};
}

// ASCII's letters and digits whatever the locale, which QApplication sets
// from the environment.
bool isUnreserved(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// The components of `path` between slashes, less empty ones and ".".
std::vector<std::string_view> componentsOf(std::string_view path)
{
    std::vector<std::string_view> components;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const auto component = path.substr(0, slash);
        if (!component.empty() && component != ".")
            components.push_back(component);
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    return components;
}

std::string joined(const std::vector<std::string_view>& components)
{
    if (components.empty())
        return "/";
    std::string path;
    for (const auto component : components) {
        path += '/';
        path += component;
    }
    return path;
}

}  // namespace

bool hasFileScheme(std::string_view url)
{
    return startsWithNoCase(url, "file:");
}

std::string percentEscaped(std::string_view bytes, bool (*isKept)(char))
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(bytes.size());
    for (const char c : bytes) {
        if (isKept(c)) {
            escaped += c;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        escaped += '%';
        escaped += hex[byte >> 4];
        escaped += hex[byte & 0x0F];
    }
    return escaped;
}

std::size_t schemeLength(std::string_view text)
{
    const auto isAlpha = [](char c) { return asciiLower(c) >= 'a' && asciiLower(c) <= 'z'; };
    if (text.empty() || !isAlpha(text.front()))
        return 0;
    for (std::size_t k = 1; k < text.size(); ++k) {
        const char c = text[k];
        if (c == ':')
            return k + 1;
        if (!isAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return 0;
    }
    return 0;
}

std::string thisHostName()
{
    // glibc refuses a buffer without room for the NUL after the longest
    // name, and a libc that cuts the name need not end it with one.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name) != 0)
        return {};
    return std::string(name, ::strnlen(name, sizeof name));
}

std::vector<std::string> parseUriList(std::string_view raw)
{
    return parseUriList(raw, thisHostName());
}

std::vector<std::string> parseUriList(std::string_view raw, std::string_view localHost)
{
    std::vector<std::string> paths;
    for (auto& item : readUriList(raw, localHost))
        if (item.kind == UriListItem::Kind::localPath)
            paths.push_back(std::move(item.path));
    return paths;
}

std::vector<UriListItem> readUriList(std::string_view raw, std::string_view localHost)
{
    std::vector<UriListItem> items;
    items.reserve(static_cast<std::size_t>(std::count(raw.begin(), raw.end(), '\n')) + 1);
    for (auto line = nextItemLine(raw); !line.empty(); line = nextItemLine(raw))
        items.push_back(readUriListItem(line, localHost));
    return items;
}

bool uriListHasItem(std::string_view raw)
{
    return !nextItemLine(raw).empty();
}

std::string withoutPassword(std::string_view url)
{
    const auto scheme = schemeLength(url);
    if (scheme == 0 || url.substr(scheme, 2) != "//")
        return std::string(url);
    const auto hostStart = scheme + 2;
    const auto authorityEnd = std::min(url.find_first_of("/?#", hostStart), url.size());
    const auto authority = url.substr(hostStart, authorityEnd - hostStart);
    const auto at = authority.rfind('@');
    if (at == std::string_view::npos)
        return std::string(url);
    const auto passwordColon = authority.substr(0, at).find(':');
    if (passwordColon == std::string_view::npos)
        return std::string(url);
    return std::string(url.substr(0, hostStart + passwordColon)) + std::string(url.substr(hostStart + at));
}

bool isUrlOperand(std::string_view operand)
{
    const auto scheme = schemeLength(operand);
    return scheme > 0 && (hasFileScheme(operand) || operand.substr(scheme, 2) == "//");
}

bool isFileUrlOperand(std::string_view operand)
{
    return hasFileScheme(operand);
}

std::string absolutePathOf(std::string_view operand, std::string_view workingDir)
{
    if (operand.starts_with('/'))
        return joined(componentsOf(operand));
    if (workingDir.empty() || !workingDir.starts_with('/'))
        return {};
    std::vector<std::string_view> base = componentsOf(workingDir);
    std::vector<std::string_view> rest = componentsOf(operand);
    std::size_t up = 0;
    while (up < rest.size() && rest[up] == "..") {
        if (!base.empty())
            base.pop_back();
        ++up;
    }
    base.insert(base.end(), rest.begin() + static_cast<std::ptrdiff_t>(up), rest.end());
    return joined(base);
}

std::string fileUrlOf(std::string_view absolutePath)
{
    return "file://" + percentEscaped(absolutePath, [](char c) { return isUnreserved(c) || c == '/'; });
}

OperandLine readOperand(std::string_view operand, std::string_view workingDir)
{
    OperandLine line;
    if (operand.empty()) {
        line.why = "an empty argument names no file";
        return line;
    }
    if (operand.find('\0') != std::string_view::npos) {
        line.why = "a NUL byte names no file";
        return line;
    }
    if (isUrlOperand(operand)) {
        // A URL keeps its own escapes; only what would end its line is
        // escaped, which decodes to the same byte.
        line.kind = OperandLine::Kind::url;
        line.uri = percentEscaped(operand, [](char c) { return c != '\n' && c != '\r'; });
        return line;
    }
    line.path = absolutePathOf(operand, workingDir);
    if (line.path.empty()) {
        line.why = "a relative path, and the folder the program was started in is unknown";
        return line;
    }
    line.kind = OperandLine::Kind::path;
    line.uri = fileUrlOf(line.path);
    line.folderOnly = operand.ends_with('/') || operand.ends_with("/.") || operand == ".";
    return line;
}

}  // namespace quillmark
