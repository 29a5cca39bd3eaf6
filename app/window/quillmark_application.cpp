#include "app/window/quillmark_application.h"

#include "app/window/message_boxes.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>

#include <exception>
#include <utility>

namespace {

// The icons installed beside the program, as a fallback for a desktop
// whose icon theme does not hold them (a package unpacked elsewhere, say).
QIcon installedIcon()
{
    const QDir hicolor(QCoreApplication::applicationDirPath() + QStringLiteral("/" QUILLMARK_ICON_DIR));
    const QString file = QStringLiteral("apps/" QUILLMARK_APP_ID ".png");
    QIcon icon;
    for (const QString& size : hicolor.entryList({QStringLiteral("*x*")}, QDir::Dirs)) {
        const QFileInfo png(hicolor.filePath(size + QLatin1Char('/') + file));
        if (png.isFile())
            icon.addFile(png.filePath());
    }
    return icon;
}

}  // namespace

// The name becomes the class of the window's WM_CLASS, which the menu
// entry's StartupWMClass names; the boxes keep their title from the
// executable.
QuillmarkApplication::QuillmarkApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral(QUILLMARK_NAME));
    setDesktopFileName(QStringLiteral(QUILLMARK_APP_ID));
    setWindowIcon(QIcon::fromTheme(QStringLiteral(QUILLMARK_APP_ID), installedIcon()));
}

const char* QuillmarkApplication::unknownErrorMessage()
{
    return "Exception inconnue";
}

void QuillmarkApplication::carryErrors(const std::function<void()>& handler)
{
    auto* application = qobject_cast<QuillmarkApplication*>(QCoreApplication::instance());
    if (!application) {
        handler();
        return;
    }
    try {
        handler();
    } catch (...) {
        // The first one is what the user did; the rest follow from it.
        if (!application->carriedError_)
            application->carriedError_ = std::current_exception();
    }
}

void QuillmarkApplication::raiseCarriedError()
{
    if (std::exception_ptr error = std::exchange(carriedError_, nullptr))
        std::rethrow_exception(error);
}

bool QuillmarkApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        const bool handled = QApplication::notify(receiver, event);
        raiseCarriedError();
        return handled;
    } catch (const std::exception& error) {
        showErrorBox(error.what());
    } catch (...) {
        showErrorBox(unknownErrorMessage());
    }
    return false;
}
