/*
 * Shows modal message boxes with a single OK button, titled after the running executable; the show
 * functions differ in icon and in how the text is prepared.
 */
#include "app/message_boxes.h"

#include "app/display_text.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

// Cuts at the first dot and lowers all but the first letter: "/opt/QuillMark.x.bin" gives
// "Quillmark".
QString titleFromExecutable(const QString& path)
{
    QString name = QFileInfo(path).fileName();
    const auto dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (name.isEmpty())
        return name;
    return name.left(1) + name.mid(1).toLower();
}

QString applicationTitle()
{
    return titleFromExecutable(QCoreApplication::applicationFilePath());
}

std::string withFullStop(std::string message)
{
    // Unsigned, so that bytes from 0x80 up count as high: a message ending in "é" gets a stop, one
    // ending in "!" (0x21) does not.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > 0x2E)
        message += '.';
    return message;
}

namespace {

// No parent: a box without one is centred on the screen.
void showBox(QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, applicationTitle(), text);
    // Otherwise Qt could take text with tags in it for rich text.
    box.setTextFormat(Qt::PlainText);
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

}  // namespace

void showNotice(const QString& text)
{
    showBox(QMessageBox::NoIcon, text);
}

void showWarning(const QString& text)
{
    showBox(QMessageBox::Warning, text);
}

void showErrorBox(const std::string& message)
{
    showBox(QMessageBox::Critical, bytesForDisplay(withFullStop(message)));
}
