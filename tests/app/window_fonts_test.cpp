// The window and its boxes in the fonts that desktops have. Each row runs
// in a process of its own, whose fontconfig offers only that row's faces, so
// that the row sees the face as the program on such a desktop does, and not
// the fonts of the machine that runs the test. The faces come unpacked from
// Debian's packages into the build folder (tools/unpack_debs.sh).

#include "app/controls/access_label.h"
#include "app/controls/bitmap_button.h"
#include "app/controls/file_list_view.h"
#include "app/controls/picture_box.h"
#include "app/window/main.h"
#include "app/window/quillmark_application.h"
#include "tests/support/drop_events.h"
#include "tests/support/message_box_catcher.h"
#include "tests/support/spawn_environment.h"
#include "tests/support/spawned_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QMimeData>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cmath>
#include <iterator>
#include <memory>

namespace {

// Set in a row's own process to the row it runs.
const char rowVariable[] = "QUILLMARK_FONT_ROW";

// Hinting as Debian sets it for every program (10-hinting-slight.conf): it
// changes the widths by a pixel or two. `rules` are the row's own.
QString fontconfigOffering(const QString& fontFolder, const QString& cacheFolder, const QString& rules)
{
    return QStringLiteral(R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>%1</dir>
  <cachedir>%2</cachedir>
  <match target="pattern">
    <edit name="hintstyle" mode="assign"><const>hintslight</const></edit>
  </match>
  %3
</fontconfig>
)")
        .arg(fontFolder.toHtmlEscaped(), cacheFolder.toHtmlEscaped(), rules);
}

bool inRowProcess()
{
    return qEnvironmentVariable(rowVariable) == QLatin1String(QTest::currentDataTag());
}

// This test's own program with `argument`. Built for another machine, the
// program runs under that machine's emulator, which it cannot start by
// itself.
std::vector<std::string> commandRunningThisTest(const QString& argument)
{
    std::vector<std::string> command;
#ifdef QUILLMARK_TEST_EMULATOR
    command = {QUILLMARK_TEST_EMULATOR};
#endif
    command.push_back(QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString());
    command.push_back(QFile::encodeName(argument).toStdString());
    return command;
}

// Runs the current row again in a child process whose fontconfig offers the
// face files alone, under the row's rules, and fails the row where the child
// fails.
void runRowOffering(const QStringList& faceFiles, const QString& rules)
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString fonts = scratch.filePath(QStringLiteral("fonts"));
    QVERIFY(QDir().mkpath(fonts));
    for (const QString& faceFile : faceFiles) {
        const QString face = QStringLiteral(QUILLMARK_TEST_FONTS "/") + faceFile;
        QVERIFY2(QFile::exists(face), qPrintable(face + " is missing: ctest unpacks it in its test_fonts step"));
        QVERIFY(QFile::link(face, fonts + QLatin1Char('/') + QFileInfo(face).fileName()));
    }
    QFile config(scratch.filePath(QStringLiteral("fonts.conf")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(fontconfigOffering(fonts, scratch.filePath(QStringLiteral("cache")), rules).toUtf8());
    config.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FONTCONFIG_FILE"), config.fileName());
    environment.insert(QLatin1String(rowVariable), QLatin1String(QTest::currentDataTag()));
    SpawnedProcess::Options options;
    options.environment = environmentOf(environment);
    options.forwardOutput = true;
    std::string failure;
    SpawnedProcess child;
    QVERIFY2(child.start(commandRunningThisTest(QStringLiteral("%1:%2").arg(QTest::currentTestFunction(),
                                                                              QTest::currentDataTag())),
                         options, &failure),
             failure.c_str());
    QVERIFY2(child.waitForEnd(120000), "the row's process did not end in 120 s");
    QCOMPARE(child.exitCode(), 0);
}

// A face under another family's name, given to it as fontconfig reads the
// file.
QString renamed(const QString& family, const QString& asFamily)
{
    return QStringLiteral(R"(<match target="scan">
    <test name="family"><string>%1</string></test>
    <edit name="family" mode="assign"><string>%2</string></edit>
  </match>)")
        .arg(family, asFamily);
}

QString sansSerifIs(const QString& family)
{
    return QStringLiteral("<alias><family>sans-serif</family><prefer><family>%1</family></prefer></alias>")
        .arg(family);
}

// The rows' fonts: the face files that the row's fontconfig offers and its
// rules for them, the face that the window should be in, and a stretch that
// is given to the window directly in its font (100 for none: the window
// takes its own).
void addFontRows()
{
    QTest::addColumn<QString>("faceFile");
    QTest::addColumn<QStringList>("moreFaceFiles");
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QString>("face");
    QTest::addColumn<int>("givenStretch");
    QTest::addColumn<bool>("fitsStoredLayout");
    const QStringList alone;
    const QString noRules;
    QTest::newRow("DejaVu Sans")
        << "truetype/dejavu/DejaVuSans.ttf" << alone << noRules << "DejaVu Sans" << 100 << false;
    QTest::newRow("DejaVu Sans Condensed") << "truetype/dejavu/DejaVuSansCondensed.ttf" << alone << noRules
                                           << "DejaVu Sans Condensed" << 100 << true;
    QTest::newRow("Liberation Sans") << "truetype/liberation2/LiberationSans-Regular.ttf" << alone << noRules
                                     << "Liberation Sans" << 100 << false;
    QTest::newRow("Noto Sans")
        << "truetype/noto/NotoSans-Regular.ttf" << alone << noRules << "Noto Sans" << 100 << false;
    QTest::newRow("Cantarell")
        << "opentype/cantarell/Cantarell-Regular.otf" << alone << noRules << "Cantarell" << 100 << true;
    // Every caption twice as wide as in DejaVu Sans, at the same height.
    QTest::newRow("captions twice too wide, given directly")
        << "truetype/dejavu/DejaVuSans.ttf" << alone << noRules << "DejaVu Sans" << 200 << false;
    // The preferred face installed, but as wide as DejaVu Sans: its captions
    // do not fit, and the window takes the desktop's sans-serif instead.
    QTest::newRow("preferred face too wide")
        << "truetype/dejavu/DejaVuSans.ttf"
        << QStringList{"truetype/liberation2/LiberationSans-Regular.ttf"}
        << renamed("DejaVu Sans", "DejaVu Sans Condensed") + sansSerifIs("Liberation Sans")
        << "Liberation Sans" << 100 << false;
}

std::unique_ptr<TForm1> windowFor(int givenStretch)
{
    if (givenStretch == 100)
        return std::make_unique<TForm1>();
    QFont font = TForm1::storedFont();
    font.setStretch(givenStretch);
    return std::make_unique<TForm1>(font);
}

QString shownText(QString caption)
{
    return caption.replace("&&", "\x01").remove('&').replace('\x01', '&');
}

// Three files dropped from a folder of their own.
void dropThreeFiles(TForm1& form, const QTemporaryDir& folder)
{
    QByteArray uriList;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        QFile file(folder.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        uriList += QUrl::fromLocalFile(file.fileName()).toEncoded() + "\r\n";
    }
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), uriList);
    sendDrop(&form, data, form.rect().center());
}

QList<QWidget*> controlsOf(const TForm1& form)
{
    return form.Image1->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
}

QRect inWindow(const QWidget* control, const TForm1& form)
{
    return QRect(control->mapTo(&form, QPoint(0, 0)), control->size());
}

// The stored layout: places, and the sizes of all but the labels, which are
// sized to their text.
struct StoredControl {
    const char* name;
    QRect stored;
};
const StoredControl storedControls[] = {
    {"UpBttn", {288, 152, 65, 41}},    {"DownBttn", {288, 248, 65, 41}},
    {"Image1", {392, 24, 489, 425}},   {"Label1", {352, 480, 0, 13}},
    {"Label2", {352, 520, 0, 13}},     {"Label3", {32, 552, 0, 13}},
    {"infoLbl", {104, 552, 0, 13}},    {"Label4", {32, 584, 0, 13}},
    {"totLbl", {88, 584, 0, 13}},      {"ListBox1", {16, 16, 241, 521}},
    {"renameBttn", {576, 472, 105, 25}}, {"BitBtn2", {744, 560, 121, 33}},
    {"rmBttn", {272, 344, 97, 41}},    {"prefixEdt", {392, 472, 121, 21}},
    {"suffixEdt", {392, 512, 121, 21}},
};

}  // namespace

class WindowFontsTest : public QObject {
    Q_OBJECT

private slots:
    void layoutInFont_data() { addFontRows(); }
    void layoutInFont();
    void boxesWideEnoughForTheirTitle_data() { addFontRows(); }
    void boxesWideEnoughForTheirTitle();
};

void WindowFontsTest::layoutInFont()
{
    QFETCH(QString, faceFile);
    QFETCH(QStringList, moreFaceFiles);
    QFETCH(QString, rules);
    QFETCH(QString, face);
    QFETCH(int, givenStretch);
    QFETCH(bool, fitsStoredLayout);
    if (!inRowProcess()) {
        runRowOffering(QStringList{faceFile} + moreFaceFiles, rules);
        return;
    }
    const std::unique_ptr<TForm1> form = windowFor(givenStretch);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QTemporaryDir folder;
    dropThreeFiles(*form, folder);
    QCOMPARE(form->totLbl->text(), QString("3"));
    QCOMPARE(form->infoLbl->text(), QDir(folder.path()).absolutePath() + '/');

    const QString chosen = QFontInfo(form->font()).family();
    qInfo("face %s, text height %d, layout factor %.4f, window %dx%d", qPrintable(chosen),
          form->textHeight(), form->layoutFactor(), form->width(), form->height());
    QCOMPARE(chosen, face);

    const QList<QWidget*> controls = controlsOf(*form);
    QCOMPARE(controls.size(), int(std::size(storedControls)));
    for (QWidget* control : controls) {
        QVERIFY2(form->rect().contains(inWindow(control, *form)), qPrintable(control->objectName()));
        if (auto* label = qobject_cast<AccessLabel*>(control)) {
            const int advance = label->fontMetrics().horizontalAdvance(shownText(label->text()));
            QVERIFY2(label->width() >= advance, qPrintable(label->objectName()));
        }
        for (QWidget* other : controls) {
            const bool eitherLabel = qobject_cast<AccessLabel*>(control) || qobject_cast<AccessLabel*>(other);
            if (other != control && eitherLabel)
                QVERIFY2(!control->geometry().intersects(other->geometry()),
                         qPrintable(control->objectName() + " overlaps " + other->objectName()));
        }
    }

    // One factor for every place and size, never a control on its own.
    const double factor = form->layoutFactor();
    for (const StoredControl& stored : storedControls) {
        const QWidget* control = form->findChild<QWidget*>(stored.name);
        QVERIFY(control);
        const QRect expected(form->scaled(stored.stored.x()), form->scaled(stored.stored.y()),
                             form->scaled(stored.stored.width()), form->scaled(stored.stored.height()));
        QCOMPARE(control->pos(), expected.topLeft());
        if (!qobject_cast<const AccessLabel*>(control))
            QCOMPARE(control->size(), expected.size());
        QVERIFY(std::abs(expected.x() - stored.stored.x() * factor) <= 0.5);
    }
    // The stored size is the outer one; the frame comes once there is one.
    QTRY_COMPARE(form->frameGeometry().size(), QSize(form->scaled(933), form->scaled(659)));

    if (fitsStoredLayout) {
        QCOMPARE(factor, 1.0);
        QCOMPARE(form->textHeight(), TForm1::storedTextHeight);
        for (const StoredControl& stored : storedControls) {
            const QWidget* control = form->findChild<QWidget*>(stored.name);
            QCOMPARE(control->pos(), stored.stored.topLeft());
            if (qobject_cast<const AccessLabel*>(control))
                QCOMPARE(control->height(), stored.stored.height());
            else
                QCOMPARE(control->size(), stored.stored.size());
        }
        QTRY_COMPARE(form->frameGeometry(), QRect(257, 138, 933, 659));
    } else {
        QVERIFY(factor != 1.0);
    }
}

void WindowFontsTest::boxesWideEnoughForTheirTitle()
{
    QFETCH(QString, faceFile);
    QFETCH(QStringList, moreFaceFiles);
    QFETCH(QString, rules);
    QFETCH(int, givenStretch);
    if (!inRowProcess()) {
        runRowOffering(QStringList{faceFile} + moreFaceFiles, rules);
        return;
    }
    const std::unique_ptr<TForm1> form = windowFor(givenStretch);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QList<QSize> sizes;
    MessageBoxCatcher catcher([&](QMessageBox& box) {
        sizes.append(box.size());
        QTest::keyClick(&box, Qt::Key_Return);
    });

    form->renameBttn->click();  // an empty list renames nothing, and says so
    form->ListBox1->setFocus();
    QTest::keyClick(form->ListBox1, Qt::Key_Backspace);  // the list's index error

    QCOMPARE(catcher.seen().size(), 2);
    QCOMPARE(catcher.seen().at(0).text, QString("Files renamed ! :-)"));
    QCOMPARE(catcher.seen().at(0).icon, QMessageBox::NoIcon);
    QCOMPARE(catcher.seen().at(1).text, QString("Indice de liste hors limites (-1)"));
    QCOMPARE(catcher.seen().at(1).icon, QMessageBox::Critical);
    const int least = form->scaled(200);
    qInfo("layout factor %.4f: boxes %dx%d and %dx%d, at least %d wide", form->layoutFactor(),
          sizes.at(0).width(), sizes.at(0).height(), sizes.at(1).width(), sizes.at(1).height(), least);
    QVERIFY(least >= 200 * form->layoutFactor() - 0.5);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(catcher.seen().at(i).buttonCount, 1);
        QVERIFY2(sizes.at(i).width() >= least, qPrintable(QString::number(sizes.at(i).width())));
    }
}

int main(int argc, char** argv)
{
    QuillmarkApplication application(argc, argv);
    WindowFontsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_fonts_test.moc"
