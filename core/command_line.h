#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// What `quillmark [OPTION]... [--] [FILE|URL]...` asks for, read from argv as
// bytes before Qt sees it, in QCommandLineParser's conventions:
//  - `-h`/`--help`, `--help-all` and `-v`/`--version` print and end; an
//    unknown option, a
//    value given to an option that takes none, or a missing value is a
//    usage error. The first error wins over --version, which wins over
//    --help, as in QCommandLineParser::process.
//  - Qt's own options before `--` (-platform NAME, -reverse, -style NAME,
//    ...; one or two dashes, as Qt takes them) are kept, with their values,
//    for QApplication, which gets nothing else but argv[0].
//  - Everything after the first `--`, and every argument before it that does
//    not begin with '-' (and a lone "-"), is a file operand, in order.
struct CommandLine {
    enum class Action { open, help, helpAll, version, usageError };
    Action action = Action::open;
    // argv[0], then Qt's options with their values: all that QApplication gets.
    std::vector<std::string> qtArguments;
    // FILE|URL, as bytes, in the order given.
    std::vector<std::string> operands;
    // For usageError: one line without its end, as "Unknown option 'x'.".
    std::string error;
};

// `arguments` is argv whole, argv[0] first (which may be missing); the
// operands are moved out of it.
CommandLine readCommandLine(std::vector<std::string> arguments);

// What the program prints for --help, --help-all (with Qt's options),
// --version, and after a usage error's line; each ends with a newline.
std::string helpText(bool withQtOptions = false);
std::string versionText();
std::string usageHint();
// The names of Qt's own options that the command line takes for
// QApplication, without their dashes.
std::vector<std::string_view> qtOptionNames();
// The name that messages on standard error begin with: "quillmark".
std::string_view commandName();

}  // namespace quillmark
