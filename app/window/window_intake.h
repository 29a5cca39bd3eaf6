#pragma once

#include <string>
#include <vector>

class QMimeData;
class QWidget;

namespace quillmark {
class FileSystem;
class LocalPathResolver;
}  // namespace quillmark

// Where the window's files come from: a drop's text/uri-list or the command
// line's operands, through the core's intakes with the window's file system
// and desktop. Each call gives the paths to list; what could not be listed
// is told in an error box once the event loop turns again: after the drop,
// whose source waits for it to end, or after the window first shows.
class WindowIntake {
public:
    WindowIntake(QWidget& window, quillmark::FileSystem& fs, quillmark::LocalPathResolver& resolver);

    void setFileSystem(quillmark::FileSystem& fs) { fs_ = &fs; }
    void setLocalPathResolver(quillmark::LocalPathResolver& resolver) { resolver_ = &resolver; }

    // Whether a drag offers anything that the intake would read: its first
    // item decides, so a drag of many files is read once, at the drop.
    static bool offersItems(const QMimeData& drag);

    std::vector<std::string> takeDrop(const QMimeData& drop);
    // Relative paths are taken in `workingDir` (empty: unknown).
    std::vector<std::string> takeArguments(const std::vector<std::string>& operands, const std::string& workingDir);

private:
    void tellLater(std::string report);

    QWidget& window_;
    quillmark::FileSystem* fs_;
    quillmark::LocalPathResolver* resolver_;
};
