/*
 * Takes command line operands through the same steps as a drop, then looks up on disk those that
 * are local. Each operand gets an Argument record, and each usable one also becomes a URI list
 * item that DropIntake resolves in one batch. A second pass hands the results back and collects
 * the names to query; a third applies the lookup's answers and sorts the operands into listed and
 * left out. Results are matched by order alone, so every pass must skip the same records.
 */
#include "core/argument_intake.h"

#include "core/file_system.h"
#include "core/message_text.h"
#include "core/uri_list.h"

#include <utility>

namespace quillmark {

namespace {

// One operand on its way to the list, in the operands' order.
struct Argument {
    std::size_t place = 0;  // among the operands
    bool usable = false;
    bool folderOnly = false;  // see OperandLine
    // A path of this machine, to be looked up: one that kio-fuse gave is its
    // affair.
    bool isLocal = false;
    DropIntake::Taken taken;
};

}  // namespace

ArgumentIntake::ArgumentIntake(LocalPathResolver& resolver, FileSystem& fs, std::string localHost,
                               std::string workingDir)
    : resolver_(resolver), fs_(fs), localHost_(std::move(localHost)), workingDir_(std::move(workingDir))
{
}

std::string ArgumentIntake::shown(const std::string& operand)
{
    // The report puts a colon after this text, so an empty operand needs something visible in
    // front of it.
    if (operand.empty())
        return "''";
    return oneLine(isUrlOperand(operand) ? withoutPassword(operand) : operand);
}

DropIntake::Outcome ArgumentIntake::take(const std::vector<std::string>& operands) const
{
    std::vector<Argument> arguments;
    arguments.reserve(operands.size());
    std::vector<UriListItem> items;
    items.reserve(operands.size());
    for (std::size_t place = 0; place < operands.size(); ++place) {
        OperandLine line = readOperand(operands[place], workingDir_);
        Argument& argument = arguments.emplace_back();
        argument.place = place;
        argument.usable = line.kind != OperandLine::Kind::unusable;
        argument.folderOnly = line.folderOnly;
        switch (line.kind) {
        case OperandLine::Kind::unusable:
            argument.taken.why = std::move(line.why);
            break;
        case OperandLine::Kind::path:
            argument.isLocal = true;
            items.push_back({UriListItem::Kind::localPath, std::move(line.uri), std::move(line.path)});
            break;
        case OperandLine::Kind::url:
            argument.isLocal = isFileUrlOperand(operands[place]);
            items.push_back(readUriListItem(line.uri, localHost_));
            break;
        }
    }
    auto taken = DropIntake(resolver_, localHost_).takeItems(items);

    // The items are the usable arguments, in the same order.
    std::vector<FileSystem::NameQuery> queries;
    queries.reserve(taken.size());
    auto next = taken.begin();
    for (auto& argument : arguments) {
        if (!argument.usable)
            continue;
        // `next` moves only for usable arguments: with the second of three operands unusable,
        // `taken` holds two results and the third argument gets the second of them.
        argument.taken = std::move(*next++);
        // A file URL that DropIntake refused has no path to look up, and this keeps its reason
        // from being replaced by a lookup error.
        argument.isLocal = argument.isLocal && argument.taken.why.empty();
        if (argument.isLocal)
            queries.push_back({argument.taken.path, argument.folderOnly});
    }
    const auto missing = queries.empty() ? std::vector<std::error_code>{} : fs_.lookUpNames(queries);

    DropIntake::Outcome outcome;
    outcome.total = static_cast<int>(operands.size());
    auto answer = missing.begin();
    for (auto& argument : arguments) {
        // This condition has to select the arguments that filled `queries`, or an error would land
        // on the wrong one.
        if (argument.isLocal && answer != missing.end())
            if (const std::error_code error = *answer++)
                argument.taken.why = error.message();
        if (argument.taken.why.empty()) {
            outcome.paths.push_back(std::move(argument.taken.path));
            outcome.pathItems.push_back(argument.place);
        } else {
            outcome.leftOut.push_back({shown(operands[argument.place]), std::move(argument.taken.why), argument.place});
        }
    }
    return outcome;
}

}  // namespace quillmark
