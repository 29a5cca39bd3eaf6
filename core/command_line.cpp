/*
 * Sorts argv into operands, Qt's options and the program's own, and supplies the texts for help,
 * version and usage errors. readCommandLine goes through the arguments once: it moves operands
 * out, passes Qt's options on in one uniform spelling, and only sets flags for the program's own.
 * The action is chosen after the loop, because a later argument can outrank an earlier one.
 * Parsing, the Qt part of the help and the list of names all draw on one table, so an entry added
 * there reaches all three.
 */
#include "core/command_line.h"

#include "core/message_text.h"
#include "core/version.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace quillmark {

namespace {

// Qt's own options, as QCoreApplication, QGuiApplication, QApplication and
// the xcb platform take them out of argv (Qt 6), with one dash or two. The
// help text of --help-all is made from this table.
struct QtOption {
    std::string_view name;
    std::string_view value;  // what --help-all calls the value; empty: takes none
    std::string_view help;
};

// An empty second field decides how an option is parsed: with one, the argument after it is left
// alone; without, that argument is consumed as its value.
constexpr std::array qtOptions{
    QtOption{"platform", "name[:options]", "The QPA plugin (xcb, wayland, offscreen...)."},
    QtOption{"platformtheme", "name", "The platform theme."},
    QtOption{"platformpluginpath", "path", "Where to look for platform plugins."},
    QtOption{"plugin", "plugin", "An additional input plugin."},
    QtOption{"style", "style", "The widget style (Fusion, Windows...)."},
    QtOption{"stylesheet", "file", "A style sheet for the window."},
    QtOption{"reverse", "", "Lays the window out right to left."},
    QtOption{"qwindowgeometry", "geometry", "The window's place and size (WxH+X+Y)."},
    QtOption{"geometry", "geometry", "The same (xcb only)."},
    QtOption{"qwindowtitle", "title", "The window's title."},
    QtOption{"title", "title", "The same (xcb only)."},
    QtOption{"qwindowicon", "file", "The window's icon."},
    QtOption{"icon", "file", "The same (xcb only)."},
    QtOption{"display", "display", "The X display (xcb only)."},
    QtOption{"name", "name", "The X resource name (xcb only)."},
    QtOption{"visual", "id", "The X visual (xcb only)."},
    QtOption{"session", "id", "The session to restore."},
    QtOption{"qmljsdebugger", "options", "Starts the QML debugger."},
    QtOption{"nograb", "", "Never grabs the mouse or keyboard."},
    QtOption{"dograb", "", "Grabs them even when run under a debugger."},
    QtOption{"testability", "", "Loads the testability plugin."},
    QtOption{"widgetcount", "", "Counts the widgets left at the end."},
    QtOption{"qdevel", "", "Obsolete; ignored."},
    QtOption{"qdebug", "", "Obsolete; ignored."},
};

// Names must match in full and in case, without dashes; nullptr means that Qt's table has no such
// option.
const QtOption* qtOption(std::string_view name)
{
    for (const QtOption& option : qtOptions)
        if (option.name == name)
            return &option;
    return nullptr;
}

std::string quoted(std::string_view text)
{
    return "'" + oneLine(text) + "'";
}

// One line for each, its help beside the option as in the other help lines.
std::string qtOptionsHelp()
{
    constexpr std::size_t helpColumn = 30;
    std::string text = "\nQt's options, taken before -- only:\n";
    for (const QtOption& option : qtOptions) {
        std::string spelled = "  -" + std::string(option.name);
        if (!option.value.empty())
            spelled += " <" + std::string(option.value) + ">";
        // Pads to column 30, or by one space if the option is longer. "  -qwindowgeometry
        // <geometry>" takes 29 characters and so gets a single space, while "  -reverse" gets
        // twenty.
        spelled.resize(std::max(helpColumn, spelled.size() + 1), ' ');
        text += spelled + std::string(option.help) + "\n";
    }
    return text;
}

}  // namespace

// The views point into the constant table, so they stay valid for as long as the program runs.
std::vector<std::string_view> qtOptionNames()
{
    std::vector<std::string_view> names;
    for (const QtOption& option : qtOptions)
        names.push_back(option.name);
    return names;
}

std::string_view commandName()
{
    return "quillmark";
}

CommandLine readCommandLine(std::vector<std::string> arguments)
{
    CommandLine line;
    // QApplication expects a program name in front of its options, so one is put there even when
    // argv is empty.
    line.qtArguments.push_back(arguments.empty() ? std::string(commandName()) : arguments.front());
    bool help = false;
    bool helpAll = false;
    bool version = false;
    bool optionsEnded = false;
    for (std::size_t k = 1; k < arguments.size(); ++k) {
        std::string& argument = arguments[k];
        // The size test makes an empty argument and a lone "-" operands, and keeps front() from
        // being called on an empty string.
        if (optionsEnded || argument.size() < 2 || argument.front() != '-') {
            line.operands.push_back(std::move(argument));
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (!line.error.empty())
            continue;  // the first error is the one told; the operands are still read
        const bool twoDashes = argument.starts_with("--");
        std::string_view name = std::string_view(argument).substr(twoDashes ? 2 : 1);
        std::optional<std::string_view> value;
        // Only the first '=' splits, so "-stylesheet=a=b" has the value "a=b". "--style=" has an
        // empty value, which counts as given and not as missing.
        if (const auto assign = name.find('='); assign != std::string_view::npos) {
            value = name.substr(assign + 1);
            name = name.substr(0, assign);
        }
        // The option as typed, dashes included, for messages. "--style=Fusion" has 14 characters;
        // taking off the 6 of the value and the '=' leaves "--style".
        const std::string_view spelled = std::string_view(argument).substr(0, argument.size() - (value ? value->size() + 1 : 0));
        // The long names work with one dash or two, the single letters with one only: "--h" goes
        // on to the table and ends as an unknown option.
        const bool ours = name == "help" || name == "help-all" || name == "version" ||
                          (!twoDashes && (name == "h" || name == "v"));
        if (ours) {
            if (value) {
                line.error = "Unexpected value after " + quoted(spelled) + ".";
                continue;
            }
            // Reading goes on after a flag is set, so that an error further along is still found
            // and the remaining operands are collected.
            if (name == "help" || name == "h")
                help = true;
            else if (name == "help-all")
                helpAll = true;
            else
                version = true;
            continue;
        }
        const QtOption* qt = qtOption(name);
        if (!qt) {
            line.error = "Unknown option " + quoted(name) + ".";
            continue;
        }
        if (qt->value.empty()) {
            if (value)
                line.error = "Unexpected value after " + quoted(spelled) + ".";
            else
                line.qtArguments.push_back("-" + std::string(name));
            continue;
        }
        if (!value) {
            if (k + 1 == arguments.size()) {
                line.error = "Missing value after " + quoted(spelled) + ".";
                continue;
            }
            // The next argument is the value whatever it looks like, so in "-style --" the "--"
            // does not end the options. Stepping k here keeps the value from being read again as
            // an operand.
            value = arguments[++k];
        }
        // One dash and a separate value, however it was typed: "--style=Fusion" becomes "-style"
        // and "Fusion".
        line.qtArguments.push_back("-" + std::string(name));
        line.qtArguments.emplace_back(*value);
    }
    // The order of these tests is the precedence: "--help --version" prints the version, and an
    // unknown option beside them makes it a usage error.
    if (!line.error.empty())
        line.action = CommandLine::Action::usageError;
    else if (version)
        line.action = CommandLine::Action::version;
    else if (help)
        line.action = CommandLine::Action::help;
    else if (helpAll)
        line.action = CommandLine::Action::helpAll;
    return line;
}

std::string helpText(bool withQtOptions)
{
    // The program's own options are written out by hand here, so a change to those that
    // readCommandLine accepts has to be repeated in this text.
    std::string text =
        "Usage: quillmark [options] [--] [FILE|URL...]\n"
        "Renames a batch of photo files into a numbered sequence. The files given are\n"
        "listed in their order, as a drop of them onto the window would list them.\n"
        "Each launch opens a window of its own.\n"
        "\n"
        "Options:\n"
        "  -h, --help     Displays help on commandline options.\n"
        "  --help-all     Displays help, including generic Qt options.\n"
        "  -v, --version  Displays version information.\n"
        "\n"
        "Arguments:\n"
        "  FILE|URL       A photo or folder to list: a path (absolute, or relative to\n"
        "                 the current folder), a file:// URL, or a URL of another\n"
        "                 scheme (ftp://, sftp://, smb://, ...), which kio-fuse makes\n"
        "                 local. After --, every argument is a file, even one that\n"
        "                 begins with '-'.\n";
    if (withQtOptions)
        text += qtOptionsHelp();
    return text;
}

std::string versionText()
{
    return "Quillmark " + std::string(version) + "\n";
}

std::string usageHint()
{
    return "Try 'quillmark --help' for more information.\n";
}

}  // namespace quillmark
