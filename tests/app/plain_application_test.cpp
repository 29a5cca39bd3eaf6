// Without QuillmarkApplication, as under QTEST_MAIN or in a program that
// borrows the window, there is no notify() to raise a carried error again:
// carryErrors runs the handler once and lets its error travel as it is.

#include "app/window/quillmark_application.h"
#include "core/file_list.h"

#include <QTest>

#include <stdexcept>

class PlainApplicationTest : public QObject {
    Q_OBJECT

private slots:
    void handlerRunsOnce_data();
    void handlerRunsOnce();
    void errorTravelsAsItIs();
};

void PlainApplicationTest::handlerRunsOnce_data()
{
    QTest::addColumn<bool>("throws");
    QTest::newRow("returns") << false;
    QTest::newRow("throws") << true;
}

void PlainApplicationTest::handlerRunsOnce()
{
    QFETCH(bool, throws);
    QVERIFY(!qobject_cast<QuillmarkApplication*>(QCoreApplication::instance()));
    int runs = 0;
    try {
        QuillmarkApplication::carryErrors([&] {
            ++runs;
            if (throws)
                throw std::runtime_error("Erreur JPEG #53");
        });
    } catch (const std::runtime_error&) {
    }
    QCOMPARE(runs, 1);
}

void PlainApplicationTest::errorTravelsAsItIs()
{
    QVERIFY_THROWS_EXCEPTION(quillmark::ListIndexError,
                             QuillmarkApplication::carryErrors([] { throw quillmark::ListIndexError(7); }));
    QVERIFY_THROWS_EXCEPTION(int, QuillmarkApplication::carryErrors([] { throw 42; }));
}

QTEST_MAIN(PlainApplicationTest)

#include "plain_application_test.moc"
