#pragma once

#include <string>
#include <vector>

namespace quillmark {

// Asks the desktop for local paths that stand for URLs of other schemes
// (ftp:, sftp:, smb:, ...), so that a program that takes only paths can
// work on them.
class LocalPathResolver {
public:
    // For one URL: its local path as bytes, or why there is none.
    struct Answer {
        std::string path;     // empty when the URL was not made local
        std::string failure;  // why not, for the user; empty on success
    };

    virtual ~LocalPathResolver();

    // One answer per URL, in the same order. The URLs carry no password.
    virtual std::vector<Answer> makeLocal(const std::vector<std::string>& urls) = 0;
};

}  // namespace quillmark
