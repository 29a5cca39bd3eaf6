// The core's renames in a folder that gvfs has mounted from an FTP server
// on this machine, reached through gvfsd-fuse's path as a file manager
// hands it over. The served folder on disk tells what really happened.

#include "core/file_list.h"
#include "core/file_system.h"
#include "core/rename_report.h"
#include "core/sequence_rename.h"
#include "core/uri_list.h"
#include "tests/desktop/harness/gvfs_ftp_folder.h"
#include "tests/support/folder_files.h"
#include "tests/support/fuse_user_run.h"
#include "tests/support/private_dbus_session.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// As a system whose kernel or FUSE library refuses RENAME_NOREPLACE would
// be: the rename falls back to a hard link, which gvfs cannot make, and
// then to an exclusive create's check.
class NoFlagFileSystem : public quillmark::PosixFileSystem {
protected:
    int renameNoReplace(const char*, const char*) override { return EINVAL; }
};

}  // namespace

Q_DECLARE_METATYPE(Files)
Q_DECLARE_METATYPE(Names)

class GvfsFtpRenameTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void renameOnTheMount_data();
    void renameOnTheMount();
    void renameWithoutTheFlagOnTheMount_data();
    void renameWithoutTheFlagOnTheMount();
    void renameAllOnTheMount_data();
    void renameAllOnTheMount();

private:
    QProcessEnvironment scratchEnvironment() const;
    // The case's own folder, on disk and through the mount.
    std::string served() const;
    std::string mounted() const;
    void checkServedFiles(const Files& expected);

    std::unique_ptr<QTemporaryDir> scratch_;
    int caseNumber_ = 0;
    PrivateDbusSession session_;
    GvfsFtpFolder folder_;
};

QProcessEnvironment GvfsFtpRenameTest::scratchEnvironment() const
{
    return PrivateDbusSession::scratchEnvironment(scratch_->path());
}

void GvfsFtpRenameTest::initTestCase()
{
    scratch_ = std::make_unique<QTemporaryDir>();
    QVERIFY(scratch_->isValid());
    QVERIFY(QDir(scratch_->path()).mkpath(QStringLiteral("served")));
    QString error;
    QVERIFY2(session_.start(scratchEnvironment(), &error), qPrintable(error));
    QVERIFY2(folder_.start(scratch_->filePath(QStringLiteral("served")), session_.environment(), &error),
             qPrintable(error));
    QCOMPARE(folder_.fusePath(), scratch_->filePath(QStringLiteral("runtime")) +
                                     QStringLiteral("/gvfs/ftp:host=localhost,port=%1").arg(folder_.port()));
}

void GvfsFtpRenameTest::cleanupTestCase()
{
    folder_.stop();
    session_.stop();
    scratch_.reset();
}

// A folder that the mount has never shown, so that what gvfs remembers of
// one case's files cannot change the next case.
void GvfsFtpRenameTest::init()
{
    ++caseNumber_;
    QVERIFY(std::filesystem::create_directory(served()));
}

std::string GvfsFtpRenameTest::served() const
{
    return QFile::encodeName(scratch_->filePath(QStringLiteral("served"))).toStdString() + "/" +
           std::to_string(caseNumber_) + "/";
}

std::string GvfsFtpRenameTest::mounted() const
{
    return QFile::encodeName(folder_.fusePath()).toStdString() + "/" + std::to_string(caseNumber_) + "/";
}

void GvfsFtpRenameTest::checkServedFiles(const Files& expected)
{
    const Files actual = filesIn(served());
    QVERIFY2(actual == expected,
             "served folder holds " + QByteArray::fromStdString(describe(actual)) + "instead of " +
                 QByteArray::fromStdString(describe(expected)));
}

void GvfsFtpRenameTest::renameOnTheMount_data()
{
    QTest::addColumn<Files>("before");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    // Written into the served folder behind the mount's back, after the
    // mount has looked for the new name and listed the folder: another
    // device that puts a photo on the NAS.
    QTest::addColumn<Files>("appearing");
    QTest::addColumn<int>("error");  // errno, 0 for none
    QTest::addColumn<Files>("after");

    const Files ab{{"a.jpg", "A"}, {"b.jpg", "B"}};
    QTest::newRow("toAFreeName") << Files{{"a.jpg", "A"}} << QByteArray("a.jpg") << QByteArray("1.jpg")
                                 << Files{} << 0 << Files{{"1.jpg", "A"}};
    QTest::newRow("ontoAnExistingFile") << ab << QByteArray("a.jpg") << QByteArray("b.jpg") << Files{}
                                        << EEXIST << ab;
    QTest::newRow("ontoAFileTheMountHasNotSeen")
        << Files{{"a.jpg", "A"}} << QByteArray("a.jpg") << QByteArray("1.jpg")
        << Files{{"1.jpg", "THEIRS"}} << EEXIST << Files{{"a.jpg", "A"}, {"1.jpg", "THEIRS"}};
    QTest::newRow("ontoAnExistingFolder")
        << Files{{"a.jpg", "A"}, {"album/", ""}} << QByteArray("a.jpg") << QByteArray("album") << Files{}
        << EEXIST << Files{{"a.jpg", "A"}, {"album/", ""}};
    QTest::newRow("namesWithSpacesAndSigns")
        << Files{{"a b & c #1 %.jpg", "A"}} << QByteArray("a b & c #1 %.jpg") << QByteArray("trip 1,=.jpg")
        << Files{} << 0 << Files{{"trip 1,=.jpg", "A"}};
    QTest::newRow("aFolder") << Files{{"album/", ""}} << QByteArray("album") << QByteArray("1") << Files{}
                             << 0 << Files{{"1/", ""}};
    QTest::newRow("toTheSameName") << Files{{"a.jpg", "A"}} << QByteArray("a.jpg") << QByteArray("a.jpg")
                                   << Files{} << 0 << Files{{"a.jpg", "A"}};
    QTest::newRow("fromAMissingFile") << Files{{"b.jpg", "B"}} << QByteArray("a.jpg") << QByteArray("1.jpg")
                                      << Files{} << ENOENT << Files{{"b.jpg", "B"}};
}

void GvfsFtpRenameTest::renameOnTheMount()
{
    QFETCH(Files, before);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(Files, appearing);
    QFETCH(int, error);
    QFETCH(Files, after);

    writeFiles(served(), before);
    if (!appearing.empty()) {
        struct stat st {};
        QCOMPARE(::stat((mounted() + to.toStdString()).c_str(), &st), -1);
        QDir(QString::fromStdString(mounted())).entryList();
        writeFiles(served(), appearing);
    }
    quillmark::PosixFileSystem fs;
    const std::error_code result = fs.rename(mounted() + from.toStdString(), mounted() + to.toStdString());
    QCOMPARE(result.value(), error);
    if (error != 0)
        QCOMPARE(result.category(), std::generic_category());
    checkServedFiles(after);
}

void GvfsFtpRenameTest::renameWithoutTheFlagOnTheMount_data()
{
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<int>("error");
    QTest::addColumn<Files>("after");

    QTest::newRow("toAFreeName") << QByteArray("1.jpg") << 0 << Files{{"1.jpg", "A"}, {"b.jpg", "B"}};
    QTest::newRow("ontoAnExistingFile") << QByteArray("b.jpg") << EEXIST
                                        << Files{{"a.jpg", "A"}, {"b.jpg", "B"}};
}

// gvfs makes no links either, so the rename takes the last step, an
// exclusive create's check; none replaces a file.
void GvfsFtpRenameTest::renameWithoutTheFlagOnTheMount()
{
    QFETCH(QByteArray, to);
    QFETCH(int, error);
    QFETCH(Files, after);

    writeFiles(served(), {{"a.jpg", "A"}, {"b.jpg", "B"}});
    NoFlagFileSystem fs;
    QCOMPARE(fs.rename(mounted() + "a.jpg", mounted() + to.toStdString()).value(), error);
    checkServedFiles(after);
}

void GvfsFtpRenameTest::renameAllOnTheMount_data()
{
    QTest::addColumn<Files>("before");
    QTest::addColumn<Names>("dropped");  // in list order
    QTest::addColumn<QByteArray>("prefix");
    QTest::addColumn<QByteArray>("suffix");
    QTest::addColumn<Names>("entries");  // the list's names after the run
    QTest::addColumn<QByteArray>("report");  // empty when nothing failed
    QTest::addColumn<Files>("after");

    const QByteArray exists =
        QByteArray::fromStdString(std::make_error_code(std::errc::file_exists).message());
    QTest::newRow("bothNamesFree")
        << Files{{"a.jpg", "A"}, {"b.jpg", "B"}} << Names{"b.jpg", "a.jpg"} << QByteArray("trip-")
        << QByteArray(".jpg") << Names{"trip-1.jpg", "trip-2.jpg"} << QByteArray()
        << Files{{"trip-1.jpg", "B"}, {"trip-2.jpg", "A"}};
    QTest::newRow("secondNameTaken")
        << Files{{"a.jpg", "A"}, {"b.jpg", "B"}, {"trip-2.jpg", "OLD"}} << Names{"b.jpg", "a.jpg"}
        << QByteArray("trip-") << QByteArray(".jpg") << Names{"trip-1.jpg", "a.jpg"}
        << "1 of 2 files could not be renamed:\na.jpg -> trip-2.jpg: " + exists
        << Files{{"trip-1.jpg", "B"}, {"a.jpg", "A"}, {"trip-2.jpg", "OLD"}};
    // The first new name is the second file's old one, which the run only
    // frees later: the first file stays, the second is renamed.
    QTest::newRow("firstNameHeldByTheSecondFile")
        << Files{{"a.jpg", "A"}, {"1.jpg", "B"}} << Names{"a.jpg", "1.jpg"} << QByteArray()
        << QByteArray(".jpg") << Names{"a.jpg", "2.jpg"}
        << "1 of 2 files could not be renamed:\na.jpg -> 1.jpg: " + exists
        << Files{{"a.jpg", "A"}, {"2.jpg", "B"}};
}

void GvfsFtpRenameTest::renameAllOnTheMount()
{
    QFETCH(Files, before);
    QFETCH(Names, dropped);
    QFETCH(QByteArray, prefix);
    QFETCH(QByteArray, suffix);
    QFETCH(Names, entries);
    QFETCH(QByteArray, report);
    QFETCH(Files, after);

    writeFiles(served(), before);
    // As Thunar and Nautilus hand the files over while gvfsd-fuse runs:
    // file URLs of the fuse path, its ':', ',' and '=' left as they are.
    std::string uriList;
    for (const auto& name : dropped)
        uriList += "file://" + mounted() + name + "\r\n";
    quillmark::FileList list;
    list.addDropped(quillmark::parseUriList(uriList));
    QCOMPARE(list.count(), int(dropped.size()));
    QCOMPARE(list.curDir(), mounted());

    quillmark::PosixFileSystem fs;
    const auto failures = quillmark::renameAll(list, prefix.toStdString(), suffix.toStdString(), fs);
    Names listed;
    for (int i = 0; i < list.count(); ++i)
        listed.push_back(list.entry(i));
    QCOMPARE(listed, entries);
    for (const auto& failure : failures)
        QCOMPARE(failure.error, std::make_error_code(std::errc::file_exists));
    const std::string text = failures.empty() ? std::string()
                                              : quillmark::renameFailureReport(failures, list.count(),
                                                                               list.curDir());
    QCOMPARE(QByteArray::fromStdString(text), report);
    checkServedFiles(after);
}

// The file managers that hand such paths over run as an ordinary user, and
// so does the mount.
int main(int argc, char** argv)
{
    FuseUserRun run;
    return run.run([&] {
        QCoreApplication app(argc, argv);
        GvfsFtpRenameTest test;
        return QTest::qExec(&test, argc, argv);
    });
}

#include "gvfs_ftp_rename_test.moc"
