#include "core/uri_list.h"

#include <algorithm>
#include <cctype>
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

bool sameNoCase(char a, char b)
{
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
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

// The path part of a file URL, still escaped; empty if it names no local path.
std::string_view filePathPart(std::string_view url, std::string_view localHost)
{
    if (!startsWithNoCase(url, "file:"))
        return {};
    url.remove_prefix(5);
    if (url.starts_with("//")) {
        // file://host/path: a file on another machine is not this
        // machine's file of the same path.
        url.remove_prefix(2);
        const auto slash = url.find('/');
        if (slash == std::string_view::npos || !isLocalHost(url.substr(0, slash), localHost))
            return {};
        url.remove_prefix(slash);
    }
    return url.starts_with('/') ? url : std::string_view{};
}

bool isFileOfOtherHost(std::string_view url, std::string_view localHost)
{
    if (!startsWithNoCase(url, "file://"))
        return false;
    url.remove_prefix(7);
    const auto host = url.substr(0, url.find('/'));
    return !isLocalHost(host, localHost);
}

UriListItem readItem(std::string_view line, std::string_view localHost)
{
    UriListItem item{UriListItem::Kind::noFile, std::string(line), {}};
    if (startsWithNoCase(line, "file:")) {
        if (isFileOfOtherHost(line, localHost)) {
            item.kind = UriListItem::Kind::fileOfOtherHost;
            return item;
        }
        const auto escaped = filePathPart(line, localHost);
        // An escaped NUL would cut the path short in every system call and
        // so name another file.
        auto path = percentDecode(escaped);
        if (!escaped.empty() && path.find('\0') == std::string::npos) {
            item.kind = UriListItem::Kind::localPath;
            item.path = std::move(path);
        }
        return item;
    }
    if (schemeLength(line) > 0)
        item.kind = UriListItem::Kind::otherUrl;
    return item;
}

}  // namespace

std::size_t schemeLength(std::string_view text)
{
    const auto isAlpha = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    if (text.empty() || !isAlpha(text.front()))
        return 0;
    for (std::size_t k = 1; k < text.size(); ++k) {
        const char c = text[k];
        if (c == ':')
            return k + 1;
        if (!isAlpha(c) && !std::isdigit(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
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
    while (!raw.empty()) {
        const auto end = raw.find('\n');
        auto line = raw.substr(0, end);
        raw.remove_prefix(end == std::string_view::npos ? raw.size() : end + 1);

        while (!line.empty() && (line.back() == '\r' || line.back() == '\0'))
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        items.push_back(readItem(line, localHost));
    }
    return items;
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

}  // namespace quillmark
