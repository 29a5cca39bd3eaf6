#pragma once

#include "core/drop_intake.h"

#include <string>
#include <vector>

namespace quillmark {

class FileSystem;
class LocalPathResolver;

// The file operands of the command line, taken as a drop of them in the same
// order would be: each becomes one item of a text/uri-list (a path its
// file:// URL, a URL itself) and the batch goes through DropIntake, so that
// host rules, kio-fuse and the report are the drop's. Beyond a drop, a
// local path that names no file is left out, with why: a file manager drops
// only what it shows, a command line may hold a typing error. The names are
// looked up through the FileSystem, all at once.
class ArgumentIntake {
public:
    static constexpr DropIntake::Wording wording{"None of the arguments could be listed:", "arguments"};

    // `workingDir` is the folder that relative paths are taken in, as
    // getcwd() gives it; empty when that is unknown.
    ArgumentIntake(LocalPathResolver& resolver, FileSystem& fs, std::string localHost, std::string workingDir);

    // As DropIntake::take, with `total`, `pathItems` and every left-out
    // item's place counted in operands, and each left-out item shown as the
    // argument was given (less any password, on one line).
    DropIntake::Outcome take(const std::vector<std::string>& operands) const;

    // An operand as the report shows it.
    static std::string shown(const std::string& operand);

private:
    LocalPathResolver& resolver_;
    FileSystem& fs_;
    std::string localHost_;
    std::string workingDir_;
};

}  // namespace quillmark
