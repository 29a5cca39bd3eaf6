// What a drop comes to before it reaches the list: file URLs of this machine
// as they are, other URLs through the desktop (here a fake of it), in the
// drop's order, and the report of what was left out.

#include "app/drop_intake.h"
#include "core/file_list.h"
#include "tests/app/fake_resolver.h"
#include "tests/support/byte_text.h"

#include <QtTest>

#include <map>
#include <string>
#include <vector>

using Strings = std::vector<std::string>;
using Known = std::map<std::string, std::string>;
Q_DECLARE_METATYPE(Strings)
Q_DECLARE_METATYPE(Known)

namespace {

const std::string kMount = "/run/user/1000/kio-fuse-AbCdEf";

}  // namespace

class DropIntakeTest : public QObject {
    Q_OBJECT

private slots:
    void takesWhatTheDesktopMakesLocal_data();
    void takesWhatTheDesktopMakesLocal();
    void asksTheDesktopOnceAndOnlyForOtherUrls();
    void longReportIsShortened();
};

void DropIntakeTest::takesWhatTheDesktopMakesLocal_data()
{
    QTest::addColumn<QByteArray>("uriList");
    QTest::addColumn<Known>("known");      // URL as asked -> path the desktop gives
    QTest::addColumn<Strings>("asked");    // what the desktop was asked, in order
    QTest::addColumn<Strings>("paths");    // what is listed, in order
    QTest::addColumn<QByteArray>("curDir");
    QTest::addColumn<QByteArray>("report");

    const std::string ftp = kMount + "/ftp/127.0.0.1:2121/";
    QTest::newRow("file URLs of this machine")
        << QByteArray("file:///p/b.jpg\r\nfile://localhost/p/a.jpg\r\nfile://camera-pc/q/c.jpg\r\n") << Known{}
        << Strings{} << Strings{"/p/b.jpg", "/p/a.jpg", "/q/c.jpg"} << QByteArray("/q/") << QByteArray();
    QTest::newRow("ftp photos as Dolphin writes them")
        << QByteArray("ftp://127.0.0.1:2121/IMG_0001.jpg\r\nftp://127.0.0.1:2121/IMG_0002.jpg\r\n")
        << Known{{"ftp://127.0.0.1:2121/IMG_0001.jpg", ftp + "IMG_0001.jpg"},
                 {"ftp://127.0.0.1:2121/IMG_0002.jpg", ftp + "IMG_0002.jpg"}}
        << Strings{"ftp://127.0.0.1:2121/IMG_0001.jpg", "ftp://127.0.0.1:2121/IMG_0002.jpg"}
        << Strings{ftp + "IMG_0001.jpg", ftp + "IMG_0002.jpg"} << bytes(ftp) << QByteArray();
    // The desktop decodes the escapes; the path is its answer, not ours.
    QTest::newRow("percent-encoded name")
        << QByteArray("ftp://127.0.0.1:2121/photo%20with%20space%20%C3%A9.jpg\r\n")
        << Known{{"ftp://127.0.0.1:2121/photo%20with%20space%20%C3%A9.jpg", ftp + "photo with space \xc3\xa9.jpg"}}
        << Strings{"ftp://127.0.0.1:2121/photo%20with%20space%20%C3%A9.jpg"}
        << Strings{ftp + "photo with space \xc3\xa9.jpg"} << bytes(ftp) << QByteArray();
    QTest::newRow("a path that is not UTF-8 stays bytes")
        << QByteArray("ftp://h/%E9t%E9.jpg\r\n") << Known{{"ftp://h/%E9t%E9.jpg", "/k/ftp/h/\xe9t\xe9.jpg"}}
        << Strings{"ftp://h/%E9t%E9.jpg"} << Strings{"/k/ftp/h/\xe9t\xe9.jpg"} << QByteArray("/k/ftp/h/")
        << QByteArray();
    QTest::newRow("raw bytes, hash and query go escaped")
        << QByteArray("ftp://h/\xe9t\xe9 #1?.jpg \r\n") << Known{{"ftp://h/%E9t%E9%20%231%3F.jpg%20", "/k/a"}}
        << Strings{"ftp://h/%E9t%E9%20%231%3F.jpg%20"} << Strings{"/k/a"} << QByteArray("/k/") << QByteArray();
    QTest::newRow("DEL goes escaped")
        << QByteArray("ftp://h/a\x7f~.jpg\r\n") << Known{{"ftp://h/a%7F~.jpg", "/k/a"}}
        << Strings{"ftp://h/a%7F~.jpg"} << Strings{"/k/a"} << QByteArray("/k/") << QByteArray();
    QTest::newRow("remote URL that fails")
        << QByteArray("ftp://127.0.0.1:2121/missing.jpg\r\n") << Known{}
        << Strings{"ftp://127.0.0.1:2121/missing.jpg"} << Strings{} << QByteArray()
        << QByteArray("Nothing in the drop could be listed:\nftp://127.0.0.1:2121/missing.jpg: the desktop "
                      "could not make it local (No such file or directory)");
    QTest::newRow("mixed drop keeps its order; the folder is the last path's")
        << QByteArray("sftp://alice@nas/trip/a.jpg\r\nfile:///p/b.jpg\r\nftp://h/gone.jpg\r\n"
                      "smb://nas/share/c.jpg\r\nfile://nas/p/d.jpg\r\n")
        << Known{{"sftp://alice@nas/trip/a.jpg", "/k/sftp/alice@nas/trip/a.jpg"},
                 {"smb://nas/share/c.jpg", "/k/smb/nas/share/c.jpg"}}
        << Strings{"sftp://alice@nas/trip/a.jpg", "ftp://h/gone.jpg", "smb://nas/share/c.jpg"}
        << Strings{"/k/sftp/alice@nas/trip/a.jpg", "/p/b.jpg", "/k/smb/nas/share/c.jpg"}
        << QByteArray("/k/smb/nas/share/")
        << QByteArray("2 of 5 dropped items could not be listed:\n"
                      "ftp://h/gone.jpg: the desktop could not make it local (No such file or directory)\n"
                      "file://nas/p/d.jpg: a remote host in a file:// URL");
    QTest::newRow("a local file last sets the folder")
        << QByteArray("ftp://h/a.jpg\r\nfile:///p/b.jpg\r\n") << Known{{"ftp://h/a.jpg", "/k/ftp/h/a.jpg"}}
        << Strings{"ftp://h/a.jpg"} << Strings{"/k/ftp/h/a.jpg", "/p/b.jpg"} << QByteArray("/p/") << QByteArray();
    QTest::newRow("a password is neither passed on nor shown")
        << QByteArray("ftp://alice:secret@127.0.0.1:2122/trip/IMG_B.jpg\r\nfile://bob:pw@nas/x.jpg\r\n") << Known{}
        << Strings{"ftp://alice@127.0.0.1:2122/trip/IMG_B.jpg"} << Strings{} << QByteArray()
        << QByteArray("Nothing in the drop could be listed:\nftp://alice@127.0.0.1:2122/trip/IMG_B.jpg: the "
                      "desktop could not make it local (No such file or directory)\n"
                      "file://bob@nas/x.jpg: a remote host in a file:// URL");
    QTest::newRow("nothing to take, for each reason")
        << QByteArray("https://example.org/a.jpg\r\nfile://nas/photos/a.jpg\r\nIMG_0001.jpg\r\n"
                      "file:///p/a%00b\r\nfile:relative\r\n")
        << Known{} << Strings{"https://example.org/a.jpg"} << Strings{} << QByteArray()
        << QByteArray("Nothing in the drop could be listed:\n"
                      "https://example.org/a.jpg: the desktop could not make it local (No such file or directory)\n"
                      "file://nas/photos/a.jpg: a remote host in a file:// URL\n"
                      "IMG_0001.jpg: not a local file\n"
                      "file:///p/a%00b: not a local file\n"
                      "file:relative: not a local file");
    QTest::newRow("an answer that is no absolute path is not taken")
        << QByteArray("ftp://h/a.jpg\r\nftp://h/b.jpg\r\n") << Known{{"ftp://h/a.jpg", "k/a.jpg"}, {"ftp://h/b.jpg", ""}}
        << Strings{"ftp://h/a.jpg", "ftp://h/b.jpg"} << Strings{} << QByteArray()
        << QByteArray("Nothing in the drop could be listed:\n"
                      "ftp://h/a.jpg: the desktop could not make it local (no local path)\n"
                      "ftp://h/b.jpg: the desktop could not make it local (no local path)");
}

void DropIntakeTest::takesWhatTheDesktopMakesLocal()
{
    QFETCH(QByteArray, uriList);
    QFETCH(Known, known);
    QFETCH(Strings, asked);
    QFETCH(Strings, paths);
    QFETCH(QByteArray, curDir);
    QFETCH(QByteArray, report);

    FakeResolver desktop(known);
    const DropIntake intake(desktop, "camera-pc");
    const auto outcome = intake.take(uriList.toStdString());
    QCOMPARE(joined(desktop.asked), joined(asked));
    QCOMPARE(joined(outcome.paths), joined(paths));
    QCOMPARE(bytes(outcome.report()), report);
    QCOMPARE(outcome.paths.size() + outcome.leftOut.size(), std::size_t(outcome.total));

    quillmark::FileList list;
    if (!outcome.paths.empty())
        list.addDropped(outcome.paths);
    QCOMPARE(bytes(list.curDir()), curDir);
}

// One round for the whole drop, so that a slow desktop costs one wait; none
// for a drop of local files.
void DropIntakeTest::asksTheDesktopOnceAndOnlyForOtherUrls()
{
    FakeResolver desktop;
    const DropIntake intake(desktop, "camera-pc");
    intake.take("file:///p/a\r\nfile://nas/b\r\n# c\r\n");
    QCOMPARE(desktop.calls, 0);
    intake.take("ftp://h/a\r\nfile:///p/b\r\nsftp://h/c\r\n");
    QCOMPARE(desktop.calls, 1);
    QCOMPARE(joined(desktop.asked), QByteArray("[ftp://h/a][sftp://h/c]"));
}

void DropIntakeTest::longReportIsShortened()
{
    FakeResolver desktop;
    const DropIntake intake(desktop, "camera-pc");
    std::string list = "file:///p/kept.jpg\r\n";
    for (int i = 0; i < 25; ++i)
        list += "file://nas/" + std::to_string(i) + "\r\n";
    const auto report = bytes(intake.take(list).report());
    const auto lines = report.split('\n');
    QCOMPARE(lines.size(), 22);
    QCOMPARE(lines.first(), QByteArray("25 of 26 dropped items could not be listed:"));
    QCOMPARE(lines[20], QByteArray("file://nas/19: a remote host in a file:// URL"));
    QCOMPARE(lines.last(), QByteArray("... and 5 more."));
}

QTEST_APPLESS_MAIN(DropIntakeTest)

#include "drop_intake_test.moc"
