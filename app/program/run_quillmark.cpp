/*
 * Parses the raw arguments, answers the printing actions at once and otherwise runs the window.
 * The parsed line supplies both the arguments for Qt and the operands that the form takes.
 * Exceptions that leave the window run end as text on stderr and exit status 1.
 */
#include "app/program/run_quillmark.h"

#include "app/window/main.h"
#include "app/window/message_boxes.h"
#include "app/window/quillmark_application.h"
#include "core/command_line.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// As getcwd() gives it, without symbolic links and of any length; empty
// when it is gone or cannot be read.
std::string workingDirectory()
{
    // With an error code passed in, a failure is reported rather than thrown, so a deleted folder
    // does not stop the start.
    std::error_code error;
    std::string folder = std::filesystem::current_path(error).native();
    return error ? std::string() : folder;
}

// A failed flush, as on a full disk, turns even status 0 into 1.
int print(std::FILE* stream, const std::string& text, int status)
{
    std::fwrite(text.data(), 1, text.size(), stream);
    return std::fflush(stream) == 0 ? status : 1;
}

int runWindow(const quillmark::CommandLine& line, const RunHooks& hooks)
{
    const std::string workingDir = workingDirectory();
    // QApplication keeps argc and argv for as long as it lives.
    std::vector<std::string> qtArguments = line.qtArguments;
    // The pointers lead into the strings of qtArguments, so that vector must not change from here
    // on. The closing null mirrors argv[argc] and is not counted in qtArgc.
    std::vector<char*> qtArgv;
    for (std::string& argument : qtArguments)
        qtArgv.push_back(argument.data());
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArguments.size());

    QuillmarkApplication application(qtArgc, qtArgv.data());
    // Widgets need a living application: made after it, the form is also destroyed before it.
    TForm1 form;
    Form1 = &form;
    if (hooks.resolver)
        form.setLocalPathResolver(*hooks.resolver);
    form.takeArguments(line.operands, workingDir);
    form.show();
    if (hooks.windowShown)
        hooks.windowShown(form);
    const int status = application.exec();
    Form1 = nullptr;
    return status;
}

}  // namespace

int runQuillmark(int argc, char** argv, const RunHooks& hooks)
{
    std::vector<std::string> arguments;
    arguments.reserve(argc > 0 ? static_cast<std::size_t>(argc) : 0);
    // Stops at argc or at a null entry, whichever comes first; an argc of 0 leaves the list empty.
    for (int k = 0; k < argc && argv[k]; ++k)
        arguments.emplace_back(argv[k]);
    const quillmark::CommandLine line = quillmark::readCommandLine(std::move(arguments));

    using Action = quillmark::CommandLine::Action;
    switch (line.action) {
    case Action::help:
        return print(stdout, quillmark::helpText(), 0);
    case Action::helpAll:
        return print(stdout, quillmark::helpText(true), 0);
    case Action::version:
        return print(stdout, quillmark::versionText(), 0);
    case Action::usageError:
        return print(stderr,
                     std::string(quillmark::commandName()) + ": " + line.error + "\n" + quillmark::usageHint(), 1);
    case Action::open:
        break;
    }
    try {
        return runWindow(line, hooks);
    } catch (const std::exception& error) {
        // No event loop yet to show an error box in.
        std::cerr << withFullStop(error.what()) << '\n';
    } catch (...) {
        std::cerr << QuillmarkApplication::unknownErrorMessage() << ".\n";
    }
    return 1;
}
