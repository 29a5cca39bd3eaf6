#pragma once

#include "app/drop_intake.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class LocalPathResolver;

// The file operands of the command line, taken as a drop of them in the same
// order would be: each becomes one line of a text/uri-list (a path its
// file:// URL, a URL itself) and the batch goes through DropIntake, so that
// host rules, kio-fuse and the report are the drop's. Beyond a drop, a
// local path that names no file is left out, with why: a file manager drops
// only what it shows, a command line may hold a typing error.
class ArgumentIntake {
public:
    // For each path, empty when it names a file, a folder or a symbolic
    // link; else why not, as strerror() words it.
    using Lookup = std::function<std::vector<std::string>(const std::vector<std::string>& paths)>;
    // A folder that many of the paths are in is read once, and only a name
    // not seen there is looked up alone (a FAT card's names differ in case,
    // an unreadable folder shows none): 10,000 photos of one folder then
    // cost one listing, not 10,000 calls, which on a network mount each go
    // to the server.
    static std::vector<std::string> lookUpNames(const std::vector<std::string>& paths);

    static constexpr DropIntake::Wording wording{"None of the arguments could be listed:", "arguments"};

    // `workingDir` is the folder that relative paths are taken in, as
    // getcwd() gives it; empty when that is unknown.
    ArgumentIntake(LocalPathResolver& resolver, std::string localHost, std::string workingDir,
                   Lookup lookup = lookUpNames);

    // The uri-list of the operands that can be written as one line, and for
    // each of its lines the operand's place; the others, left out.
    struct Batch {
        std::string uriList;
        std::vector<std::size_t> operandOf;
        std::vector<bool> folderOnly;  // for each line: see OperandLine
        std::vector<DropIntake::LeftOut> unusable;
    };
    Batch batchOf(const std::vector<std::string>& operands) const;

    // As DropIntake::take, with `total`, `pathItems` and every left-out
    // item's place counted in operands, and each left-out item shown as the
    // argument was given (less any password, on one line).
    DropIntake::Outcome take(const std::vector<std::string>& operands) const;

    // An operand as the report shows it.
    static std::string shown(const std::string& operand);

private:
    LocalPathResolver& resolver_;
    std::string localHost_;
    std::string workingDir_;
    Lookup lookup_;
};
