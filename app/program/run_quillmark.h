#pragma once

#include <functional>

namespace quillmark {
class LocalPathResolver;
}
class TForm1;

// What a test puts into a run of the program; the program itself puts nothing.
struct RunHooks {
    // Makes the arguments' URLs of other schemes local; none: kio-fuse.
    quillmark::LocalPathResolver* resolver = nullptr;
    // Called once the window shows with the arguments listed, before the
    // event loop runs.
    std::function<void(TForm1&)> windowShown;
};

// The program: `argv` as the system gave it, bytes that no one has decoded.
// --help, --help-all, --version and usage errors are answered before any
// QApplication exists, so without a display. Otherwise QApplication gets
// argv[0] and Qt's own options from before "--" only, never a file operand;
// the window lists the operands and runs until it is closed. Returns the
// exit status.
int runQuillmark(int argc, char** argv, const RunHooks& hooks = {});
