// Feeds arbitrary bytes through the two ways in which names reach the list:
// as the command line (split at NUL bytes into argv) through the arguments'
// intake, and as a drop's text/uri-list through the drop's. Whatever the
// bytes, every path listed must be one that the input named: the path an
// operand names, the file URL's path decoded, or the desktop's answer for a
// URL of another scheme.

#include "core/argument_intake.h"
#include "core/command_line.h"
#include "core/drop_intake.h"
#include "core/file_system.h"
#include "core/local_path_resolver.h"
#include "core/uri_list.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

using quillmark::ArgumentIntake;
using quillmark::DropIntake;

#define REQUIRE(condition)         \
    do {                           \
        if (!(condition))          \
            __builtin_trap();      \
    } while (false)

const std::string workingDir = "/home/ann/Photos";
const std::string host = "camera-pc";

// Makes every URL local but those that name "missing"; keeps its answers.
class RecordingResolver : public quillmark::LocalPathResolver {
public:
    std::vector<Answer> makeLocal(const std::vector<std::string>& urls) override
    {
        std::vector<Answer> answers;
        for (const auto& url : urls) {
            Answer answer = url.find("missing") == std::string::npos ? Answer{"/kio-fuse/" + url, {}}
                                                                     : Answer{{}, "No such file or directory"};
            answered[url] = answer.path;
            answers.push_back(answer);
        }
        return answers;
    }

    bool gave(const std::string& path) const
    {
        for (const auto& [url, answer] : answered)
            if (!answer.empty() && answer == path)
                return true;
        return false;
    }

    std::map<std::string, std::string> answered;
};

// A name that holds "gone" names no file.
std::string lookUp(const std::string& path)
{
    return path.find("gone") == std::string::npos ? std::string() : std::string("No such file or directory");
}

// Every name is there but those that lookUp says are gone; nothing else is
// asked of it.
class NamesDisk : public quillmark::FileSystem {
public:
    std::error_code rename(const std::string&, const std::string&) override { return {}; }
    std::unique_ptr<quillmark::FileReader> openFile(const std::string&) override { return nullptr; }
    std::error_code syncFolder(const std::string&) override { return {}; }
    std::vector<std::error_code> lookUpNames(const std::vector<NameQuery>& queries) override
    {
        std::vector<std::error_code> answers;
        for (const auto& query : queries)
            answers.push_back(lookUp(std::string(query.path)).empty() ? std::error_code()
                                                                       : std::make_error_code(std::errc::no_such_file_or_directory));
        return answers;
    }
};

std::vector<std::string> argvOf(std::string_view bytes)
{
    std::vector<std::string> argv{"quillmark"};
    while (true) {
        const auto nul = bytes.find('\0');
        argv.emplace_back(bytes.substr(0, nul));
        if (nul == std::string_view::npos)
            break;
        bytes.remove_prefix(nul + 1);
    }
    return argv;
}

// What the operand names, by the rules of a path, or of a file URL alone.
std::string namedBy(const std::string& operand)
{
    if (!quillmark::isUrlOperand(operand))
        return quillmark::absolutePathOf(operand, workingDir);
    const auto items = quillmark::readUriList(quillmark::readOperand(operand, workingDir).uri, host);
    return items.size() == 1 ? items[0].path : std::string();
}

void checkArguments(std::string_view bytes)
{
    const std::vector<std::string> argv = argvOf(bytes);
    const quillmark::CommandLine line = quillmark::readCommandLine(argv);
    REQUIRE(line.qtArguments.size() < 2 * argv.size() && line.qtArguments.front() == argv.front());
    REQUIRE(line.operands.size() < argv.size());
    REQUIRE((line.action == quillmark::CommandLine::Action::usageError) == !line.error.empty());
    REQUIRE(line.error.find('\n') == std::string::npos && line.error.size() <= 4 * bytes.size() + 64);

    RecordingResolver desktop;
    NamesDisk disk;
    const ArgumentIntake intake(desktop, disk, host, workingDir);
    for (const auto& operand : line.operands) {
        const quillmark::OperandLine operandLine = quillmark::readOperand(operand, workingDir);
        if (operandLine.kind == quillmark::OperandLine::Kind::unusable)
            continue;
        REQUIRE(operandLine.uri.size() <= 3 * operand.size() + 32);
        REQUIRE(quillmark::readUriList(operandLine.uri + "\r\n", host).size() == 1);
    }

    const DropIntake::Outcome outcome = intake.take(line.operands);
    REQUIRE(outcome.paths.size() == outcome.pathItems.size());
    REQUIRE(outcome.paths.size() + outcome.leftOut.size() == line.operands.size());
    for (std::size_t k = 0; k < outcome.paths.size(); ++k) {
        const std::size_t place = outcome.pathItems[k];
        REQUIRE(place < line.operands.size() && (k == 0 || outcome.pathItems[k - 1] < place));
        const std::string& operand = line.operands[place];
        const std::string& path = outcome.paths[k];
        if (quillmark::isUrlOperand(operand) && !quillmark::isFileUrlOperand(operand))
            REQUIRE(desktop.gave(path));
        else
            REQUIRE(path == namedBy(operand) && lookUp(path).empty());
    }
    for (std::size_t k = 0; k < outcome.leftOut.size(); ++k) {
        REQUIRE(outcome.leftOut[k].item < line.operands.size());
        REQUIRE(k == 0 || outcome.leftOut[k - 1].item < outcome.leftOut[k].item);
        REQUIRE(!outcome.leftOut[k].why.empty() && outcome.leftOut[k].url.find('\n') == std::string::npos);
    }
    const std::string report = outcome.report(quillmark::reportLineLimit, ArgumentIntake::wording);
    REQUIRE(report.empty() == outcome.leftOut.empty());
}

void checkDrop(std::string_view bytes)
{
    const auto items = quillmark::readUriList(bytes, host);
    RecordingResolver desktop;
    const DropIntake::Outcome outcome = DropIntake(desktop, host).take(bytes);
    REQUIRE(outcome.total == static_cast<int>(items.size()));
    REQUIRE(outcome.paths.size() + outcome.leftOut.size() == items.size());
    REQUIRE(outcome.paths.size() == outcome.pathItems.size());
    for (std::size_t k = 0; k < outcome.paths.size(); ++k) {
        const auto& item = items.at(outcome.pathItems[k]);
        REQUIRE(bytes.find(item.url) != std::string_view::npos);
        if (item.kind == quillmark::UriListItem::Kind::localPath)
            REQUIRE(outcome.paths[k] == item.path && item.path.size() <= item.url.size());
        else
            REQUIRE(item.kind == quillmark::UriListItem::Kind::otherUrl && desktop.gave(outcome.paths[k]));
        REQUIRE(outcome.paths[k].starts_with('/') && outcome.paths[k].find('\0') == std::string::npos);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkArguments(bytes);
    checkDrop(bytes);
    return 0;
}
