#pragma once

#include "core/folder_part.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

struct PathSplit {
    std::string folder;  // keeps its trailing separator; empty if none
    std::string name;
};

PathSplit splitPath(std::string_view path, PathStyle style);

// Thrown for any index outside 0 .. count-1.
class ListIndexError : public std::out_of_range {
public:
    explicit ListIndexError(int index);
    int index() const noexcept { return index_; }

private:
    int index_;
};

// The ordered names the program works on, one selection mark each, the
// caret, and the one folder that every name is resolved against.
// Names and folders are byte strings, never re-encoded.
class FileList {
public:
    explicit FileList(PathStyle style = PathStyle::Posix);

    void addDropped(const std::vector<std::string>& paths);

    void mvUp(int i);
    void mvDown(int i);
    void upSelected();
    void downSelected();
    void rmSelected();

    std::string fullPath(int i) const;
    void setEntry(int i, std::string name);
    void setSelected(int i, bool mark);
    // -1 means no caret; anything else must be a valid index.
    void setCaret(int i);

    int count() const noexcept { return static_cast<int>(entries_.size()); }
    const std::string& entry(int i) const;
    bool isSelected(int i) const;
    int caret() const noexcept { return caret_; }
    const std::string& curDir() const noexcept { return curDir_; }
    PathStyle style() const noexcept { return style_; }

private:
    struct Entry {
        std::string name;
        bool selected = false;
    };

    void checkIndex(int i) const;
    void exchange(int i, int j);

    PathStyle style_;
    std::vector<Entry> entries_;
    int caret_ = -1;
    std::string curDir_;
};

}  // namespace quillmark
