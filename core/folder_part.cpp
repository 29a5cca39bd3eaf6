#include "core/folder_part.h"

namespace quillmark {

namespace {

bool isShiftJisLeadByte(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// A lone separator is searched as a byte, not as a set: a drop of many
// files spends much of its listing here.
std::size_t pastLast(std::string_view::size_type pos)
{
    return pos == std::string_view::npos ? 0 : pos + 1;
}

// Trail bytes can look like '\\', so the path must be walked from the front
// to know which bytes start a character.
std::size_t pastLastShiftJisSeparator(std::string_view path)
{
    std::size_t cut = 0;
    for (std::size_t k = 0; k < path.size(); ++k) {
        const auto c = static_cast<unsigned char>(path[k]);
        if (isShiftJisLeadByte(c) && k + 1 < path.size())
            ++k;
        else if (c == '\\' || c == ':')
            cut = k + 1;
    }
    return cut;
}

}  // namespace

std::size_t folderLength(std::string_view path, PathStyle style, FinalSlash finalSlash)
{
    if (finalSlash == FinalSlash::endsTheName)
        path = path.substr(0, path.find_last_not_of('/') + 1);
    switch (style) {
    case PathStyle::Posix:
        return pastLast(path.rfind('/'));
    case PathStyle::Windows:
        return pastLast(path.find_last_of("\\:"));
    case PathStyle::WindowsShiftJis:
        return pastLastShiftJisSeparator(path);
    }
    return 0;
}

}  // namespace quillmark
