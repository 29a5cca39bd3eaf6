/*
 * Keeps the list of names with their marks, the caret and the current folder in step while entries
 * are added, moved and removed. Public calls that take an index go through checkIndex, which
 * throws before anything has changed. Moves exchange neighbours and carry the mark along, and the
 * block moves are built from these single steps.
 */
#include "core/file_list.h"

#include <algorithm>
#include <utility>

namespace quillmark {

PathSplit splitPath(std::string_view path, PathStyle style)
{
    const auto cut = folderLength(path, style);
    return {std::string(path.substr(0, cut)), std::string(path.substr(cut))};
}

ListIndexError::ListIndexError(int index)
    : std::out_of_range("Indice de liste hors limites (" + std::to_string(index) + ")")
    , index_(index)
{
}

FileList::FileList(PathStyle style) : style_(style) {}

void FileList::addDropped(const std::vector<std::string>& paths)
{
    // back() below needs at least one path; an empty drop also leaves the current folder as it
    // was.
    if (paths.empty())
        return;
    entries_.reserve(entries_.size() + paths.size());
    for (const auto& path : paths)
        entries_.push_back({path.substr(folderLength(path, style_)), false});
    const auto& last = paths.back();
    // One folder serves the whole list, and it becomes that of the last path, for earlier entries
    // too.
    curDir_ = last.substr(0, folderLength(last, style_));
}

void FileList::checkIndex(int i) const
{
    if (i < 0 || i >= count())
        throw ListIndexError(i);
}

// Exchanges the names of i and j; the marks end on j, as after a move of
// entry i onto j.
void FileList::exchange(int i, int j)
{
    checkIndex(i);
    checkIndex(j);
    std::swap(entries_[i].name, entries_[j].name);
    entries_[i].selected = false;
    entries_[j].selected = true;
}

void FileList::mvUp(int i) { exchange(i, i - 1); }
void FileList::mvDown(int i) { exchange(i, i + 1); }

void FileList::upSelected()
{
    if (entries_.empty() || entries_.front().selected)
        return;
    // Front to back, so each marked entry moves into a place already vacated. With C and D marked
    // in A B C D this gives A C D B; from the back, D would swap with C and one mark would be
    // lost.
    for (int i = 0; i < count(); ++i)
        if (entries_[i].selected)
            mvUp(i);
}

void FileList::downSelected()
{
    if (entries_.empty() || entries_.back().selected)
        return;
    for (int i = count() - 1; i >= 0; --i)
        if (entries_[i].selected)
            mvDown(i);
}

void FileList::rmSelected()
{
    // The caret follows its entry; if that entry goes, it lands on the one
    // that takes its place.
    int keptBeforeCaret = 0;
    // Counted before the erase, while the old indexes hold. With entries 0 and 3 of five marked
    // and the caret on 3, two are kept before it, so it lands on 2, the former entry 4.
    for (int i = 0; i < caret_; ++i)
        keptBeforeCaret += entries_[i].selected ? 0 : 1;

    std::erase_if(entries_, [](const Entry& e) { return e.selected; });

    if (caret_ != -1)
        caret_ = entries_.empty() ? -1 : std::min(keptBeforeCaret, count() - 1);
}

std::string FileList::fullPath(int i) const
{
    checkIndex(i);
    return curDir_ + entries_[i].name;
}

void FileList::setEntry(int i, std::string name)
{
    checkIndex(i);
    entries_[i] = {std::move(name), false};
}

void FileList::setSelected(int i, bool mark)
{
    checkIndex(i);
    entries_[i].selected = mark;
}

void FileList::setCaret(int i)
{
    if (i != -1)
        checkIndex(i);
    caret_ = i;
}

const std::string& FileList::entry(int i) const
{
    checkIndex(i);
    return entries_[i].name;
}

bool FileList::isSelected(int i) const
{
    checkIndex(i);
    return entries_[i].selected;
}

}  // namespace quillmark
