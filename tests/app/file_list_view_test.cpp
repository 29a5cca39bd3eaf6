/*
 * Drives a FileListView with synthesised mouse, key and focus events, then checks the marks and
 * caret of the FileList behind it, the view's own selection, the count of userSelectionChanged
 * signals and, in two tests, the pixels on the screen. ViewFixture joins a list, its view and a
 * signal spy, and act() turns short texts such as "ctrl 3" into events. The user's path runs from
 * event to view to marks; the program's path runs the other way, through changeList,
 * changeEntries, or marks set on the list and then refreshFromMarks. Tests that compare pixels
 * wait first until the window is exposed.
 */
#include "app/controls/file_list_model.h"
#include "app/controls/file_list_view.h"
#include "core/file_list.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QAbstractItemModelTester>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The order of the members matters: they are destroyed from last to first, so the spy goes before
// the view it listens to, and the view before the list it shows.
struct ViewFixture {
    quillmark::FileList list;
    FileListView view;
    // A pointer, because the spy is made only once the first entries are in: whatever the filling
    // may emit is not counted as a click.
    std::unique_ptr<QSignalSpy> clicks;

    explicit ViewFixture(int entries = 10)
    {
        view.setFileList(list);
        // A fixed size, so that the 10 entries of the default all fit without scrolling, while the
        // tests with 200 entries have rows out of sight.
        view.resize(241, 521);
        std::vector<std::string> paths;
        for (int i = 0; i < entries; ++i)
            paths.push_back("/photos/e" + std::to_string(i) + ".jpg");
        view.changeList([&] { list.addDropped(paths); });
        clicks = std::make_unique<QSignalSpy>(&view, &FileListView::userSelectionChanged);
        view.show();
    }

    // In the viewport's coordinates, which is where the mouse events are sent. The row has to be
    // scrolled into view, or the point lies outside the viewport.
    QPoint centreOf(int row) const
    {
        return view.visualRect(view.model()->index(row, 0)).center();
    }

    // Splits the action at its spaces: "drag 2 5" gives the verb "drag" and the rows 2 and 5. A
    // verb that has no branch here does nothing and reports nothing, so a new kind of action needs
    // its own branch. For the keys, a word other than "Down" means Up.
    void act(const QString& action)
    {
        const QStringList words = action.split(' ');
        const QString& verb = words[0];
        if (verb == "click" || verb == "ctrl" || verb == "shift") {
            const Qt::KeyboardModifiers modifiers = verb == "ctrl"    ? Qt::ControlModifier
                                                    : verb == "shift" ? Qt::ShiftModifier
                                                                      : Qt::NoModifier;
            // Item views get their mouse events at the viewport, not at the view itself; keys and
            // focus go to the view.
            QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, centreOf(words[1].toInt()));
        } else if (verb == "key" || verb == "shiftkey") {
            const Qt::Key key = words[1] == "Down" ? Qt::Key_Down : Qt::Key_Up;
            QTest::keyClick(&view, key, verb == "shiftkey" ? Qt::ShiftModifier : Qt::NoModifier);
        } else if (verb == "ctrlA") {
            QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        } else if (verb == "drag") {
            dragAcross(words[1].toInt(), words[2].toInt());
        } else if (verb == "dclickdrag") {
            // A whole click first, then a second press sent as a double-click and held while the
            // pointer moves. The user has then acted twice, so "dclickdrag 4 1" expects two
            // signals: one for the click on 4, one for the drag to 1.
            QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(words[1].toInt()));
            dragAcross(words[1].toInt(), words[2].toInt(), QEvent::MouseButtonDblClick);
        } else if (verb == "move") {
            // Without mouse tracking Qt keeps such moves from the list.
            view.viewport()->setMouseTracking(true);
            moveTo(centreOf(words[1].toInt()), Qt::NoButton);
        } else if (verb == "focus") {
            // As a Tab into the list: Qt gives it a caret of its own.
            QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
            // Delivered directly, so the result does not depend on whether the window system gives
            // the window the focus.
            QApplication::sendEvent(&view, &focusIn);
        }
    }

    void moveTo(QPoint at, Qt::MouseButtons held)
    {
        // A move is caused by no button, hence NoButton first; the buttons that are down go in the
        // next argument. That one alone tells a drag from a mere passing of the mouse.
        QMouseEvent move(QEvent::MouseMove, at, view.viewport()->mapToGlobal(at), Qt::NoButton, held,
                         Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
    }

    // Press on one row, move over each row to the other with the button
    // held, release there.
    void dragAcross(int from, int to, QEvent::Type press = QEvent::MouseButtonPress)
    {
        const QPoint start = centreOf(from);
        // The press names the left button twice: as the one that changed and as one now down. The
        // release below has it as changed but no longer down, since the second value is the state
        // after the event.
        QMouseEvent down(press, start, view.viewport()->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &down);
        // The loop ends one step past the last row, so both ends get a move: from 6 to 3 the step
        // is -1 and the rows are 6, 5, 4, 3, ending at 2. With equal ends the step is 1 and there
        // is one move.
        const int step = to >= from ? 1 : -1;
        for (int row = from; row != to + step; row += step)
            moveTo(centreOf(row) + QPoint(0, step), Qt::LeftButton);
        const QPoint end = centreOf(to);
        QMouseEvent up(QEvent::MouseButtonRelease, end, view.viewport()->mapToGlobal(end), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &up);
    }

    // The list's rows as the screen holds them, and as a paint of them all
    // would draw them now.
    QImage rowsOnScreen() const
    {
        // The viewport sits inside the view's frame, so its offset in the view is needed to cut
        // the same area from the window that grab() paints.
        const QWidget* rows = view.viewport();
        const QPoint at = rows->mapTo(&view, QPoint(0, 0));
        // Reads the pixels already on the screen and causes no paint, so a row that was not
        // repainted shows up with its old look. Both images are converted to one format, so that a
        // comparison is about pixels alone.
        return view.screen()
            ->grabWindow(view.winId(), at.x(), at.y(), rows->width(), rows->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    QImage rowsPaintedAfresh() const
    {
        // grab() paints into a pixmap and not onto the screen, so taking this image cannot mend
        // the stale rows it is compared with.
        return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // The rows marked in the list itself, in ascending order; shownSelection() gives what the view
    // holds, and the two must agree.
    QList<int> marks() const
    {
        QList<int> rows;
        for (int i = 0; i < list.count(); ++i)
            if (list.isSelected(i))
                rows << i;
        return rows;
    }

    QList<int> shownSelection() const
    {
        QList<int> rows;
        for (const QModelIndex& index : view.selectionModel()->selectedIndexes())
            rows << index.row();
        // The selection model promises no order for its indexes, and the tests compare whole
        // lists.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

}  // namespace

class FileListViewTest : public QObject {
    Q_OBJECT

private slots:
    void userSelectionSetsMarksAndCaret_data();
    void userSelectionSetsMarksAndCaret();
    void programChangesShowWithoutClick();
    void clickRepaintsEveryRowItUnmarks_data();
    void clickRepaintsEveryRowItUnmarks();
    void entriesChangedInPlaceShowOnTheScreen();
    void userChangeAfterProgramChangeKeepsOtherMarks();
    void listOperationRefreshesFromMarks();
    void manyEntriesArriveInOneReset();
    void nonUtf8NameIsShown();
    void caretMovedByKeysIsScrolledIntoView();
    void modelKeepsItsContractThroughListChanges();
};

void FileListViewTest::userSelectionSetsMarksAndCaret_data()
{
    // Marks must be given in ascending order, as marks() returns them. The last column counts
    // userSelectionChanged signals, not mouse clicks.
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QList<int>>("marks");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("clicks");

    QTest::newRow("click") << QStringList{"click 1"} << QList<int>{1} << 1 << 1;
    // The second click changes no mark and is still told to the program.
    QTest::newRow("same entry twice") << QStringList{"click 1", "click 1"} << QList<int>{1} << 1 << 2;
    QTest::newRow("click moves") << QStringList{"click 1", "click 4"} << QList<int>{4} << 4 << 2;
    QTest::newRow("ctrl adds") << QStringList{"click 1", "ctrl 3"} << QList<int>{1, 3} << 3 << 2;
    // The marks go from 1 to 1 and 3, then to 3 alone. The caret still follows the last click, so
    // it may rest on a row that is not marked.
    QTest::newRow("ctrl removes") << QStringList{"click 1", "ctrl 3", "ctrl 1"} << QList<int>{3} << 1 << 3;
    QTest::newRow("shift range") << QStringList{"click 2", "shift 5"} << QList<int>{2, 3, 4, 5} << 5 << 2;
    QTest::newRow("click inside a range") << QStringList{"click 2", "shift 5", "click 3"} << QList<int>{3}
                                          << 3 << 3;
    QTest::newRow("arrow") << QStringList{"click 1", "key Down"} << QList<int>{2} << 2 << 2;
    // The range grows from the clicked row: 1 to 2, then 1 to 3. Each key press is told by itself,
    // which makes three signals with the click.
    QTest::newRow("shift arrows") << QStringList{"click 1", "shiftkey Down", "shiftkey Down"}
                                  << QList<int>{1, 2, 3} << 3 << 3;
    QTest::newRow("arrow at the top changes nothing") << QStringList{"click 0", "key Up"} << QList<int>{0}
                                                      << 0 << 1;
    // Select all leaves the caret where the click put it. The ten rows are the fixture's default
    // entries.
    QTest::newRow("select all") << QStringList{"click 0", "ctrlA"}
                                << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9} << 0 << 2;
    // One drag is one action, told once, when the button comes up.
    QTest::newRow("drag down") << QStringList{"drag 2 5"} << QList<int>{2, 3, 4, 5} << 5 << 1;
    QTest::newRow("drag up after a click") << QStringList{"click 7", "drag 6 3"} << QList<int>{3, 4, 5, 6}
                                           << 3 << 2;
    QTest::newRow("double click, then drag") << QStringList{"dclickdrag 4 1"} << QList<int>{1, 2, 3, 4} << 1
                                             << 2;
    QTest::newRow("moves without the button") << QStringList{"click 1", "move 4", "move 6"} << QList<int>{1}
                                              << 1 << 1;
    // The caret Qt gives on the focus is not the user's doing, nor is a
    // move of the mouse after it.
    QTest::newRow("move after the focus") << QStringList{"focus", "move 3"} << QList<int>{} << 0 << 0;
    // Nor is it the next key's doing, when that key changes nothing.
    QTest::newRow("key that changes nothing after the focus") << QStringList{"focus", "key Up"} << QList<int>{}
                                                              << 0 << 0;
}

void FileListViewTest::userSelectionSetsMarksAndCaret()
{
    QFETCH(QStringList, actions);
    QFETCH(QList<int>, marks);
    QFETCH(int, caret);
    QFETCH(int, clicks);
    ViewFixture fixture;
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.view));
    for (const QString& action : actions)
        fixture.act(action);
    // Marks and shown selection are checked against the same rows, so neither may change without
    // the other.
    QCOMPARE(fixture.marks(), marks);
    QCOMPARE(fixture.list.caret(), caret);
    QCOMPARE(fixture.clicks->size(), clicks);
    QCOMPARE(fixture.shownSelection(), marks);
}

void FileListViewTest::programChangesShowWithoutClick()
{
    ViewFixture fixture;
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.view));
    // Single rows around a run of three, so that both kinds of range have to reach the selection.
    for (const int row : {1, 4, 5, 6, 9})
        fixture.list.setSelected(row, true);
    fixture.list.setCaret(5);
    fixture.view.refreshFromMarks();
    QCOMPARE(fixture.shownSelection(), QList<int>({1, 4, 5, 6, 9}));
    QCOMPARE(fixture.view.currentIndex().row(), 5);
    QCOMPARE(fixture.clicks->size(), 0);

    fixture.list.setSelected(4, false);
    // A caret of -1 means none, and the view then has no valid current index.
    fixture.list.setCaret(-1);
    fixture.view.refreshFromMarks();
    QCOMPARE(fixture.shownSelection(), QList<int>({1, 5, 6, 9}));
    QVERIFY(!fixture.view.currentIndex().isValid());
    QCOMPARE(fixture.clicks->size(), 0);
    // The refresh runs one way only: it must not write the view's selection back into the marks.
    QCOMPARE(fixture.marks(), QList<int>({1, 5, 6, 9}));
}

void FileListViewTest::clickRepaintsEveryRowItUnmarks_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("markEvery");

    // The list shows about 40 rows.
    QTest::newRow("3 marked ranges") << 10 << 3;
    // Marking every second row of 200 gives the rows 0, 2, 4 up to 198: 100 ranges of one row
    // each, none touching another.
    QTest::newRow("100 marked ranges, more than rows on the screen") << 200 << 2;
}

// What the screen shows after a click that unmarks many rows is what a
// fresh paint of the list shows: no row is left drawn as marked.
void FileListViewTest::clickRepaintsEveryRowItUnmarks()
{
    QFETCH(int, entries);
    QFETCH(int, markEvery);
    ViewFixture fixture(entries);
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.view));
    for (int row = 0; row < entries; row += markEvery)
        fixture.list.setSelected(row, true);
    fixture.view.refreshFromMarks();
    // The marked rows must have reached the screen before the click, or the last comparison would
    // prove nothing about unmarking. It is retried because painting happens later, in the event
    // loop.
    QTRY_COMPARE(fixture.rowsOnScreen(), fixture.rowsPaintedAfresh());

    // Row 1 is unmarked in both data rows, so the click has to unmark every marked row and mark a
    // new one.
    fixture.act("click 1");
    QCOMPARE(fixture.marks(), QList<int>{1});
    QTRY_COMPARE(fixture.rowsOnScreen(), fixture.rowsPaintedAfresh());
}

// Renamed rows show their new names, in a list scrolled away from its top
// that stays where it is.
void FileListViewTest::entriesChangedInPlaceShowOnTheScreen()
{
    ViewFixture fixture(200);
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.view));
    // Row 120 lies far below the visible rows, so the refresh has to scroll to it. The check that
    // the bar has left 0 keeps the test from passing on an unscrolled list.
    fixture.list.setCaret(120);
    fixture.view.refreshFromMarks();
    const int scrolled = fixture.view.verticalScrollBar()->value();
    QVERIFY(scrolled > 0);
    QTRY_COMPARE(fixture.rowsOnScreen(), fixture.rowsPaintedAfresh());
    const QImage before = fixture.rowsOnScreen();

    fixture.view.changeEntries([&] {
        for (int i = 0; i < 200; ++i)
            fixture.list.setEntry(i, "renamed" + std::to_string(i) + ".jpg");
    });
    QCOMPARE(fixture.view.verticalScrollBar()->value(), scrolled);
    QTRY_COMPARE(fixture.rowsOnScreen(), fixture.rowsPaintedAfresh());
    // Screen and fresh paint could also agree on the old names; the difference from the earlier
    // image shows that the new ones are there.
    QVERIFY(fixture.rowsOnScreen() != before);
}

void FileListViewTest::userChangeAfterProgramChangeKeepsOtherMarks()
{
    ViewFixture fixture;
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.view));
    for (const int row : {1, 4, 5})
        fixture.list.setSelected(row, true);
    fixture.list.setCaret(5);
    fixture.view.refreshFromMarks();
    // Takes 4 out of the marks 1, 4, 5. That 1 and 5 survive shows that the view started from the
    // refreshed marks and not from an older selection of its own.
    fixture.act("ctrl 4");
    QCOMPARE(fixture.marks(), QList<int>({1, 5}));
    QCOMPARE(fixture.list.caret(), 4);
    QCOMPARE(fixture.clicks->size(), 1);
}

void FileListViewTest::listOperationRefreshesFromMarks()
{
    ViewFixture fixture(5);
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.view));
    fixture.act("click 1");
    fixture.act("ctrl 2");
    // Rows 1 and 2 move up by one and their marks go with them, so e1.jpg and e2.jpg are now
    // selected at 0 and 1. Removing them leaves 3 of the 5 rows.
    fixture.view.changeList([&] { fixture.list.upSelected(); });
    QCOMPARE(fixture.view.model()->index(0, 0).data().toString(), QString("e1.jpg"));
    QCOMPARE(fixture.view.model()->index(1, 0).data().toString(), QString("e2.jpg"));
    QCOMPARE(fixture.shownSelection(), QList<int>({0, 1}));

    fixture.view.changeList([&] { fixture.list.rmSelected(); });
    QCOMPARE(fixture.view.model()->rowCount(), 3);
    QCOMPARE(fixture.shownSelection(), QList<int>());
    // An index that is not valid has row -1, so this also holds for a list without a caret.
    QCOMPARE(fixture.view.currentIndex().row(), fixture.list.caret());
    // Only the two clicks were told; neither change made by the program counts.
    QCOMPARE(fixture.clicks->size(), 2);
}

void FileListViewTest::manyEntriesArriveInOneReset()
{
    ViewFixture fixture(0);
    // The spies come after the fixture's own changeList, so they count only the reset of the large
    // drop.
    QSignalSpy resets(fixture.view.model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(fixture.view.model(), &QAbstractItemModel::rowsInserted);
    std::vector<std::string> paths(100000);
    for (std::size_t i = 0; i < paths.size(); ++i)
        paths[i] = "/big/" + std::to_string(i) + ".jpg";
    fixture.view.changeList([&] { fixture.list.addDropped(paths); });
    QCOMPARE(fixture.view.model()->rowCount(), 100000);
    QCOMPARE(resets.size(), 1);
    QCOMPARE(inserts.size(), 0);
    QCOMPARE(fixture.view.model()->index(99999, 0).data().toString(), QString("99999.jpg"));
}

void FileListViewTest::nonUtf8NameIsShown()
{
    ViewFixture fixture(0);
    fixture.view.changeList([&] { fixture.list.addDropped({"/d/caf\xe9.jpg"}); });
    // The byte E9 alone is not valid UTF-8, yet it is shown as the letter it stands for in
    // Latin-1, written here as the UTF-8 pair C3 A9.
    QCOMPARE(fixture.view.model()->index(0, 0).data().toString(), QString::fromUtf8("caf\xc3\xa9.jpg"));
    // The bytes themselves stay as they came.
    QCOMPARE(fixture.list.entry(0), std::string("caf\xe9.jpg"));
}

void FileListViewTest::caretMovedByKeysIsScrolledIntoView()
{
    ViewFixture fixture(200);
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.view));
    fixture.act("click 0");
    for (int i = 0; i < 120; ++i)
        fixture.act("key Down");
    QCOMPARE(fixture.list.caret(), 120);
    // The whole rectangle has to lie in the viewport, so a row cut off at the edge fails. The way
    // back up by 110 rows, to row 10, checks scrolling in the other direction.
    const QRect caret = fixture.view.visualRect(fixture.view.model()->index(120, 0));
    QVERIFY2(fixture.view.viewport()->rect().contains(caret),
             qPrintable(QStringLiteral("row 120 at y %1, the list %2 high").arg(caret.y()).arg(fixture.view.viewport()->height())));
    for (int i = 0; i < 110; ++i)
        fixture.act("key Up");
    QCOMPARE(fixture.list.caret(), 10);
    QVERIFY(fixture.view.viewport()->rect().contains(fixture.view.visualRect(fixture.view.model()->index(10, 0))));
}

// Every change of the list, as the window makes them: the tester fails the
// test at the first signal or answer that breaks the item-model contract.
void FileListViewTest::modelKeepsItsContractThroughListChanges()
{
    ViewFixture fixture(5);
    QAbstractItemModelTester tester(fixture.view.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy aboutToReset(fixture.view.model(), &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy reset(fixture.view.model(), &QAbstractItemModel::modelReset);
    int rowsWhenAnnounced = -1;
    // Reads the row count at the moment of the announcement. It must still be the old one, 5
    // before the drop and 7 before the removal, which shows that the list is changed only after
    // the model has announced it.
    QObject::connect(fixture.view.model(), &QAbstractItemModel::modelAboutToBeReset,
                     [&] { rowsWhenAnnounced = fixture.view.model()->rowCount(); });

    fixture.view.changeList([&] { fixture.list.addDropped({"/photos/f.jpg", "/photos/g.jpg"}); });
    QCOMPARE(rowsWhenAnnounced, 5);
    fixture.act("click 1");
    fixture.act("ctrl 6");
    // Moving entries keeps their number, so this goes through changeEntries; the drop and the
    // removal change the number and go through changeList.
    fixture.view.changeEntries([&] { fixture.list.upSelected(); });
    fixture.view.changeList([&] { fixture.list.rmSelected(); });
    QCOMPARE(rowsWhenAnnounced, 7);
    QCOMPARE(fixture.view.model()->rowCount(), 5);
    fixture.view.setItemHeight(20);
    // Each reset announced before it is made.
    QCOMPARE(aboutToReset.size(), reset.size());
    QCOMPARE(reset.size(), 3);
}

// Provides a main() that creates the application object, which must exist before a widget is made.
// The moc include after it is needed because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(FileListViewTest)
#include "file_list_view_test.moc"
