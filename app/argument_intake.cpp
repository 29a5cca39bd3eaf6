#include "app/argument_intake.h"

#include "core/command_line.h"
#include "core/uri_list.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <utility>

std::string ArgumentIntake::lookUpName(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0)
        return {};
    return std::strerror(errno);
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
    }
    return batch;
}

DropIntake::Outcome ArgumentIntake::take(const std::vector<std::string>& operands) const
{
    Batch batch = batchOf(operands);
    const DropIntake::Outcome drop = DropIntake(resolver_, localHost_).take(batch.uriList);

    DropIntake::Outcome outcome;
    outcome.total = static_cast<int>(operands.size());
    outcome.leftOut = std::move(batch.unusable);
    // Each operand is one line, so the drop's places are the batch's lines.
    const auto operandOf = [&](std::size_t item) {
        return item < batch.operandOf.size() ? batch.operandOf[item] : operands.size();
    };
    for (const auto& left : drop.leftOut) {
        const std::size_t place = operandOf(left.item);
        outcome.leftOut.push_back({place < operands.size() ? shown(operands[place]) : left.url, left.why, place});
    }
    outcome.paths.reserve(drop.paths.size());
    outcome.pathItems.reserve(drop.paths.size());
    for (std::size_t k = 0; k < drop.paths.size(); ++k) {
        const std::size_t place = operandOf(drop.pathItems[k]);
        // A path that kio-fuse gave is its affair; a local one is looked up.
        const bool local = place < operands.size() && (!quillmark::isUrlOperand(operands[place]) ||
                                                       quillmark::isFileUrlOperand(operands[place]));
        std::string why = local ? lookup_(drop.paths[k]) : std::string();
        if (!why.empty()) {
            outcome.leftOut.push_back({shown(operands[place]), std::move(why), place});
            continue;
        }
        outcome.paths.push_back(drop.paths[k]);
        outcome.pathItems.push_back(place);
    }
    std::stable_sort(outcome.leftOut.begin(), outcome.leftOut.end(),
                     [](const auto& a, const auto& b) { return a.item < b.item; });
    return outcome;
}
