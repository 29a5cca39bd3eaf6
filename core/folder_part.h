#pragma once

#include <cstddef>
#include <string_view>

namespace quillmark {

// How a path is cut into folder and name.
//  Posix:           at the last '/'; backslash and colon are ordinary bytes.
//  Windows:         at the last '\\' or ':' (single-byte code page).
//  WindowsShiftJis: as Windows, but a separator byte that is the trail byte
//                   of a code page 932 double-byte character does not cut.
// The two Windows styles keep the Windows-style examples of the original
// design testable; the program itself cuts as Posix.
enum class PathStyle { Posix, Windows, WindowsShiftJis };

// What a path that ends in a separator names.
enum class FinalSlash {
    endsTheFolder,  // "a/b/" is the folder "a/b/" with an empty name, as a drop lists it
    endsTheName,    // "a/b/" is the entry "b" of "a/", as a rename or a sync needs it
};

// The length of the folder part of `path`, its last separator included; 0
// when `path` is a bare name.
std::size_t folderLength(std::string_view path, PathStyle style = PathStyle::Posix,
                         FinalSlash finalSlash = FinalSlash::endsTheFolder);

}  // namespace quillmark
