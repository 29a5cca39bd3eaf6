#include "core/uri_list.h"

#include <cctype>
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

std::string percentDecode(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '%' && k + 2 < text.size()) {
            const int high = hexValue(text[k + 1]);
            const int low = hexValue(text[k + 2]);
            if (high >= 0 && low >= 0) {
                bytes += static_cast<char>(high * 16 + low);
                k += 2;
                continue;
            }
        }
        bytes += text[k];  // a stray '%' is kept as it stands
    }
    return bytes;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t k = 0; k < prefix.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(text[k])) != prefix[k])
            return false;
    return true;
}

// The path part of a file URL, still escaped; empty if it names no local path.
std::string_view filePathPart(std::string_view url)
{
    if (!startsWithNoCase(url, "file:"))
        return {};
    url.remove_prefix(5);
    if (url.starts_with("//")) {
        // file://host/path: the host (often empty or "localhost") goes.
        url.remove_prefix(2);
        const auto slash = url.find('/');
        if (slash == std::string_view::npos)
            return {};
        url.remove_prefix(slash);
    }
    return url.starts_with('/') ? url : std::string_view{};
}

}  // namespace

std::vector<std::string> parseUriList(std::string_view raw)
{
    std::vector<std::string> paths;
    while (!raw.empty()) {
        const auto end = raw.find('\n');
        auto line = raw.substr(0, end);
        raw.remove_prefix(end == std::string_view::npos ? raw.size() : end + 1);

        while (!line.empty() && (line.back() == '\r' || line.back() == '\0'))
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        const auto escaped = filePathPart(line);
        if (escaped.empty())
            continue;
        // An escaped NUL would cut the path short in every system call and
        // so name another file.
        auto path = percentDecode(escaped);
        if (path.find('\0') == std::string::npos)
            paths.push_back(std::move(path));
    }
    return paths;
}

}  // namespace quillmark
