/*
 * Checks how keys typed in the file list view search for an entry. Each data row gives the marks
 * to start with, a script of timed keys and the state expected after the last key. The test plays
 * the script under a clock it sets by hand, so no case waits for real time, and then compares the
 * view with the list behind it.
 */
#include "app/controls/file_list_view.h"
#include "core/file_list.h"

#include <QSignalSpy>
#include <QTest>

#include <cstdint>

class TypeToFindTest : public QObject {
    Q_OBJECT

private slots:
    void sequence_data();
    void sequence();
};

void TypeToFindTest::sequence_data()
{
    QTest::addColumn<QList<int>>("startMarks");
    // key@milliseconds; BS is Backspace, ESC is Esc, CLOCK a new clock
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("searchText");
    QTest::addColumn<QList<int>>("marks");
    QTest::addColumn<int>("caret");
    // The expected number of userSelectionChanged signals, not of keys: a key that finds no entry
    // sends none.
    QTest::addColumn<int>("clicks");

    // Entries: 0 Banana.jpg, 1 apple.jpg, 2 berry.jpg, 3 Cherry.jpg, 4 blue.jpg
    const QList<int> none;
    QTest::newRow("first match ignores case") << none << QStringList{"b@0"} << "b" << QList<int>{0} << 0 << 1;
    QTest::newRow("upper case finds lower") << none << QStringList{"A@0"} << "A" << QList<int>{1} << 1 << 1;
    QTest::newRow("keys build one text") << none << QStringList{"b@0", "e@100"} << "be" << QList<int>{2} << 2 << 2;
    QTest::newRow("no match changes nothing")
        << none << QStringList{"b@0", "e@100", "x@200"} << "bex" << QList<int>{2} << 2 << 2;
    QTest::newRow("backspace searches again")
        << none << QStringList{"b@0", "e@100", "x@200", "BS@300"} << "be" << QList<int>{2} << 2 << 3;
    QTest::newRow("499 ms keeps the text") << none << QStringList{"b@0", "l@499"} << "bl" << QList<int>{4} << 4 << 2;
    // The text starts again as "l", which begins no entry, so the mark stays on Banana.jpg and no
    // second signal comes.
    QTest::newRow("500 ms starts anew") << none << QStringList{"b@0", "l@500"} << "l" << QList<int>{0} << 0 << 1;
    // Here u comes 400 ms after l but 800 ms after b; timed from the first key it would have begun
    // a new text.
    QTest::newRow("gap measured from the previous key")
        << none << QStringList{"b@0", "l@400", "u@800"} << "blu" << QList<int>{4} << 4 << 3;
    QTest::newRow("found entry becomes the only selected")
        << QList<int>{0, 2, 4} << QStringList{"c@0"} << "c" << QList<int>{3} << 3 << 1;
    QTest::newRow("empty text moves caret to top, marks stay")
        << QList<int>{2, 3} << QStringList{"c@0", "BS@100"} << "" << QList<int>{3} << 0 << 2;
    QTest::newRow("backspace on empty text") << QList<int>{4} << QStringList{"BS@0"} << "" << QList<int>{4} << 0 << 1;
    // Backspace comes 600 ms after e, so it meets an empty text and not "be": the caret goes to 0
    // while the mark stays on 2.
    QTest::newRow("backspace after the gap empties")
        << none << QStringList{"b@0", "e@100", "BS@700"} << "" << QList<int>{2} << 0 << 3;
    // Esc adds a character that no entry has and finds nothing; Backspace takes it off and "b" is
    // found a second time.
    QTest::newRow("Esc enters the search")
        << none << QStringList{"b@0", "ESC@100", "BS@200"} << "b" << QList<int>{0} << 0 << 2;
    // Times of two clocks cannot be compared: the first key on the new one
    // is not timed against the last key on the old one.
    QTest::newRow("a new clock does not time its first key")
        << none << QStringList{"b@0", "CLOCK@5000", "l@5000", "u@5400"} << "blu" << QList<int>{4} << 4 << 3;
}

void TypeToFindTest::sequence()
{
    QFETCH(QList<int>, startMarks);
    QFETCH(QStringList, keys);
    QFETCH(QString, searchText);
    QFETCH(QList<int>, marks);
    QFETCH(int, caret);
    QFETCH(int, clicks);

    quillmark::FileList list;
    list.addDropped({"/p/Banana.jpg", "/p/apple.jpg", "/p/berry.jpg", "/p/Cherry.jpg", "/p/blue.jpg"});
    for (const int row : startMarks)
        list.setSelected(row, true);
    FileListView view;
    view.setFileList(list);
    // The view's clock reads this variable by reference, so assigning to it moves the view's time.
    // The times in a script are offsets from its first value.
    std::int64_t now = 1000000;
    const std::int64_t start = now;
    view.setClock([&] { return now; });
    QSignalSpy clickSpy(&view, &FileListView::userSelectionChanged);

    for (const QString& step : keys) {
        const auto parts = step.split('@');
        now = start + parts[1].toInt();
        if (parts[0] == "CLOCK")
            view.setClock([&] { return now; });
        else if (parts[0] == "BS")
            QTest::keyClick(&view, Qt::Key_Backspace);
        else if (parts[0] == "ESC")
            QTest::keyClick(&view, Qt::Key_Escape);
        else
            QTest::keyClicks(&view, parts[0]);
    }

    QCOMPARE(view.searchText(), searchText);
    QList<int> shown;
    for (int i = 0; i < list.count(); ++i)
        if (list.isSelected(i))
            shown << i;
    QCOMPARE(shown, marks);
    QCOMPARE(list.caret(), caret);
    QCOMPARE(view.currentIndex().row(), caret);
    QCOMPARE(clickSpy.size(), clicks);
    QCOMPARE(view.selectionModel()->selectedIndexes().size(), marks.size());
}

QTEST_MAIN(TypeToFindTest)
#include "type_to_find_test.moc"
