#include "core/command_line.h"

#include "core/uri_list.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace quillmark {

namespace {

// Qt's own options, as QCoreApplication, QGuiApplication, QApplication and
// the xcb platform take them out of argv (Qt 6), with one dash or two.
struct QtOption {
    std::string_view name;
    bool takesValue;
};

constexpr std::array qtOptions{
    QtOption{"platform", true},    QtOption{"platformpluginpath", true}, QtOption{"platformtheme", true},
    QtOption{"plugin", true},      QtOption{"qwindowgeometry", true},    QtOption{"geometry", true},
    QtOption{"qwindowtitle", true}, QtOption{"title", true},             QtOption{"qwindowicon", true},
    QtOption{"icon", true},        QtOption{"session", true},            QtOption{"style", true},
    QtOption{"stylesheet", true},  QtOption{"qmljsdebugger", true},      QtOption{"display", true},
    QtOption{"name", true},        QtOption{"visual", true},             QtOption{"reverse", false},
    QtOption{"testability", false}, QtOption{"widgetcount", false},      QtOption{"qdevel", false},
    QtOption{"qdebug", false},     QtOption{"nograb", false},            QtOption{"dograb", false},
};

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

// ASCII's letters and digits whatever the locale, which QApplication sets
// from the environment.
bool isUnreserved(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// The components of `path` between slashes, less empty ones and ".".
std::vector<std::string_view> componentsOf(std::string_view path)
{
    std::vector<std::string_view> components;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const auto component = path.substr(0, slash);
        if (!component.empty() && component != ".")
            components.push_back(component);
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    return components;
}

std::string joined(const std::vector<std::string_view>& components)
{
    if (components.empty())
        return "/";
    std::string path;
    for (const auto component : components) {
        path += '/';
        path += component;
    }
    return path;
}

}  // namespace

std::string_view commandName()
{
    return "quillmark";
}

CommandLine readCommandLine(std::vector<std::string> arguments)
{
    CommandLine line;
    line.qtArguments.push_back(arguments.empty() ? std::string(commandName()) : arguments.front());
    bool help = false;
    bool helpAll = false;
    bool version = false;
    bool optionsEnded = false;
    for (std::size_t k = 1; k < arguments.size(); ++k) {
        std::string& argument = arguments[k];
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
        if (const auto assign = name.find('='); assign != std::string_view::npos) {
            value = name.substr(assign + 1);
            name = name.substr(0, assign);
        }
        const std::string_view spelled = std::string_view(argument).substr(0, argument.size() - (value ? value->size() + 1 : 0));
        const bool ours = name == "help" || name == "help-all" || name == "version" ||
                          (!twoDashes && (name == "h" || name == "v"));
        if (ours) {
            if (value) {
                line.error = "Unexpected value after " + quoted(spelled) + ".";
                continue;
            }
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
        if (!qt->takesValue) {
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
            value = arguments[++k];
        }
        line.qtArguments.push_back("-" + std::string(name));
        line.qtArguments.emplace_back(*value);
    }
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
        text += "\n"
                "Qt's options, taken before -- only:\n"
                "  -platform <name[:options]>  The QPA plugin (xcb, wayland, offscreen...).\n"
                "  -platformtheme <name>       The platform theme.\n"
                "  -platformpluginpath <path>  Where to look for platform plugins.\n"
                "  -plugin <plugin>            An additional input plugin.\n"
                "  -style <style>              The widget style (Fusion, Windows...).\n"
                "  -stylesheet <file>          A style sheet for the window.\n"
                "  -reverse                    Lays the window out right to left.\n"
                "  -qwindowgeometry <geometry> The window's place and size (WxH+X+Y).\n"
                "  -qwindowtitle <title>       The window's title.\n"
                "  -qwindowicon <file>         The window's icon.\n"
                "  -display <display>          The X display (xcb only).\n"
                "  -name <name>                The X resource name (xcb only).\n"
                "  -session <id>               The session to restore.\n"
                "Also -geometry, -title and -icon (xcb), -visual, -nograb, -dograb,\n"
                "-testability, -widgetcount, -qmljsdebugger and the obsolete -qdevel and\n"
                "-qdebug, as Qt takes them.\n";
    return text;
}

std::string versionText()
{
    return "Quillmark 1.0\n";
}

std::string usageHint()
{
    return "Try 'quillmark --help' for more information.\n";
}

bool isUrlOperand(std::string_view operand)
{
    const auto scheme = schemeLength(operand);
    return scheme > 0 && (hasFileScheme(operand) || operand.substr(scheme, 2) == "//");
}

bool isFileUrlOperand(std::string_view operand)
{
    return hasFileScheme(operand);
}

std::string absolutePathOf(std::string_view operand, std::string_view workingDir)
{
    if (operand.starts_with('/'))
        return joined(componentsOf(operand));
    if (workingDir.empty() || !workingDir.starts_with('/'))
        return {};
    std::vector<std::string_view> base = componentsOf(workingDir);
    std::vector<std::string_view> rest = componentsOf(operand);
    std::size_t up = 0;
    while (up < rest.size() && rest[up] == "..") {
        if (!base.empty())
            base.pop_back();
        ++up;
    }
    base.insert(base.end(), rest.begin() + static_cast<std::ptrdiff_t>(up), rest.end());
    return joined(base);
}

std::string fileUrlOf(std::string_view absolutePath)
{
    return "file://" + percentEscaped(absolutePath, [](char c) { return isUnreserved(c) || c == '/'; });
}

OperandLine readOperand(std::string_view operand, std::string_view workingDir)
{
    OperandLine line;
    if (operand.empty()) {
        line.why = "an empty argument names no file";
        return line;
    }
    if (operand.find('\0') != std::string_view::npos) {
        line.why = "a NUL byte names no file";
        return line;
    }
    if (isUrlOperand(operand)) {
        // A URL keeps its own escapes; only what would end its line is
        // escaped, which decodes to the same byte.
        line.kind = OperandLine::Kind::url;
        line.uri.reserve(operand.size());
        for (const char c : operand) {
            if (c == '\n')
                line.uri += "%0A";
            else if (c == '\r')
                line.uri += "%0D";
            else
                line.uri += c;
        }
        return line;
    }
    line.path = absolutePathOf(operand, workingDir);
    if (line.path.empty()) {
        line.why = "a relative path, and the folder the program was started in is unknown";
        return line;
    }
    line.kind = OperandLine::Kind::path;
    line.uri = fileUrlOf(line.path);
    line.folderOnly = operand.ends_with('/') || operand.ends_with("/.") || operand == ".";
    return line;
}

std::string oneLine(std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n')
            shown += "\\n";
        else if (c == '\r')
            shown += "\\r";
        else if (c == '\t')
            shown += "\\t";
        else if (byte < 0x20 || byte == 0x7F) {
            shown += "\\x";
            shown += hex[byte >> 4];
            shown += hex[byte & 0x0F];
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace quillmark
