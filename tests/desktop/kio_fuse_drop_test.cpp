// Drops out of a KDE network folder: the window gets the folder's ftp://
// URLs, byte for byte as Dolphin writes them, and kio-fuse, started by a
// session bus of the test's own, makes them local. A folder of this machine
// is served over FTP on 127.0.0.1; what is on disk there tells what really
// happened.

#include "app/controls/access_label.h"
#include "app/controls/bitmap_button.h"
#include "app/display/display_text.h"
#include "app/window/main.h"
#include "app/window/quillmark_application.h"
#include "core/file_system.h"
#include "tests/desktop/harness/ftp_server.h"
#include "tests/desktop/harness/kio_fuse_service.h"
#include "tests/support/drop_events.h"
#include "tests/support/fuse_user_run.h"
#include "tests/support/message_box_catcher.h"
#include "tests/support/private_dbus_session.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Name -> content of the files directly in a folder.
using Files = std::map<QByteArray, QByteArray>;
using Names = std::vector<std::string>;

Files filesIn(const QString& folder)
{
    Files files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            files.emplace(QFile::encodeName(it.fileName()), file.readAll());
    }
    return files;
}

void writeFiles(const QString& folder, const Files& files)
{
    for (const auto& [name, content] : files) {
        QFile file(folder + QLatin1Char('/') + QFile::decodeName(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
}

QByteArray describe(const Files& files)
{
    QByteArray text;
    for (const auto& [name, content] : files)
        text += name + "=" + content + " ";
    return text;
}

// What Dolphin offered, as seen: Copy, Move and Link.
bool dropOn(TForm1& form, const QByteArray& uriList)
{
    const RawUriList data(uriList);
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    return sendDrop(&form, data, form.rect().center(), offered) == Qt::CopyAction;
}

// As a system whose kernel or FUSE library refuses RENAME_NOREPLACE would
// be: the rename falls back to a hard link, which kio-fuse cannot make,
// and then to an exclusive create of the new name.
class NoFlagFileSystem : public quillmark::PosixFileSystem {
protected:
    int renameNoReplace(const char*, const char*) override { return EINVAL; }
};

Names entriesOf(const TForm1& form)
{
    Names names;
    for (int i = 0; i < form.fileList.count(); ++i)
        names.push_back(form.fileList.entry(i));
    return names;
}

// For a failure's message: the names as bytes, each in quotes.
QByteArray joined(const Names& names)
{
    QByteArray text;
    for (const auto& name : names)
        text += (text.isEmpty() ? "\"" : ", \"") + QByteArray::fromStdString(name) + "\"";
    return text;
}

}  // namespace

Q_DECLARE_METATYPE(Files)
Q_DECLARE_METATYPE(Names)

class KioFuseDropTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void dropFromAnFtpFolderThenRename_data();
    void dropFromAnFtpFolderThenRename();
    void renameWithoutTheFlagReplacesNothing_data();
    void renameWithoutTheFlagReplacesNothing();
    void dropOfNothingUsableSaysSo();

private:
    QProcessEnvironment scratchEnvironment() const;
    QString served() const { return scratch_->filePath(QStringLiteral("served%1").arg(caseNumber_)); }
    QByteArray withPort(QByteArray text) const
    {
        return text.replace("PORT", QByteArray::number(server_.port()));
    }
    // Where kio-fuse shows the served folder.
    QByteArray mountedFolder() const;

    std::unique_ptr<QTemporaryDir> scratch_;
    int caseNumber_ = 0;
    PrivateDbusSession session_;
    KioFuseService kioFuse_;
    FtpServer server_;
};

// A home and a 0700 runtime folder of their own, as a desktop session has.
QProcessEnvironment KioFuseDropTest::scratchEnvironment() const
{
    const QDir dir(scratch_->path());
    dir.mkpath(QStringLiteral("home"));
    dir.mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    auto env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    // KDE's password server, which the FTP worker asks, needs a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

void KioFuseDropTest::initTestCase()
{
    scratch_ = std::make_unique<QTemporaryDir>();
    QVERIFY(scratch_->isValid());
    QString error;
    QVERIFY2(session_.start(scratchEnvironment(), &error), qPrintable(error));
    const QProcessEnvironment env = session_.environment();
    // The window asks the session bus of its process.
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "HOME"})
        qputenv(name, env.value(QString::fromLatin1(name)).toLocal8Bit());
    QVERIFY2(kioFuse_.start(env, &error), qPrintable(error + "\n" + session_.log()));
    QVERIFY2(QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.kde.KIOFuse")),
             "the window's session bus is not the test's");
}

void KioFuseDropTest::cleanupTestCase()
{
    server_.stop();
    kioFuse_.stop();
    session_.stop();
    if (!session_.killedAtStop().isEmpty())
        qInfo("ended with the bus: %s", qPrintable(session_.killedAtStop().join(QStringLiteral(", "))));
    const QString runtime = scratch_->filePath(QStringLiteral("runtime"));
    QVERIFY2(QDir(runtime).entryList({QStringLiteral("kio-fuse-*")}, QDir::Dirs).isEmpty(),
             "kio-fuse left its mount folder");
    scratch_.reset();
}

// A server and a folder of its own for each case, so that what kio-fuse
// remembers of one case's files cannot change the next.
void KioFuseDropTest::init()
{
    ++caseNumber_;
    QVERIFY(QDir().mkpath(served()));
    QString error;
    QVERIFY2(server_.start(served(), session_.environment(), &error), qPrintable(error));
}

void KioFuseDropTest::cleanup()
{
    if (QTest::currentTestFailed())
        qWarning("FTP server's log:\n%s\nbus log:\n%s", server_.log().right(3000).constData(),
                 session_.log().right(3000).constData());
    server_.stop();
}

QByteArray KioFuseDropTest::mountedFolder() const
{
    const QStringList folders = kioFuse_.mountFolders();
    if (folders.size() != 1)
        return "(" + QByteArray::number(folders.size()) + " kio-fuse folders)";
    return QFile::encodeName(folders.first()) + "/ftp/127.0.0.1:" + QByteArray::number(server_.port()) + "/";
}

void KioFuseDropTest::dropFromAnFtpFolderThenRename_data()
{
    QTest::addColumn<Files>("before");
    QTest::addColumn<QByteArray>("uriList");  // PORT stands for the server's port
    QTest::addColumn<Names>("dropped");       // the list's names after the drop
    // Written into the served folder behind kio-fuse's back, after the drop:
    // another device that puts a photo on the NAS.
    QTest::addColumn<Files>("appearing");
    QTest::addColumn<Names>("renamed");  // the list's names after the run
    QTest::addColumn<QString>("box");    // what the run ends with
    QTest::addColumn<Files>("after");

    const Files two{{"IMG_0001.jpg", "1"}, {"IMG_0002.jpg", "2"}};
    const QByteArray asDolphin = "ftp://127.0.0.1:PORT/IMG_0001.jpg\r\nftp://127.0.0.1:PORT/IMG_0002.jpg\r\n";
    const QString done = QStringLiteral("Files renamed ! :-)");
    const QString taken = QStringLiteral("1 of 2 files could not be renamed:\nIMG_0002.jpg -> trip-2.jpg: ") +
                          QString::fromStdString(std::make_error_code(std::errc::file_exists).message());

    QTest::newRow("two photos") << two << asDolphin << Names{"IMG_0001.jpg", "IMG_0002.jpg"} << Files{}
                                << Names{"trip-1.jpg", "trip-2.jpg"} << done
                                << Files{{"trip-1.jpg", "1"}, {"trip-2.jpg", "2"}};
    QTest::newRow("a percent-encoded name with a space and an accent")
        << Files{{"photo with space \xc3\xa9.jpg", "P"}, {"IMG_0002.jpg", "2"}}
        << QByteArray("ftp://127.0.0.1:PORT/photo%20with%20space%20%C3%A9.jpg\r\n"
                      "ftp://127.0.0.1:PORT/IMG_0002.jpg\r\n")
        << Names{"photo with space \xc3\xa9.jpg", "IMG_0002.jpg"} << Files{} << Names{"trip-1.jpg", "trip-2.jpg"}
        << done << Files{{"trip-1.jpg", "P"}, {"trip-2.jpg", "2"}};
    QTest::newRow("a new name taken on the server")
        << Files{{"IMG_0001.jpg", "1"}, {"IMG_0002.jpg", "2"}, {"trip-2.jpg", "OLD"}} << asDolphin
        << Names{"IMG_0001.jpg", "IMG_0002.jpg"} << Files{} << Names{"trip-1.jpg", "IMG_0002.jpg"} << taken
        << Files{{"trip-1.jpg", "1"}, {"IMG_0002.jpg", "2"}, {"trip-2.jpg", "OLD"}};
    QTest::newRow("a new name taken on the server after the drop")
        << two << asDolphin << Names{"IMG_0001.jpg", "IMG_0002.jpg"} << Files{{"trip-2.jpg", "THEIRS"}}
        << Names{"trip-1.jpg", "IMG_0002.jpg"} << taken
        << Files{{"trip-1.jpg", "1"}, {"IMG_0002.jpg", "2"}, {"trip-2.jpg", "THEIRS"}};
}

void KioFuseDropTest::dropFromAnFtpFolderThenRename()
{
    QFETCH(Files, before);
    QFETCH(QByteArray, uriList);
    QFETCH(Names, dropped);
    QFETCH(Files, appearing);
    QFETCH(Names, renamed);
    QFETCH(QString, box);
    QFETCH(Files, after);

    writeFiles(served(), before);
    qInfo("uri-list: %s", withPort(uriList).replace("\r\n", "\\r\\n").constData());
    MessageBoxCatcher boxes;
    TForm1 form;
    Form1 = &form;
    form.show();
    QVERIFY(dropOn(form, withPort(uriList)));
    const Names listed = entriesOf(form);
    QVERIFY2(listed == dropped, "listed [" + joined(listed) + "], dropped [" + joined(dropped) + "]");
    for (int i = 0; i < form.fileList.count(); ++i)
        qInfo("kio-fuse path: %s", form.fileList.fullPath(i).c_str());
    const QByteArray folder = mountedFolder();
    QCOMPARE(QByteArray::fromStdString(form.fileList.curDir()), folder);
    QCOMPARE(form.infoLbl->text(), bytesForDisplay(folder.toStdString()));
    QCOMPARE(form.totLbl->text(), QString::number(dropped.size()));
    QTest::qWait(50);
    QVERIFY2(boxes.seen().isEmpty(), qPrintable(boxes.seen().value(0).text));

    writeFiles(served(), appearing);
    form.prefixEdt->setText(QStringLiteral("trip-"));
    form.suffixEdt->setText(QStringLiteral(".jpg"));
    form.renameBttn->click();
    QTRY_COMPARE(boxes.seen().size(), 1);
    QCOMPARE(boxes.seen().first().text, box);
    QCOMPARE(entriesOf(form), renamed);
    const Files actual = filesIn(served());
    QVERIFY2(actual == after, "served folder holds " + describe(actual) + "instead of " + describe(after));
    Form1 = nullptr;
}

void KioFuseDropTest::renameWithoutTheFlagReplacesNothing_data()
{
    QTest::addColumn<Files>("before");
    QTest::addColumn<Files>("after");
    QTest::addColumn<Names>("entries");
    QTest::addColumn<QString>("report");

    const auto reason = [](std::errc e) { return QString::fromStdString(std::make_error_code(e).message()); };
    QTest::newRow("to a free name")
        << Files{{"IMG_0001.jpg", "1"}} << Files{{"trip-1.jpg", "1"}} << Names{"trip-1.jpg"}
        << QStringLiteral("Files renamed ! :-)");
    QTest::newRow("onto a name taken on the server")
        << Files{{"IMG_0001.jpg", "1"}, {"trip-1.jpg", "OLD"}} << Files{{"IMG_0001.jpg", "1"}, {"trip-1.jpg", "OLD"}}
        << Names{"IMG_0001.jpg"}
        << QStringLiteral("1 of 1 file could not be renamed:\nIMG_0001.jpg -> trip-1.jpg: ") +
               reason(std::errc::file_exists);
}

// Seen on kio-fuse: link() fails, and a plain rename() replaces what it
// lands on. Without RENAME_NOREPLACE the run renames to a free name after
// an exclusive create has shown it free, and replaces nothing.
void KioFuseDropTest::renameWithoutTheFlagReplacesNothing()
{
    QFETCH(Files, before);
    QFETCH(Files, after);
    QFETCH(Names, entries);
    QFETCH(QString, report);

    writeFiles(served(), before);
    MessageBoxCatcher boxes;
    NoFlagFileSystem fs;
    TForm1 form;
    Form1 = &form;
    form.setFileSystem(fs);
    form.show();
    QVERIFY(dropOn(form, withPort("ftp://127.0.0.1:PORT/IMG_0001.jpg\r\n")));
    QCOMPARE(entriesOf(form), Names{"IMG_0001.jpg"});
    form.prefixEdt->setText(QStringLiteral("trip-"));
    form.suffixEdt->setText(QStringLiteral(".jpg"));
    form.renameBttn->click();
    QTRY_COMPARE(boxes.seen().size(), 1);
    QCOMPARE(boxes.seen().first().text, report);
    QCOMPARE(entriesOf(form), entries);
    QCOMPARE(filesIn(served()), after);
    Form1 = nullptr;
}

// kio-fuse's own word for a file that is not there, and a file URL of
// another machine: the list stays empty and the box says why.
void KioFuseDropTest::dropOfNothingUsableSaysSo()
{
    writeFiles(served(), {{"IMG_0001.jpg", "1"}});
    MessageBoxCatcher boxes;
    TForm1 form;
    Form1 = &form;
    form.show();
    QVERIFY(dropOn(form, withPort("ftp://127.0.0.1:PORT/IMG_0009.jpg\r\nfile://nas/photos/IMG_0001.jpg\r\n")));
    QTRY_COMPARE(boxes.seen().size(), 1);
    QCOMPARE(boxes.seen().first().text,
             QString::fromLatin1(withPort("Nothing in the drop could be listed:\n"
                                          "ftp://127.0.0.1:PORT/IMG_0009.jpg: the desktop could not make it local "
                                          "(No such file or directory)\n"
                                          "file://nas/photos/IMG_0001.jpg: a remote host in a file:// URL.")));
    QCOMPARE(boxes.seen().first().icon, QMessageBox::Critical);
    QCOMPARE(form.fileList.count(), 0);
    QCOMPARE(form.infoLbl->text(), QString());
    QCOMPARE(form.totLbl->text(), QString());
    QCOMPARE(filesIn(served()), (Files{{"IMG_0001.jpg", "1"}}));
    Form1 = nullptr;
}

// kio-fuse runs as a desktop user, and so does its mount.
int main(int argc, char** argv)
{
    FuseUserRun run;
    return run.run([&] {
        QuillmarkApplication app(argc, argv);
        KioFuseDropTest test;
        return QTest::qExec(&test, argc, argv);
    });
}

#include "kio_fuse_drop_test.moc"
