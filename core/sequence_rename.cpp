#include "core/sequence_rename.h"

#include "core/file_list.h"
#include "core/file_system.h"

#include <charconv>

namespace quillmark {

namespace {

int digitsFor(int count)
{
    if (count < 10)
        return 1;
    if (count < 100)
        return 2;
    if (count < 1000)
        return 3;
    if (count < 10000)
        return 4;
    return 5;
}

}  // namespace

std::string numText(int number, int count)
{
    char digits[16];
    const long long magnitude = number < 0 ? -static_cast<long long>(number) : number;
    const auto end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
    const auto length = static_cast<int>(end - digits);

    std::string text;
    if (number < 0)
        text += '-';
    const int width = digitsFor(count);
    if (length < width)
        text.append(static_cast<std::size_t>(width - length), '0');
    text.append(digits, end);
    return text;
}

std::string seqName(std::string_view prefix, int number, int count, std::string_view suffix)
{
    std::string name;
    const auto number_text = numText(number, count);
    name.reserve(prefix.size() + number_text.size() + suffix.size());
    name.append(prefix).append(number_text).append(suffix);
    return name;
}

std::vector<RenameFailure> renameAll(FileList& list, std::string_view prefix,
                                     std::string_view suffix, FileSystem& fs)
{
    std::vector<RenameFailure> failures;
    const int n = list.count();
    for (int i = 0; i < n; ++i) {
        auto name = seqName(prefix, i + 1, n, suffix);
        auto from = list.fullPath(i);
        auto to = list.curDir() + name;
        if (const auto error = fs.rename(from, to)) {
            // The entry keeps the name the file still has.
            list.setEntry(i, list.entry(i));
            failures.push_back({i, std::move(from), std::move(to), error});
        } else {
            list.setEntry(i, std::move(name));
        }
    }
    return failures;
}

}  // namespace quillmark
