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
// The name that messages on standard error begin with: "quillmark".
std::string_view commandName();

// One file operand as one line of a text/uri-list, so that the arguments take
// the drop's intake:
//  - a URL (a scheme and "//", or "file:" in any form) is taken as it is,
//    with line ends escaped so that it stays one line;
//  - anything else is a path: absolute, or relative to `workingDir`, with
//    "." components, repeated slashes and a final slash taken out, and
//    leading ".." components taken off `workingDir` (getcwd() gives it
//    without symbolic links, so that names the same folder; a ".." after
//    another component stays, for the kernel to resolve); then a file://
//    URL of those bytes, every byte but letters, digits, "-._~/" escaped.
struct OperandLine {
    enum class Kind {
        path,     // `path` holds the absolute path, `uri` its file:// URL
        url,      // `uri` holds the URL
        unusable  // `why` says why: nothing in `uri`
    };
    Kind kind = Kind::unusable;
    std::string uri;
    std::string path;
    std::string why;
    // A path that ended in "/" or "/.": it names a folder or nothing,
    // though `path` no longer says so.
    bool folderOnly = false;
};

OperandLine readOperand(std::string_view operand, std::string_view workingDir);

// The absolute, tidied path that `operand` names (see readOperand), or
// empty when it is relative and `workingDir` is empty.
std::string absolutePathOf(std::string_view operand, std::string_view workingDir);

// A file:// URL of `absolutePath`'s bytes, which readUriList decodes back to
// the same bytes.
std::string fileUrlOf(std::string_view absolutePath);

// Whether `operand` is taken as a URL rather than a path.
bool isUrlOperand(std::string_view operand);
// Whether it is a file: URL (of any host, in any form).
bool isFileUrlOperand(std::string_view operand);

// `text` for a one-line message: control bytes as \n, \r, \t or \xHH, any
// other byte as it is.
std::string oneLine(std::string_view text);

}  // namespace quillmark
