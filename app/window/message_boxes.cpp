#include "app/window/message_boxes.h"

#include "app/display/display_text.h"
#include "app/window/layout_scale.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>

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
    if (!message.empty() && static_cast<unsigned char>(message.back()) > 0x2E)
        message += '.';
    return message;
}

namespace {

LayoutScale boxScale;

// Qt sizes a box to its contents and only then to its title, by its own
// guess of the title bar, which falls short of what window managers such as
// openbox need. The row of buttons spans the box, so its least width is the
// box's, which Qt's own sizing keeps; the buttons then stand where they do in
// any wider box, and nothing moves up or down.
void keepLeastWidth(QMessageBox& box)
{
    auto* buttons = box.findChild<QDialogButtonBox*>();
    if (!buttons || !box.layout())
        return;
    const QMargins margins = box.layout()->contentsMargins();
    buttons->setMinimumWidth(leastBoxWidth() - margins.left() - margins.right());
}

// No parent: a box without one is centred on the screen.
void showBox(QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, applicationTitle(), text);
    box.setTextFormat(Qt::PlainText);
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    keepLeastWidth(box);
    box.exec();
}

}  // namespace

void scaleBoxesLike(const LayoutScale& scale)
{
    boxScale = scale;
}

int leastBoxWidth()
{
    return boxScale.scaled(200);
}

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
