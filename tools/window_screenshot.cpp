// Draws the window as a newcomer first sees it at work, on the X server
// that DISPLAY names: photos dropped onto it and one of them previewed;
// then the box of a long rename run over it. Each picture is the part of
// the screen that the window covers, so the box shows as it stands over it.
//   window_screenshot WINDOW.png PROGRESS.png

#include "app/controls/bitmap_button.h"
#include "app/controls/file_list_view.h"
#include "app/window/main.h"
#include "app/window/quillmark_application.h"
#include "core/file_system.h"
#include "tests/support/drop_events.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// A made-up holiday photo: sky, sun, hills and sea in a few flat colours,
// which a PNG keeps small.
QImage holidayPicture(int seed)
{
    QImage picture(1600, 1200, QImage::Format_RGB32);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor skies[] = {QColor(120, 180, 230), QColor(250, 190, 120), QColor(150, 200, 240)};
    p.fillRect(picture.rect(), skies[seed % 3]);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 230, 120));
    p.drawEllipse(QPoint(1150 - 120 * seed, 300), 110, 110);
    p.setBrush(QColor(70, 130, 80));
    QPainterPath hills;
    hills.moveTo(0, 800);
    hills.cubicTo(400, 450 + 40 * seed, 900, 900, 1600, 600);
    hills.lineTo(1600, 1200);
    hills.lineTo(0, 1200);
    p.drawPath(hills);
    p.setBrush(QColor(40, 90, 160));
    p.drawRect(0, 950, 1600, 250);
    return picture;
}

// Renames that take 5 ms each, as over a network folder, on names kept in
// memory.
class SlowNetworkFolder : public quillmark::FileSystem {
public:
    std::error_code rename(const std::string&, const std::string&) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return {};
    }
    std::unique_ptr<quillmark::FileReader> openFile(const std::string&) override { return nullptr; }
    std::error_code syncFolder(const std::string&) override { return {}; }
    // No inodes: every name leads to one and the same file.
    std::error_code identify(const std::string&, quillmark::FileIdentity& identity) override
    {
        identity = {};
        return {};
    }
};

void drop(TForm1& form, const QByteArray& uriList)
{
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), uriList);
    sendDrop(&form, data, form.rect().center());
}

// Few colours are on the screen: a palette keeps the file small.
bool saveShotOf(const TForm1& form, const QString& path)
{
    const QRect frame = form.frameGeometry();
    const QImage shot = form.screen()
                            ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                            .toImage()
                            .convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    const bool saved = shot.save(path, "PNG", 9);
    std::fprintf(stderr, "%s %s\n", saved ? "saved" : "cannot save", qPrintable(path));
    return saved;
}

bool shootWindow(const QString& path)
{
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("Pictures/Holiday"));
    QDir().mkpath(folder);
    QByteArray uriList;
    for (int i = 0; i < 9; ++i) {
        const QString file = folder + QStringLiteral("/IMG_%1.JPG").arg(2041 + i);
        if (!holidayPicture(i).save(file, "JPEG", 90))
            return false;
        uriList += QUrl::fromLocalFile(file).toEncoded() + "\r\n";
    }
    TForm1 form;
    Form1 = &form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return false;
    drop(form, uriList);
    QTest::mouseClick(form.ListBox1->viewport(), Qt::LeftButton, Qt::NoModifier,
                      form.ListBox1->visualRect(form.ListBox1->model()->index(1, 0)).center());
    form.prefixEdt->setText(QStringLiteral("Holiday-"));
    QTest::qWait(500);
    const bool saved = saveShotOf(form, path);
    Form1 = nullptr;
    return saved;
}

bool shootProgress(const QString& path)
{
    SlowNetworkFolder slow;
    TForm1 form;
    Form1 = &form;
    form.setFileSystem(slow);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return false;
    QByteArray uriList;
    for (int i = 0; i < 2000; ++i)
        uriList += QByteArrayLiteral("file:///home/ann/Pictures/Holiday/IMG_") + QByteArray::number(2041 + i) +
                   ".JPG\r\n";
    drop(form, uriList);
    form.prefixEdt->setText(QStringLiteral("Holiday-"));

    bool saved = false;
    // At 5 ms a file, some 340 files are done by then.
    QTimer::singleShot(1900, [&] { saved = saveShotOf(form, path); });
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->accept();
    });
    answer.start(50);
    form.renameBttn->click();
    Form1 = nullptr;
    return saved;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s WINDOW.png PROGRESS.png\n", argv[0]);
        return 2;
    }
    QuillmarkApplication application(argc, argv);
    return shootWindow(QString::fromLocal8Bit(argv[1])) && shootProgress(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
