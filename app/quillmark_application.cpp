#include "app/quillmark_application.h"

#include "app/message_boxes.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>

#include <exception>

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

bool QuillmarkApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        showErrorBox(error.what());
    } catch (...) {
        showErrorBox(unknownErrorMessage());
    }
    return false;
}
