// What the window makes of kio-fuse's answers over a real session bus: a
// stand-in that owns kio-fuse's name on a bus of the test's own answers
// with paths, with kio-fuse's error, late, or never.

#include "app/kio_fuse/kio_fuse_resolver.h"
#include "tests/app/kio_fuse_stand_in.h"
#include "tests/support/byte_text.h"
#include "tests/support/poll_until.h"
#include "tests/support/spawned_process.h"

#include <QDBusConnection>
#include <QtTest>

#include <algorithm>
#include <string>
#include <vector>

using Strings = std::vector<std::string>;
Q_DECLARE_METATYPE(Strings)

namespace {

// The stand-in writes "asked URL" for each call that reaches it.
void readReached(SpawnedProcess& standIn, Strings* reached)
{
    std::string line;
    while (standIn.readLine(&line))
        reached->push_back(QByteArray::fromStdString(line).trimmed().mid(6).toStdString());
}

}  // namespace

class KioFuseResolverTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void answersInTheOrderAsked_data();
    void answersInTheOrderAsked();

private:
    KioFuseStandIn kioFuse_;
};

void KioFuseResolverTest::initTestCase()
{
    QString error;
    QVERIFY2(kioFuse_.start(&error), qPrintable(error));
    qputenv("DBUS_SESSION_BUS_ADDRESS", kioFuse_.busAddress().toLocal8Bit());
    QVERIFY(QDBusConnection::sessionBus().isConnected());
}

void KioFuseResolverTest::cleanupTestCase()
{
    kioFuse_.stop();
}

void KioFuseResolverTest::answersInTheOrderAsked_data()
{
    QTest::addColumn<Strings>("urls");
    QTest::addColumn<Strings>("paths");
    QTest::addColumn<Strings>("failures");
    QTest::addColumn<int>("asked");  // how many calls reached the service

    QTest::newRow("decoded paths, as UTF-8 bytes")
        << Strings{"ftp://127.0.0.1:2121/photo%20with%20space%20%C3%A9.jpg", "sftp://alice@nas/a.jpg"}
        << Strings{"/fake-kio-fuse/127.0.0.1:2121/photo with space \xc3\xa9.jpg", "/fake-kio-fuse/alice@nas/a.jpg"}
        << Strings{"", ""} << 2;
    QTest::newRow("kio-fuse's reason, without the URL again")
        << Strings{"ftp://127.0.0.1:2121/missing.jpg", "ftp://127.0.0.1:2121/b.jpg"}
        << Strings{"", "/fake-kio-fuse/127.0.0.1:2121/b.jpg"} << Strings{"No such file or directory", ""} << 2;
    QTest::newRow("a late answer keeps its place")
        << Strings{"ftp://h/slow.jpg", "ftp://h/b.jpg", "ftp://h/c.jpg"}
        << Strings{"/fake-kio-fuse/h/slow.jpg", "/fake-kio-fuse/h/b.jpg", "/fake-kio-fuse/h/c.jpg"}
        << Strings{"", "", ""} << 3;
    QTest::newRow("no answer")
        << Strings{"ftp://h/hang1.jpg", "ftp://h/b.jpg", "ftp://h/hang2.jpg"}
        << Strings{"", "/fake-kio-fuse/h/b.jpg", ""}
        << Strings{"kio-fuse gave no answer in 1 s", "", "kio-fuse gave no answer in 1 s"} << 3;
    // The bus's own words for a call that timed out are no answer either.
    QTest::newRow("the bus's Timeout")
        << Strings{"ftp://h/timeout.jpg", "ftp://h/b.jpg"} << Strings{"", "/fake-kio-fuse/h/b.jpg"}
        << Strings{"kio-fuse gave no answer in 1 s", ""} << 2;
    QTest::newRow("the bus's TimedOut")
        << Strings{"ftp://h/timedout.jpg", "ftp://h/b.jpg"} << Strings{"", "/fake-kio-fuse/h/b.jpg"}
        << Strings{"kio-fuse gave no answer in 1 s", ""} << 2;
    QTest::newRow("an empty path")
        << Strings{"ftp://h/nopath.jpg", "ftp://h/b.jpg"} << Strings{"", "/fake-kio-fuse/h/b.jpg"}
        << Strings{"kio-fuse gave no path", ""} << 2;

    // A hung service costs one timeout: what was not yet asked is not.
    Strings urls{"ftp://h/hang.jpg"};
    Strings paths{""};
    Strings failures{"kio-fuse gave no answer in 1 s"};
    const std::size_t out = KioFuseResolver::callsAtOnce;
    for (std::size_t k = 1; k < out + 4; ++k) {
        urls.push_back("ftp://h/" + std::to_string(k) + ".jpg");
        paths.push_back(k < out ? "/fake-kio-fuse/h/" + std::to_string(k) + ".jpg" : "");
        failures.push_back(k < out ? "" : "kio-fuse gave no answer in 1 s");
    }
    QTest::newRow("nothing more asked after no answer") << urls << paths << failures << int(out);
    // A file that kio-fuse cannot mount says nothing of the service: the
    // rest are asked all the same.
    Strings afterMissing{"ftp://h/missing.jpg"};
    Strings afterMissingPaths{""};
    Strings afterMissingFailures{"No such file or directory"};
    for (std::size_t k = 1; k < out + 4; ++k) {
        afterMissing.push_back("ftp://h/" + std::to_string(k) + ".jpg");
        afterMissingPaths.push_back("/fake-kio-fuse/h/" + std::to_string(k) + ".jpg");
        afterMissingFailures.push_back("");
    }
    QTest::newRow("one file kio-fuse cannot mount among more than go out at once")
        << afterMissing << afterMissingPaths << afterMissingFailures << int(afterMissing.size());
    // More than go out at once, all answered.
    Strings many;
    Strings manyPaths;
    for (std::size_t k = 0; k < 3 * out; ++k) {
        many.push_back("ftp://h/" + std::string(k % 5 == 0 ? "slow" : "") + std::to_string(k) + ".jpg");
        manyPaths.push_back("/fake-kio-fuse/h/" + std::string(k % 5 == 0 ? "slow" : "") + std::to_string(k) + ".jpg");
    }
    QTest::newRow("more than go out at once") << many << manyPaths << Strings(many.size(), "") << int(many.size());
}

void KioFuseResolverTest::answersInTheOrderAsked()
{
    QFETCH(Strings, urls);
    QFETCH(Strings, paths);
    QFETCH(Strings, failures);
    QFETCH(int, asked);

    // What an earlier row that failed left unread is not this row's.
    QTest::qWait(50);
    kioFuse_.process().discardOutput();
    KioFuseResolver resolver(1000);
    const auto answers = resolver.makeLocal(urls);
    QCOMPARE(answers.size(), urls.size());
    Strings gotPaths;
    Strings gotFailures;
    for (const auto& answer : answers) {
        gotPaths.push_back(answer.path);
        gotFailures.push_back(answer.failure);
    }
    QCOMPARE(joined(gotPaths), joined(paths));
    QCOMPARE(joined(gotFailures), joined(failures));

    // The service's own record of what reached it.
    Strings reached;
    QVERIFY(pollUntil(
        [&] {
            readReached(kioFuse_.process(), &reached);
            return reached.size() >= std::size_t(asked);
        },
        5000));
    QTest::qWait(100);
    readReached(kioFuse_.process(), &reached);
    QCOMPARE(int(reached.size()), asked);
    for (const auto& url : reached)
        QVERIFY2(std::find(urls.begin(), urls.end(), url) != urls.end(), url.c_str());
}

QTEST_GUILESS_MAIN(KioFuseResolverTest)

#include "kio_fuse_resolver_test.moc"
