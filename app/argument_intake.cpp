/*
 * Turns command-line operands into paths to list, by way of DropIntake. batchOf() writes the
 * usable operands as URI lines and remembers which operand each line came from; take() sends them
 * through the drop, maps the drop's line numbers back to operand places, and has the local paths
 * looked up in one batch. What fails at any of these stages ends up in one left-out list in
 * operand order. The lookup itself lists crowded folders and asks for other names singly.
 */
#include "app/argument_intake.h"

#include "core/command_line.h"
#include "core/uri_list.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <sys/stat.h>
#include <unordered_map>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace {

// Fifteen paths in one folder are looked up one by one; a sixteenth makes it a single listing.
constexpr std::size_t namesWorthAListing = 16;

// lstat() does not follow a symbolic link, so one whose target is gone still counts as found.
std::string lookUpName(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0)
        return {};
    return std::strerror(errno);
}

// The length includes the slash: "a/b.jpg" gives 2, "/b.jpg" gives 1, and "b.jpg" gives 0, an
// empty folder part.
std::size_t folderLengthOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// The names in one folder, looked up without a copy of the name asked for.
class FolderListing {
public:
    // Empty when the folder cannot be read.
    explicit FolderListing(const std::string& folder)
    {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir)
            return;
        // The name is copied because a later readdir() may overwrite the entry.
        while (const dirent* entry = ::readdir(dir))
            storage_.emplace_back(entry->d_name);
        ::closedir(dir);
        names_.reserve(storage_.size());
        for (const auto& name : storage_)
            names_.insert(name);
    }

    bool holds(std::string_view name) const { return names_.count(name) != 0; }

private:
    std::deque<std::string> storage_;  // never moves what the set points into
    std::unordered_set<std::string_view> names_;
};

}  // namespace

std::vector<std::string> ArgumentIntake::lookUpNames(const std::vector<std::string>& paths)
{
    // The keys are views into `paths`, which outlives both maps.
    const auto folderOf = [](const std::string& path) {
        return std::string_view(path).substr(0, folderLengthOf(path));
    };
    std::unordered_map<std::string_view, std::size_t> perFolder;
    for (const auto& path : paths)
        ++perFolder[folderOf(path)];
    std::unordered_map<std::string_view, FolderListing> listed;
    for (const auto& [folder, count] : perFolder)
        if (count >= namesWorthAListing)
            listed.try_emplace(folder, std::string(folder));

    std::vector<std::string> why;
    why.reserve(paths.size());
    for (const auto& path : paths) {
        const auto folder = listed.find(folderOf(path));
        // A path that ends in a slash has an empty name part, which no listing holds. It therefore
        // goes to lstat(), which fails for a regular file written that way.
        const bool seen = folder != listed.end() &&
                          folder->second.holds(std::string_view(path).substr(folderLengthOf(path)));
        why.push_back(seen ? std::string() : lookUpName(path));
    }
    return why;
}

ArgumentIntake::ArgumentIntake(LocalPathResolver& resolver, std::string localHost, std::string workingDir,
                               Lookup lookup)
    : resolver_(resolver)
    , localHost_(std::move(localHost))
    , workingDir_(std::move(workingDir))
    , lookup_(std::move(lookup))
{
}

std::string ArgumentIntake::shown(const std::string& operand)
{
    if (operand.empty())
        return "''";
    return quillmark::oneLine(quillmark::isUrlOperand(operand) ? quillmark::withoutPassword(operand) : operand);
}

ArgumentIntake::Batch ArgumentIntake::batchOf(const std::vector<std::string>& operands) const
{
    Batch batch;
    for (std::size_t place = 0; place < operands.size(); ++place) {
        const quillmark::OperandLine line = quillmark::readOperand(operands[place], workingDir_);
        if (line.kind == quillmark::OperandLine::Kind::unusable) {
            batch.unusable.push_back({shown(operands[place]), line.why, place});
            continue;
        }
        batch.uriList += line.uri;
        batch.uriList += "\r\n";
        batch.operandOf.push_back(place);
        batch.folderOnly.push_back(line.folderOnly);
    }
    return batch;
}

DropIntake::Outcome ArgumentIntake::take(const std::vector<std::string>& operands) const
{
    Batch batch = batchOf(operands);
    DropIntake::Outcome drop = DropIntake(resolver_, localHost_).take(batch.uriList);

    DropIntake::Outcome outcome;
    outcome.total = static_cast<int>(operands.size());
    outcome.leftOut = std::move(batch.unusable);
    // Each operand is one line, so the drop's places are the batch's lines.
    const auto operandOf = [&](std::size_t item) {
        // An item beyond the batch maps to operands.size(), which stands for "no operand" in the
        // checks below.
        return item < batch.operandOf.size() ? batch.operandOf[item] : operands.size();
    };
    for (const auto& left : drop.leftOut) {
        const std::size_t place = operandOf(left.item);
        outcome.leftOut.push_back({place < operands.size() ? shown(operands[place]) : left.url, left.why, place});
    }
    // A path that kio-fuse gave is its affair; a local one is looked up.
    std::vector<std::string> local;
    std::vector<bool> isLocal(drop.paths.size());
    for (std::size_t k = 0; k < drop.paths.size(); ++k) {
        const std::size_t place = operandOf(drop.pathItems[k]);
        // Plain paths and file URLs count as local; other URLs skip the lookup, whatever path they
        // resolved to.
        isLocal[k] = place < operands.size() &&
                     (!quillmark::isUrlOperand(operands[place]) || quillmark::isFileUrlOperand(operands[place]));
        // "IMG_1.JPG/" names no file, though it is listed as IMG_1.JPG.
        const std::size_t item = drop.pathItems[k];
        if (isLocal[k])
            local.push_back(item < batch.folderOnly.size() && batch.folderOnly[item] ? drop.paths[k] + "/"
                                                                                   : drop.paths[k]);
    }
    // The lookup runs once for all local paths, and not at all when there are none. Should it
    // answer with too few entries, the resize fills up with empty strings, which read as found.
    std::vector<std::string> missing = local.empty() ? std::vector<std::string>() : lookup_(local);
    missing.resize(local.size());
    outcome.paths.reserve(drop.paths.size());
    outcome.pathItems.reserve(drop.paths.size());
    // `missing` has entries for local paths only, so `next` advances only on those while k counts
    // every path.
    for (std::size_t k = 0, next = 0; k < drop.paths.size(); ++k) {
        const std::size_t place = operandOf(drop.pathItems[k]);
        std::string why = isLocal[k] ? std::move(missing[next++]) : std::string();
        if (!why.empty()) {
            outcome.leftOut.push_back({shown(operands[place]), std::move(why), place});
            continue;
        }
        // The path goes out as the drop gave it, without the slash that was added for the lookup.
        outcome.paths.push_back(std::move(drop.paths[k]));
        outcome.pathItems.push_back(place);
    }
    // Unusable operands, the drop's rejects and missing files were appended in three runs. Sorting
    // by place merges them; items without an operand come last, and equal places keep their order.
    std::stable_sort(outcome.leftOut.begin(), outcome.leftOut.end(),
                     [](const auto& a, const auto& b) { return a.item < b.item; });
    return outcome;
}
