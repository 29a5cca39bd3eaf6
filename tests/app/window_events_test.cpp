// The window's handlers driven as the user drives them: drops through the
// raw uri-list, clicks in the list, the buttons, and what each leaves in
// the labels, the preview area and on disk.

#include "app/controls/access_label.h"
#include "app/controls/bitmap_button.h"
#include "app/controls/file_list_view.h"
#include "app/controls/picture_box.h"
#include "app/controls/speed_button.h"
#include "app/window/main.h"
#include "app/window/message_boxes.h"
#include "app/window/quillmark_application.h"
#include "core/file_system.h"
#include "core/local_path_resolver.h"
#include "tests/core/fake_resolver.h"
#include "tests/app/screen_reader.h"
#include "tests/support/byte_text.h"
#include "tests/support/drop_events.h"
#include "tests/support/fenced_bytes.h"
#include "tests/support/message_box_catcher.h"

#include <QBuffer>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using Entries = std::vector<std::string>;
// Lets a data column hold a list of names.
Q_DECLARE_METATYPE(Entries)

namespace {

// A window over a scratch folder of photos.
struct Window {
    // Members are destroyed in reverse order, so the folder and the resolver, declared before the
    // form, are still there while the window goes.
    QTemporaryDir dir;
    // No network folder here: every URL of another scheme fails to be made
    // local, and no session bus is asked.
    FakeResolver desktop;
    std::unique_ptr<TForm1> form = std::make_unique<TForm1>();
    // Every box the window opens is answered with Enter and kept here.
    MessageBoxCatcher boxes;

    Window()
    {
        // Form1 is shared by the whole program, so only one Window may be alive at a time. The
        // destructor clears it before the members go, so that nothing finds a destroyed form
        // through it.
        Form1 = form.get();
        form->setLocalPathResolver(desktop);
        form->show();
    }
    ~Window() { Form1 = nullptr; }

    std::string folder() const { return QFile::encodeName(dir.path()).toStdString() + "/"; }
    std::string path(const std::string& name) const { return folder() + name; }

    // Through the bytes of the name: QFile would re-encode a name that is
    // not UTF-8.
    void writeFile(const std::string& name, const QByteArray& content) const
    {
        std::ofstream out(path(name), std::ios::binary);
        out.write(content.constData(), content.size());
        // Also catches a file that could not be opened, since writing to an unopened stream puts
        // it in an error state.
        QVERIFY(out.good());
    }
    // The picture is encoded in memory and stored by writeFile(), so `format` alone decides what
    // the file holds and the ending of the name has no say. That lets a test keep JPEG data under
    // .png and PNG data under .jpg.
    void writePicture(const std::string& name, QSize size, const char* format = "JPEG") const
    {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, format));
        writeFile(name, buffer.data());
    }
    // Each file holds its first name as its content, so readFile() can tell later which file a
    // name stands for. Such a file is no JPEG: a click on its row opens an error box, which tests
    // that click have to count in.
    void writeFiles(const Entries& names) const
    {
        for (const auto& name : names)
            writeFile(name, bytes(name));
    }
    // Gives a text for a file that cannot be opened, so that a missing file is not taken for an
    // empty one and the failed comparison says what is wrong.
    QByteArray readFile(const std::string& name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        if (!in)
            return "(missing)";
        return QByteArray::fromStdString({std::istreambuf_iterator<char>(in), {}});
    }

    // Drags the list onto the window and drops it there. `offered` are the
    // actions the source allows; Shift and Ctrl choose among them. Gives the
    // action the window answered the drop with, or IgnoreAction when it
    // refused the drag.
    Qt::DropAction drop(const QByteArray& uriList,
                        Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction,
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        const RawUriList data(uriList);
        const QPoint at = form->Image1->geometry().center();
        return sendDrop(form.get(), data, at, offered, modifiers);
    }
    // The same as the platform hands a drop to the window, which gives it to
    // the control under the pointer that takes drops, or else to a parent.
    bool dropOver(QWidget* control, const QByteArray& uriList, const QByteArray& text) const
    {
        // Carries plain text beside the uri-list, so that an edit box under the pointer has
        // something it could take for itself.
        const RawUriList data(uriList, text);
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        // Events sent to the native window carry positions in the window's coordinates, so the
        // centre of the control is mapped to the form.
        const QPoint at = control->mapTo(form.get(), control->rect().center());
        QWindow* window = form->windowHandle();
        QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &enter);
        if (!enter.isAccepted())
            return false;
        // Enter and move come before the drop because they settle which control is the target;
        // Qt's window code gives the drop to that control and would have none without them.
        QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &move);
        QDropEvent dropped(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &dropped);
        return dropped.isAccepted();
    }
    // Percent-encodes the path except for its slashes, so that names with bytes such as \xff
    // arrive intact. As in drop(), a refused drag gives IgnoreAction, which is zero, so the result
    // can go straight into QVERIFY.
    Qt::DropAction dropNames(const Entries& names) const
    {
        QByteArray list;
        for (const auto& name : names)
            list += "file://" + bytes(path(name)).toPercentEncoding("/") + "\r\n";
        return drop(list);
    }

    // visualRect() gives coordinates of the viewport, so the click is sent to the viewport and not
    // to the view. The modifiers act as on a user's click: Ctrl toggles one row, Shift extends to
    // it.
    void clickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        auto* view = form->ListBox1;
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, rect.center());
    }

    Entries entries() const
    {
        Entries result;
        for (int i = 0; i < form->fileList.count(); ++i)
            result.push_back(form->fileList.entry(i));
        return result;
    }
    QList<int> marks() const
    {
        QList<int> rows;
        for (int i = 0; i < form->fileList.count(); ++i)
            if (form->fileList.isSelected(i))
                rows << i;
        return rows;
    }
    // The view's selection, kept apart from the marks in the list that marks() reads; tests
    // compare both, as they have to agree. selectedIndexes() promises no order, hence the sort.
    QList<int> shownSelection() const
    {
        QList<int> rows;
        for (const auto& index : form->ListBox1->selectionModel()->selectedIndexes())
            rows << index.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    QString info() const { return form->infoLbl->text(); }
    QString total() const { return form->totLbl->text(); }
    QSize area() const { return form->Image1->size(); }
};

// Stands for a file that is there but may not be read; the tests run as
// root, who can read anything.
class LockedFileSystem : public quillmark::PosixFileSystem {
public:
    explicit LockedFileSystem(std::string name) : name_(std::move(name)) {}
    std::unique_ptr<quillmark::FileReader> openFile(const std::string& path) override
    {
        // The slash in front limits this to a file of exactly that name: for "photo.jpg", a path
        // ending in "/myphoto.jpg" is still opened.
        if (path.ends_with("/" + name_))
            throw quillmark::FileOpenError(path);
        return PosixFileSystem::openFile(path);
    }

private:
    std::string name_;
};

// The desktop's side of a drop fails outright, as when the session bus is
// gone mid-call.
class FailingResolver : public quillmark::LocalPathResolver {
public:
    std::vector<Answer> makeLocal(const std::vector<std::string>&) override
    {
        throw std::runtime_error("The session bus is gone");
    }
};

// Delivers every queued call to the object it watches itself, from inside
// the event's delivery as Qt does, and keeps the message of an error that
// comes out of the object's event handling.
class QueuedCallWatch : public QObject {
public:
    // Stays empty as long as no error came out of a queued call.
    QString escaped;

protected:
    // Calls event() from within the filter, so an exception can be caught here before it reaches
    // Qt's own frames. Returning true then keeps Qt from delivering the same call a second time;
    // events of other types pass through untouched.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MetaCall)
            return false;
        try {
            watched->event(event);
        } catch (const std::exception& error) {
            escaped = QString::fromUtf8(error.what());
        }
        return true;
    }
};

// Renames reach the folder, but its sync fails as on a card pulled too soon.
class UnsyncedFileSystem : public quillmark::PosixFileSystem {
public:
    std::error_code syncFolder(const std::string&) override
    {
        return std::make_error_code(std::errc::io_error);
    }
};

}  // namespace

// Each test builds its own Window, also for every row of its data, so no list, folder or caught
// box is carried from one case to the next.
class WindowEventsTest : public QObject {
    Q_OBJECT

private slots:
    void dropTakesTheRawList_data();
    void dropTakesTheRawList();
    void dropAnswersCopyOrTheProposedAction_data();
    void dropAnswersCopyOrTheProposedAction();
    void dropOverAnyControlIsTheLists_data();
    void dropOverAnyControlIsTheLists();
    void dropOfNothingUsableLeavesTheListAsItWas();
    void dropWhoseHandlingFailsIsReportedAndTheWindowGoesOn();
    void dropWhoseHandlingFailsLeavesQtsFramesBeforeTheError();
    void dropReportLeavesQtsFramesBeforeItsBox();
    void dragEntryDecidesAtTheFirstItem_data();
    void dragEntryDecidesAtTheFirstItem();
    void secondDropAppendsAndMovesTheFolder();
    void clickEnablesRemoveShowsIndexAndPreview();
    void clickOnAnUnselectedCaretKeepsRemoveAsItWas();
    void previewAreaFollowsTheFile_data();
    void previewAreaFollowsTheFile();
    void upAndDownMoveTheMarkedBlockAndLeaveTheLabels();
    void removeClearsThePreviewAndCountsAgain();
    void renameRunRenamesInListOrderAndLeavesNothingMarked();
    void removeAfterARenameRunRemovesNothing();
    void screenReadersHearWhichRowsChanged_data();
    void screenReadersHearWhichRowsChanged();
    void enterInTheListOrAnEditBoxRenames_data();
    void enterInTheListOrAnEditBoxRenames();
    void failedRenamesAreReportedNotCelebrated();
    void failedFolderSyncIsReportedNotCelebrated();
    void renamingAgainWithTheSameTextsIsNoFailure();
    void nameWithANulIsReportedNotCut();
    void longFailureReportIsShortened();
    void backspaceInTheEmptyListShowsTheIndexError();
};

void WindowEventsTest::dropTakesTheRawList_data()
{
    QTest::addColumn<QByteArray>("uriList");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("report");  // the error box after the drop; empty for none

    QTest::newRow("two files in order") << QByteArray("file:///p/b.jpg\r\nfile:///p/a.jpg\r\n")
                                        << true << Entries{"b.jpg", "a.jpg"} << "/p/" << "";
    // The comment line is not counted, so the total in "1 of 2" covers the two URLs alone. The
    // host localhost means this machine, and its file is listed.
    QTest::newRow("comments, hosts, other schemes")
        << QByteArray("# a comment\r\nhttp://x/y.jpg\r\nfile://localhost/q/c.jpg\r\n") << true
        << Entries{"c.jpg"} << "/q/"
        << "1 of 2 dropped items could not be listed:\nhttp://x/y.jpg: the desktop could not make it local "
           "(No such file or directory)";
    // Escapes are decoded, %23 to a hash and %25 to a percent sign, while the unescaped ampersands
    // stay as they are.
    QTest::newRow("space, ampersand, hash, percent")
        << QByteArray("file:///p/a%20b%20&%20c%20%231%20%25.jpg\r\n") << true
        << Entries{"a b & c #1 %.jpg"} << "/p/" << "";
    // A URL parser would cut the name at the hash and take the rest for a fragment; here it
    // belongs to the name. The line also ends in a bare line feed.
    QTest::newRow("hash left unescaped") << QByteArray("file:///p/x#2.jpg\n") << true
                                         << Entries{"x#2.jpg"} << "/p/" << "";
    // Spaces, a question mark, bytes outside ASCII and even the space at the end of a line belong
    // to the name, while %25 is still decoded.
    QTest::newRow("raw bytes, as xfe writes them")
        << QByteArray("file:///p/a b & c #1 %25.jpg\r\nfile:///p/\xe9t\xe9 \xff.jpg\r\n"
                      "file:///p/q?x=1 .jpg \r\n")
        << true << Entries{"a b & c #1 %.jpg", "\xe9t\xe9 \xff.jpg", "q?x=1 .jpg "} << "/p/" << "";
    // %E9 becomes the single byte E9, which is not UTF-8 here, so entries have to be kept and
    // compared as bytes.
    QTest::newRow("not UTF-8") << QByteArray("file:///p/%E9t%E9.jpg\r\n") << true
                               << Entries{"\xe9t\xe9.jpg"} << "/p/" << "";
    // The list has one folder for all its entries, and the last path sets it: after this drop "a"
    // counts as lying in /r/s/ too.
    QTest::newRow("folder of the last path") << QByteArray("file:///p/a\r\nfile:///r/s/b\r\n")
                                             << true << Entries{"a", "b"} << "/r/s/" << "";
    // Seen: such a drag was refused as it entered, and nothing was said.
    QTest::newRow("no local path") << QByteArray("https://example.org/a.jpg\r\n") << true << Entries{} << ""
                                   << "Nothing in the drop could be listed:\nhttps://example.org/a.jpg: the "
                                      "desktop could not make it local (No such file or directory)";
    QTest::newRow("another machine's file")
        << QByteArray("file://nas/photos/a.jpg\r\n") << true << Entries{} << ""
        << "Nothing in the drop could be listed:\nfile://nas/photos/a.jpg: a remote host in a file:// URL.";
    // Each item that fails gets a line of its own, in the order of the drop.
    QTest::newRow("ftp URLs as Dolphin writes them")
        << QByteArray("ftp://127.0.0.1:2121/IMG_0001.jpg\r\nftp://127.0.0.1:2121/IMG_0002.jpg\r\n") << true
        << Entries{} << ""
        << "Nothing in the drop could be listed:\n"
           "ftp://127.0.0.1:2121/IMG_0001.jpg: the desktop could not make it local (No such file or directory)\n"
           "ftp://127.0.0.1:2121/IMG_0002.jpg: the desktop could not make it local (No such file or directory)";
    // With no item in the list the drag is refused as it enters, so there is no drop and no box.
    QTest::newRow("comments only") << QByteArray("# nothing\r\n") << false << Entries{} << "" << "";
    QTest::newRow("empty list") << QByteArray() << false << Entries{} << "" << "";
}

void WindowEventsTest::dropTakesTheRawList()
{
    QFETCH(QByteArray, uriList);
    QFETCH(bool, accepted);
    QFETCH(Entries, entries);
    QFETCH(QString, folder);
    QFETCH(QString, report);
    Window w;
    QCOMPARE(w.drop(uriList) != Qt::IgnoreAction, accepted);
    QCOMPARE(w.entries(), entries);
    QCOMPARE(QString::fromStdString(w.form->fileList.curDir()), folder);
    // A drop shows the folder and the count; one that lists nothing changes
    // nothing.
    QCOMPARE(w.total(), entries.empty() ? QString() : QString::number(entries.size()));
    QCOMPARE(w.info(), entries.empty() ? QString() : folder);
    // Counts the rows through the view's model, since the view has to follow the list.
    QCOMPARE(w.form->ListBox1->model()->rowCount(), int(entries.size()));

    // The box comes once the drop is over.
    QVERIFY(w.boxes.seen().isEmpty());
    QTRY_COMPARE(w.boxes.seen().size(), report.isEmpty() ? 0 : 1);
    // Where no box is expected, the wait above ends at once, so this pause gives an unwanted one
    // time to appear. Where one is expected, it would bring out a second.
    QTest::qWait(20);
    QCOMPARE(w.boxes.seen().size(), report.isEmpty() ? 0 : 1);
    if (!report.isEmpty()) {
        QCOMPARE(w.boxes.seen().first().text, report);
        QCOMPARE(w.boxes.seen().first().icon, QMessageBox::Critical);
    }
    QCOMPARE(w.entries(), entries);
}

// A second drop that brings nothing leaves the first one's list, folder
// and count as they were.
void WindowEventsTest::dropOfNothingUsableLeavesTheListAsItWas()
{
    Window w;
    QVERIFY(w.drop("file:///p/a.jpg\r\n"));
    // Accepted although neither item can be listed: a drag is let in before its items are
    // resolved.
    QVERIFY(w.drop("smb://nas/share/b.jpg\r\nfile://nas/c.jpg\r\n"));
    QTRY_COMPARE(w.boxes.seen().size(), 1);
    QCOMPARE(w.boxes.seen().first().text,
             QStringLiteral("Nothing in the drop could be listed:\nsmb://nas/share/b.jpg: the desktop could not "
                            "make it local (No such file or directory)\nfile://nas/c.jpg: a remote host in a "
                            "file:// URL."));
    QCOMPARE(w.entries(), Entries{"a.jpg"});
    QCOMPARE(w.info(), QStringLiteral("/p/"));
    QCOMPARE(w.total(), QStringLiteral("1"));
    // The desktop is asked about the smb URL only; a file: URL with another host is turned down
    // without asking.
    QCOMPARE(w.desktop.asked, std::vector<std::string>{"smb://nas/share/b.jpg"});
}

// Where Qt has no unwind tables (armhf), an error that left the drop's
// handler through Qt's frames would end the program here.
void WindowEventsTest::dropWhoseHandlingFailsIsReportedAndTheWindowGoesOn()
{
    FailingResolver failing;
    Window w;
    QVERIFY(w.drop("file:///p/a.jpg\r\n"));
    // Exchanged after the first drop, so that the list already holds an entry which the failing
    // drop must leave alone.
    w.form->setLocalPathResolver(failing);
    QCOMPARE(w.drop("sftp://nas/b.jpg\r\n"), Qt::CopyAction);
    // The box is there when drop() returns, so this does not wait. The next test delivers the drop
    // event alone and has to.
    QCOMPARE(w.boxes.seen().size(), 1);
    // The box shows the exception's text with a full stop added.
    QCOMPARE(w.boxes.seen().first().text, QStringLiteral("The session bus is gone."));
    QCOMPARE(w.boxes.seen().first().icon, QMessageBox::Critical);
    QCOMPARE(w.entries(), Entries{"a.jpg"});

    // The resolver would still throw, but a file on this machine is listed without asking it, so
    // the drop goes through.
    QVERIFY(w.drop("file:///p/c.jpg\r\n"));
    QCOMPARE(w.entries(), (Entries{"a.jpg", "c.jpg"}));
    QCOMPARE(w.total(), QStringLiteral("2"));
    // Gives a second box for the old error time to appear.
    QTest::qWait(20);
    QCOMPARE(w.boxes.seen().size(), 1);
}

// The drop handed to the window as Qt's own frames hand it: the error must
// not come out through them, but with the next event that is delivered.
void WindowEventsTest::dropWhoseHandlingFailsLeavesQtsFramesBeforeTheError()
{
    FailingResolver failing;
    Window w;
    w.form->setLocalPathResolver(failing);
    const RawUriList data("sftp://nas/b.jpg\r\n");
    QDropEvent dropped(w.form->Image1->geometry().center(), Qt::CopyAction, &data, Qt::LeftButton,
                       Qt::NoModifier);
    try {
        // QWidget declares event() protected while QObject has it public, hence the cast; the call
        // is virtual and still lands in the form. Calling it directly puts the try block right
        // around the handler, with no event dispatch in between.
        static_cast<QObject*>(w.form.get())->event(&dropped);
    } catch (const std::exception& error) {
        QFAIL(qPrintable(QStringLiteral("the error came out of the event: ") + error.what()));
    }
    // The error is only kept so far; it comes out when the next line lets the event loop deliver
    // further events.
    QVERIFY(w.boxes.seen().isEmpty());
    QTRY_COMPARE(w.boxes.seen().size(), 1);
    QCOMPARE(w.boxes.seen().first().text, QStringLiteral("The session bus is gone."));
}

// The report is a queued call, which Qt's frames run.
void WindowEventsTest::dropReportLeavesQtsFramesBeforeItsBox()
{
    Window w;
    QueuedCallWatch watch;
    // A filter sees each event before the form does, which is how the watch gets to run the queued
    // report itself.
    w.form->installEventFilter(&watch);
    QVERIFY(w.drop("file://nas/a.jpg\r\n"));
    // Waits for either outcome, so that an error that escaped fails the next comparison with its
    // own text instead of running into the timeout here.
    QTRY_VERIFY(!w.boxes.seen().isEmpty() || !watch.escaped.isEmpty());
    QCOMPARE(watch.escaped, QString());
    QCOMPARE(w.boxes.seen().size(), 1);
    QCOMPARE(w.boxes.seen().first().text,
             QStringLiteral("Nothing in the drop could be listed:\nfile://nas/a.jpg: a remote host in a file:// URL."));
}

void WindowEventsTest::dragEntryDecidesAtTheFirstItem_data()
{
    QTest::addColumn<QByteArray>("uriList");
    QTest::addColumn<int>("readable");  // the bytes before the fence; -1 for all
    QTest::addColumn<bool>("accepted");

    // The loop makes one line fewer than this, because each row below adds one line of its own:
    // 99,999 and 1 make 100,000.
    constexpr int lines = 100000;
    const QByteArray file = "file:///home/ann/Pictures/IMG_0001.JPG\r\n";
    QByteArray files;
    QByteArray comments;
    for (int i = 0; i < lines - 1; ++i) {
        files += file;
        // Comments take turns with empty lines, so the search for an item has to pass over both
        // kinds.
        comments += i % 2 ? QByteArray("# from the file manager\r\n") : QByteArray("\r\n");
    }
    // Everything after the first line faults when read.
    QTest::newRow("an item first of 100,000 lines") << file + files << int(file.size()) << true;
    // The last line has no line end and still counts as an item.
    QTest::newRow("an item last of 100,000 lines") << comments + "smb://nas/a.jpg" << -1 << true;
    QTest::newRow("no item in 100,000 lines") << comments + "# the end\r\n" << -1 << false;
}

// The window's answer to a drag that enters: in, as soon as one line may
// come to something listed.
void WindowEventsTest::dragEntryDecidesAtTheFirstItem()
{
    QFETCH(QByteArray, uriList);
    QFETCH(int, readable);
    QFETCH(bool, accepted);
    const std::string_view bytes(uriList.constData(), static_cast<std::size_t>(uriList.size()));
    // With -1 the fence follows the last byte of the list, so the whole list may be read but
    // nothing beyond it.
    const FencedBytes fenced(bytes, readable < 0 ? bytes.size() : static_cast<std::size_t>(readable));
    // fromRawData() makes no copy, so the window reads the fenced memory itself; copying the list
    // would run into the fence. The array does not own the bytes, so `fenced` has to outlive
    // `data`, as the order of declaration ensures.
    const RawUriList data(QByteArray::fromRawData(fenced.view().data(), static_cast<qsizetype>(fenced.view().size())));
    Window w;
    QDragEnterEvent enter(w.form->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.form.get(), &enter);
    QCOMPARE(enter.isAccepted(), accepted);
    // Entering only decides on the drag; entries come with the drop.
    QCOMPARE(w.form->fileList.count(), 0);
}

void WindowEventsTest::dropAnswersCopyOrTheProposedAction_data()
{
    // Copy is the answer wherever the source offers it, even with Shift or Ctrl+Shift held.
    // Otherwise it is the action Qt proposes from the offer and the keys: for move or link, that
    // is a move with no key held and a link with Ctrl+Shift.
    QTest::addColumn<Qt::DropActions>("offered");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<Qt::DropAction>("answer");

    const Qt::DropActions all = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    QTest::newRow("all offered") << all << none << Qt::CopyAction;
    QTest::newRow("all offered, Shift for a move") << all << shift << Qt::CopyAction;
    QTest::newRow("all offered, Ctrl+Shift for a link") << all << ctrlShift << Qt::CopyAction;
    // The conversion is needed because a column takes exactly its own type, and a lone
    // Qt::MoveAction is a DropAction, not DropActions.
    QTest::newRow("move only (xfe)") << Qt::DropActions(Qt::MoveAction) << none << Qt::MoveAction;
    QTest::newRow("move only, Shift held (pcmanfm)")
        << Qt::DropActions(Qt::MoveAction) << shift << Qt::MoveAction;
    QTest::newRow("link only, Ctrl+Shift held (pcmanfm)")
        << Qt::DropActions(Qt::LinkAction) << ctrlShift << Qt::LinkAction;
    QTest::newRow("move or link") << (Qt::MoveAction | Qt::LinkAction) << none << Qt::MoveAction;
    QTest::newRow("move or link, Ctrl+Shift for a link")
        << (Qt::MoveAction | Qt::LinkAction) << ctrlShift << Qt::LinkAction;
}

// Each step of the drag gets the same answer, and the file is only listed.
void WindowEventsTest::dropAnswersCopyOrTheProposedAction()
{
    QFETCH(Qt::DropActions, offered);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(Qt::DropAction, answer);
    Window w;
    w.writeFiles({"a.jpg"});
    const QByteArray list = "file://" + bytes(w.path("a.jpg")) + "\r\n";
    const RawUriList data(list);
    const QPoint at = w.form->Image1->geometry().center();

    // The enter and move events are built here because drop() only tells the answer to the last
    // step.
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(w.form.get(), &enter);
    QVERIFY(enter.isAccepted());
    QCOMPARE(enter.dropAction(), answer);
    QDragMoveEvent move(at + QPoint(3, 2), offered, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(w.form.get(), &move);
    QVERIFY(move.isAccepted());
    QCOMPARE(move.dropAction(), answer);

    QCOMPARE(w.drop(list, offered, modifiers), answer);
    QCOMPARE(w.entries(), Entries{"a.jpg"});
    QCOMPARE(w.total(), QStringLiteral("1"));
    // The file keeps its place and content even where the answer was a move.
    QCOMPARE(w.readFile("a.jpg"), QByteArray("a.jpg"));
}

void WindowEventsTest::dropOverAnyControlIsTheLists_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("prefixEdt") << "prefixEdt";
    QTest::newRow("suffixEdt") << "suffixEdt";
    QTest::newRow("ListBox1") << "ListBox1";
    QTest::newRow("Image1") << "Image1";
}

// The edit boxes would take the dropped paths as text.
void WindowEventsTest::dropOverAnyControlIsTheLists()
{
    QFETCH(QString, control);
    Window w;
    // The string in the data row is the control's object name, so renaming a control has to reach
    // the rows above as well.
    QWidget* target = w.form->findChild<QWidget*>(control);
    QVERIFY(target);
    // dropOver() needs the native window and the final places of the controls, which are there
    // once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    QVERIFY(w.dropOver(target, "file:///p/a.jpg\r\n", "/p/a.jpg"));
    QCOMPARE(w.entries(), Entries{"a.jpg"});
    QCOMPARE(w.total(), QStringLiteral("1"));
    QCOMPARE(w.form->prefixEdt->text(), QString());
    // The suffix box does not start empty; this is its text before the drop, unchanged.
    QCOMPARE(w.form->suffixEdt->text(), QStringLiteral(".jpeg"));
}

void WindowEventsTest::secondDropAppendsAndMovesTheFolder()
{
    Window w;
    QVERIFY(w.drop("file:///p/a.jpg\r\nfile:///p/b.jpg\r\n"));
    w.clickRow(1);
    QVERIFY(w.drop("file:///q/c.jpg\r\nfile:///q/a.jpg\r\n"));
    // The second a.jpg is added although the name is already listed: entries are not checked for
    // duplicates.
    QCOMPARE(w.entries(), (Entries{"a.jpg", "b.jpg", "c.jpg", "a.jpg"}));
    // New entries go to the end, so the mark from the click keeps its row.
    QCOMPARE(w.marks(), QList<int>{1});
    QCOMPARE(w.shownSelection(), QList<int>{1});
    QCOMPARE(w.info(), QStringLiteral("/q/"));
    QCOMPARE(w.total(), QStringLiteral("4"));
    // Row 0 was dropped from /p/, but the list joins each name to its one folder, now /q/.
    QCOMPARE(w.form->fileList.fullPath(0), std::string("/q/a.jpg"));
}

void WindowEventsTest::clickEnablesRemoveShowsIndexAndPreview()
{
    Window w;
    w.writePicture("a.jpg", QSize(800, 600));
    w.writePicture("b.jpg", QSize(600, 800));
    w.writePicture("c.jpg", QSize(100, 100));
    QVERIFY(w.dropNames({"a.jpg", "b.jpg", "c.jpg"}));
    QVERIFY(!w.form->rmBttn->isEnabled());

    // The area is the largest one of the picture's shape that fits into 490 by 425, rounded to
    // whole pixels. 800 by 600 gives 490 by 367.5, so 368 high; 600 by 800 gives 318.75 by 425, so
    // 319 wide; 100 by 100 is enlarged to 425 by 425.
    const struct {
        int row;
        QSize area;
    } clicks[] = {{1, QSize(319, 425)}, {0, QSize(490, 368)}, {2, QSize(425, 425)}};
    for (const auto& click : clicks) {
        w.clickRow(click.row);
        QCOMPARE(w.marks(), QList<int>{click.row});
        QVERIFY(w.form->rmBttn->isEnabled());
        QCOMPARE(w.info(), QString::number(click.row));
        QCOMPARE(w.area(), click.area);
        // The picture is kept at the size it is shown in, not at that of the file.
        QCOMPARE(w.form->Image1->picture().size(), click.area);
    }
    // The picture is the file's (JPEG is lossy: near its colour).
    const QColor shown = w.form->Image1->picture().pixelColor(200, 200);
    // The last click was on c.jpg, shown at 425 by 425, so the pixel at (200, 200) lies inside it.
    // The differences of the three channels together may come to 6.
    const QColor drawn(Qt::darkCyan);
    QVERIFY(std::abs(shown.red() - drawn.red()) + std::abs(shown.green() - drawn.green()) +
                std::abs(shown.blue() - drawn.blue()) <= 6);
}

void WindowEventsTest::clickOnAnUnselectedCaretKeepsRemoveAsItWas()
{
    Window w;
    w.writePicture("a.jpg", QSize(40, 30));
    w.writePicture("b.jpg", QSize(30, 40));
    QVERIFY(w.dropNames({"a.jpg", "b.jpg"}));

    w.clickRow(0);
    w.clickRow(0, Qt::ControlModifier);  // clears the caret's mark
    QCOMPARE(w.marks(), QList<int>{});
    // Still enabled from the first click: a click that leaves the caret's row unmarked changes
    // nothing about Remove.
    QVERIFY(w.form->rmBttn->isEnabled());
    QCOMPARE(w.info(), QStringLiteral("0"));
    QCOMPARE(w.area(), QSize(490, 368));  // the caret's picture, selected or not

    w.form->rmBttn->click();  // removes nothing, disables Remove
    QVERIFY(!w.form->rmBttn->isEnabled());
    QTest::keyClick(w.form->ListBox1, Qt::Key_Down, Qt::ControlModifier);  // caret only
    QCOMPARE(w.form->fileList.caret(), 1);
    QCOMPARE(w.marks(), QList<int>{});
    // Moving the caret to an unmarked row does not enable Remove either.
    QVERIFY(!w.form->rmBttn->isEnabled());
    // The label and the preview follow the caret and not the marks: b.jpg, 30 by 40, comes up at
    // 319 by 425.
    QCOMPARE(w.info(), QStringLiteral("1"));
    QCOMPARE(w.area(), QSize(319, 425));
}

void WindowEventsTest::previewAreaFollowsTheFile_data()
{
    // `kind` names what the test puts at the path of the second row, and `area` is the size
    // expected after a click on it. An empty `error` stands for no box, and %path in one for the
    // file's full path.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<QString>("error");

    QTest::newRow("picture") << "jpeg" << QSize(490, 368) << true << QString();
    QTest::newRow("JPEG data under another name") << "jpeg as .png" << QSize(490, 368) << true
                                                  << QString();
    // What is missing or is no regular file, as a folder, a FIFO or a link to a device, empties
    // the area, sets it to its full 490 by 425 and opens no box.
    QTest::newRow("missing file") << "missing" << QSize(490, 425) << false << QString();
    QTest::newRow("folder") << "folder" << QSize(490, 425) << false << QString();
    QTest::newRow("PNG named .jpg") << "png" << QSize(490, 425) << false
                                    << QString("Erreur JPEG #53.");
    QTest::newRow("empty file") << "empty" << QSize(490, 425) << false
                                << QString::fromUtf8("Division par z\u00e9ro en virgule flottante.");
    // At a width of 490, a picture of 5000 by 10 is 0.98 high, which rounds to one row. One of
    // 10000 by 5 is 0.245 high, which rounds to none and leaves nothing to show.
    QTest::newRow("one row high") << "strip" << QSize(490, 1) << true << QString();
    QTest::newRow("too flat for a row") << "flat" << QSize(490, 0) << false << QString();
    // Opening a FIFO that has no writer blocks and /dev/zero has no end, so a preview that read
    // either to its end would hang this test.
    QTest::newRow("FIFO") << "fifo" << QSize(490, 425) << false << QString();
    QTest::newRow("link to /dev/zero") << "zero" << QSize(490, 425) << false << QString();
    // truncate() stretches a few bytes of text to this size, so the case needs no 2 GB of writing.
    QTest::newRow("2 GB that is not a JPEG") << "video" << QSize(490, 425) << false
                                             << QString("Erreur JPEG #53.");
    QTest::newRow("file that cannot be opened") << "locked" << QSize(490, 425) << false
                                                << QString("Impossible d'ouvrir le fichier %path.");
}

void WindowEventsTest::previewAreaFollowsTheFile()
{
    QFETCH(QString, kind);
    QFETCH(QSize, area);
    QFETCH(bool, picture);
    QFETCH(QString, error);

    // Only the row "locked" hands this to the window. It is built before the window and so
    // outlives it.
    LockedFileSystem locked("photo.jpg");
    Window w;
    // A picture first, so that each case shows what it does to a full area.
    w.writePicture("before.jpg", QSize(100, 100));
    const std::string name = kind == "jpeg as .png" ? "photo.png" : "photo.jpg";
    // There is no branch for "missing": its name is dropped with no file behind it, as a drop does
    // not check that the files exist.
    if (kind == "jpeg" || kind == "jpeg as .png")
        w.writePicture(name, QSize(800, 600));
    else if (kind == "png")
        w.writePicture(name, QSize(800, 600), "PNG");
    else if (kind == "empty")
        w.writeFile(name, {});
    else if (kind == "folder")
        QVERIFY(QDir(w.dir.path()).mkdir(QStringLiteral("photo.jpg")));
    else if (kind == "strip")
        w.writePicture(name, QSize(5000, 10));
    else if (kind == "flat")
        w.writePicture(name, QSize(10000, 5));
    else if (kind == "fifo")
        QCOMPARE(::mkfifo(w.path(name).c_str(), 0644), 0);
    else if (kind == "zero")
        QCOMPARE(::symlink("/dev/zero", w.path(name).c_str()), 0);
    else if (kind == "video")
        QCOMPARE(::truncate((w.writeFile(name, "not a picture"), w.path(name)).c_str(), off_t{2} << 30), 0);
    else if (kind == "locked")
        w.form->setFileSystem(locked);
    QVERIFY(w.dropNames({"before.jpg", name}));
    w.clickRow(0);
    // 100 by 100 is enlarged to the full height, so the area is neither empty nor of its full
    // width when the second click comes.
    QCOMPARE(w.area(), QSize(425, 425));

    const auto& boxes = w.boxes;
    w.clickRow(1);
    QCOMPARE(w.area(), area);
    QCOMPARE(w.form->Image1->hasPicture(), picture);
    if (error.isEmpty()) {
        QCOMPARE(boxes.seen().size(), 0);
    } else {
        QCOMPARE(boxes.seen().size(), 1);
        // The path is filled in here because the scratch folder gets its name only when the test
        // runs.
        QCOMPARE(boxes.seen().first().text,
                 QString(error).replace(QStringLiteral("%path"), QFile::decodeName(w.path(name).c_str())));
        QCOMPARE(boxes.seen().first().icon, QMessageBox::Critical);
        QCOMPARE(boxes.seen().first().title, applicationTitle());
    }
    // What the click did before the preview stays done.
    QCOMPARE(w.info(), QStringLiteral("1"));
    QVERIFY(w.form->rmBttn->isEnabled());
    // No override cursor may stay behind, whether the click ended in a picture, an empty area or
    // an error.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void WindowEventsTest::upAndDownMoveTheMarkedBlockAndLeaveTheLabels()
{
    Window w;
    QVERIFY(w.drop("file:///p/A\r\nfile:///p/B\r\nfile:///p/C\r\nfile:///p/D\r\nfile:///p/E\r\n"));
    w.clickRow(1);
    w.clickRow(2, Qt::ControlModifier);
    const QString info = w.info();

    // B and C, in rows 1 and 2, pass over A as one block, and their marks go with them to rows 0
    // and 1.
    w.form->UpBttn->click();
    QCOMPARE(w.entries(), (Entries{"B", "C", "A", "D", "E"}));
    QCOMPARE(w.marks(), (QList<int>{0, 1}));
    QCOMPARE(w.shownSelection(), (QList<int>{0, 1}));
    w.form->UpBttn->click();  // blocked: the first entry is marked
    QCOMPARE(w.entries(), (Entries{"B", "C", "A", "D", "E"}));

    // Two presses take the block from rows 0 and 1 to rows 2 and 3, past A and then past D.
    w.form->DownBttn->click();
    w.form->DownBttn->click();
    QCOMPARE(w.entries(), (Entries{"A", "D", "B", "C", "E"}));
    QCOMPARE(w.shownSelection(), (QList<int>{2, 3}));
    // The label still shows what the last click put there, since moving entries does not write to
    // it.
    QCOMPARE(w.info(), info);
    QCOMPARE(w.total(), QStringLiteral("5"));
}

void WindowEventsTest::removeClearsThePreviewAndCountsAgain()
{
    Window w;
    for (const auto* name : {"a.jpg", "b.jpg", "c.jpg"})
        w.writePicture(name, QSize(80, 60));
    QVERIFY(w.dropNames({"a.jpg", "b.jpg", "c.jpg"}));
    w.clickRow(1);
    QVERIFY(w.form->Image1->hasPicture());

    w.form->rmBttn->click();
    QCOMPARE(w.entries(), (Entries{"a.jpg", "c.jpg"}));
    QVERIFY(!w.form->rmBttn->isEnabled());
    // The removed entry was the one in the preview, and no other picture takes its place.
    QVERIFY(!w.form->Image1->hasPicture());
    QCOMPARE(w.area(), QSize(490, 368));  // the size stays
    QCOMPARE(w.total(), QStringLiteral("2"));
    // The index from the click; Remove counts again in the other label only.
    QCOMPARE(w.info(), QStringLiteral("1"));
    QCOMPARE(w.shownSelection(), QList<int>{});
    QCOMPARE(QDir(w.dir.path()).entryList(QDir::Files).size(), 3);  // nothing deleted
}

void WindowEventsTest::renameRunRenamesInListOrderAndLeavesNothingMarked()
{
    Window w;
    // The third name starts with a byte that is not valid UTF-8, so the run has to find the file
    // by its bytes and not by the text shown.
    w.writeFiles({"c", "a", "\xff.jpg"});
    QVERIFY(w.dropNames({"c", "a", "\xff.jpg"}));
    w.clickRow(2);  // its box says it holds no picture
    w.form->prefixEdt->setText(QStringLiteral("trip"));

    const auto& notices = w.boxes;
    // Counted after the click, so that the click's own box is left out of the comparison.
    const auto before = notices.seen().size();
    w.form->renameBttn->click();
    QCOMPARE(notices.seen().size(), before + 1);
    QCOMPARE(notices.seen().last().text, QStringLiteral("Files renamed ! :-)"));
    QCOMPARE(notices.seen().last().icon, QMessageBox::NoIcon);

    // Numbers follow the order of the list and not the alphabet: c was dropped first and becomes
    // trip1.jpeg.
    QCOMPARE(w.entries(), (Entries{"trip1.jpeg", "trip2.jpeg", "trip3.jpeg"}));
    QCOMPARE(w.readFile("trip1.jpeg"), QByteArray("c"));
    QCOMPARE(w.readFile("trip3.jpeg"), QByteArray("\xff.jpg"));
    QCOMPARE(w.marks(), QList<int>{});
    QCOMPARE(w.shownSelection(), QList<int>{});
    // The run takes the marks away but leaves the caret where the click put it.
    QCOMPARE(w.form->fileList.caret(), 2);
    QCOMPARE(w.form->ListBox1->model()->index(0, 0).data().toString(), QStringLiteral("trip1.jpeg"));
}

void WindowEventsTest::removeAfterARenameRunRemovesNothing()
{
    Window w;
    w.writePicture("a.jpg", QSize(80, 60));
    w.writePicture("b.jpg", QSize(80, 60));
    QVERIFY(w.dropNames({"a.jpg", "b.jpg"}));
    w.clickRow(0);
    w.form->renameBttn->click();
    QCOMPARE(w.boxes.seen().size(), 1);
    // The run clears the marks but leaves Remove enabled, so it can be pressed with nothing
    // marked. It then removes no entry, yet still disables itself and clears the preview.
    QVERIFY(w.form->rmBttn->isEnabled());

    w.form->rmBttn->click();
    QCOMPARE(w.entries(), (Entries{"1.jpeg", "2.jpeg"}));
    QVERIFY(!w.form->rmBttn->isEnabled());
    QVERIFY(!w.form->Image1->hasPicture());
    QCOMPARE(w.total(), QStringLiteral("2"));
}

void WindowEventsTest::screenReadersHearWhichRowsChanged_data()
{
    // The range covers each row whose text changes. Up turns A B C into B C A, rows 0 to 2; Down
    // turns B C D into D B C, rows 1 to 3; a run renames all five.
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");

    // B and C marked in A B C D E.
    QTest::newRow("Up") << "UpBttn" << 0 << 2;
    QTest::newRow("Down") << "DownBttn" << 1 << 3;
    QTest::newRow("Rename") << "renameBttn" << 0 << 4;
}

// The rows keep their place in the list while their texts change, so the
// list has to say which.
void WindowEventsTest::screenReadersHearWhichRowsChanged()
{
    QFETCH(QString, button);
    QFETCH(int, first);
    QFETCH(int, last);
    Window w;
    w.writeFiles({"A", "B", "C", "D", "E"});
    QVERIFY(w.dropNames({"A", "B", "C", "D", "E"}));
    w.clickRow(1);
    w.clickRow(2, Qt::ControlModifier);
    auto* pressed = w.form->findChild<QAbstractButton*>(button);
    QVERIFY(pressed);

    // Made after the drop and the clicks, so it hears only what the press causes. It is declared
    // after the window and so switched off before the window goes.
    const ScreenReader reader;
    pressed->click();
    // The view itself has to be the object of the report, and a single report has to span the
    // whole range.
    QVERIFY2(reader.heardRowsChange(w.form->ListBox1, first, last),
             qPrintable(QStringLiteral("no change of rows %1 to %2 told").arg(first).arg(last)));
}

void WindowEventsTest::enterInTheListOrAnEditBoxRenames_data()
{
    QTest::addColumn<QString>("focus");
    QTest::newRow("ListBox1") << "ListBox1";
    QTest::newRow("prefixEdt") << "prefixEdt";
    QTest::newRow("suffixEdt") << "suffixEdt";
    QTest::newRow("rmBttn presses Remove instead") << "rmBttn";
}

void WindowEventsTest::enterInTheListOrAnEditBoxRenames()
{
    QFETCH(QString, focus);
    Window w;
    w.writeFiles({"a", "b"});
    QVERIFY(w.dropNames({"a", "b"}));
    // Marks b, so that there is an entry for Remove to take in the last case.
    w.clickRow(1);
    QWidget* target = w.form->findChild<QWidget*>(focus);
    QVERIFY(target);
    target->setFocus();

    const auto& notices = w.boxes;
    const auto before = notices.seen().size();  // the click's box: not JPEG data
    QTest::keyClick(target, Qt::Key_Return);
    // Enter presses the focused button: the marked b leaves the list and no run starts, so no
    // further box comes.
    if (focus == "rmBttn") {
        QCOMPARE(w.entries(), Entries{"a"});
        QCOMPARE(notices.seen().size(), before);
    } else {
        QCOMPARE(w.entries(), (Entries{"1.jpeg", "2.jpeg"}));
        QCOMPARE(w.readFile("2.jpeg"), QByteArray("b"));
        QCOMPARE(notices.seen().size(), before + 1);
        QCOMPARE(notices.seen().last().text, QStringLiteral("Files renamed ! :-)"));
    }
}

void WindowEventsTest::failedRenamesAreReportedNotCelebrated()
{
    Window w;
    // The first two files hold each other's new name: 2.jpeg should become 1.jpeg and 1.jpeg
    // should become 2.jpeg. Both targets exist, so both renames fail, while x goes on to become
    // 3.jpeg.
    w.writeFiles({"2.jpeg", "1.jpeg", "x"});
    QVERIFY(w.dropNames({"2.jpeg", "1.jpeg", "x"}));
    w.clickRow(0);
    // Marks all three rows, so that the checks at the end can see the marks go even though two
    // renames failed.
    w.clickRow(2, Qt::ShiftModifier);

    const int before = int(w.boxes.seen().size());  // the clicks' boxes: not JPEG data
    w.form->renameBttn->click();
    QCOMPARE(int(w.boxes.seen().size()), before + 1);
    const auto& box = w.boxes.seen().last();
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.title, applicationTitle());
    const QString exists = QString::fromLocal8Bit(std::strerror(EEXIST));
    // One argument fills both places, as arg() replaces each occurrence of %1.
    QCOMPARE(box.text, QStringLiteral("2 of 3 files could not be renamed:\n"
                                      "2.jpeg -> 1.jpeg: %1\n"
                                      "1.jpeg -> 2.jpeg: %1")
                           .arg(exists));

    // The list is true to the disk, and no mark is left.
    QCOMPARE(w.entries(), (Entries{"2.jpeg", "1.jpeg", "3.jpeg"}));
    // Still its own content: the rename of 2.jpeg did not overwrite it.
    QCOMPARE(w.readFile("1.jpeg"), QByteArray("1.jpeg"));
    QCOMPARE(w.readFile("3.jpeg"), QByteArray("x"));
    QCOMPARE(w.marks(), QList<int>{});
    QCOMPARE(w.shownSelection(), QList<int>{});
}

void WindowEventsTest::failedFolderSyncIsReportedNotCelebrated()
{
    UnsyncedFileSystem unsynced;
    Window w;
    w.form->setFileSystem(unsynced);
    w.writeFiles({"b", "a"});
    QVERIFY(w.dropNames({"b", "a"}));

    w.form->renameBttn->click();
    // The warning takes the place of the notice of success; the two do not both appear.
    QCOMPARE(w.boxes.seen().size(), 1);
    const auto& box = w.boxes.seen().last();
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.title, applicationTitle());
    QCOMPARE(box.text, QStringLiteral("New names in %1 may not be on the disk: %2")
                           .arg(QFile::decodeName(w.folder().c_str()),
                                QString::fromLocal8Bit(std::strerror(EIO))));

    // The renames were made: the list shows the names the files now have.
    QCOMPARE(w.entries(), (Entries{"1.jpeg", "2.jpeg"}));
    QCOMPARE(w.readFile("1.jpeg"), QByteArray("b"));
    QCOMPARE(w.readFile("2.jpeg"), QByteArray("a"));
}

void WindowEventsTest::renamingAgainWithTheSameTextsIsNoFailure()
{
    Window w;
    w.writeFiles({"b", "a"});
    QVERIFY(w.dropNames({"b", "a"}));
    w.form->renameBttn->click();
    // The second run gives each file the name it already has. That name exists on the disk, but as
    // the file's own, so it does not count as taken.
    w.form->renameBttn->click();
    QCOMPARE(w.boxes.seen().size(), 2);
    QCOMPARE(w.boxes.seen().last().text, QStringLiteral("Files renamed ! :-)"));
    QCOMPARE(w.entries(), (Entries{"1.jpeg", "2.jpeg"}));
    QCOMPARE(w.readFile("1.jpeg"), QByteArray("b"));
}

// QLineEdit keeps a NUL pasted into it.
void WindowEventsTest::nameWithANulIsReportedNotCut()
{
    Window w;
    w.writeFiles({"a.jpg"});
    QVERIFY(w.dropNames({"a.jpg"}));
    // Passed on as a C string the name would end at the NUL and the file would become "trip". The
    // rename is refused with EINVAL instead, and the entry keeps its name.
    w.form->prefixEdt->setText(QStringLiteral("trip") + QChar(0) + QStringLiteral("x"));
    w.form->renameBttn->click();

    QCOMPARE(w.boxes.seen().size(), 1);
    QCOMPARE(w.boxes.seen().first().icon, QMessageBox::Warning);
    // The heading says "file" for a total of one.
    QVERIFY(w.boxes.seen().first().text.startsWith(QStringLiteral("1 of 1 file could not be renamed:\n")));
    QVERIFY(w.boxes.seen().first().text.endsWith(QString::fromLocal8Bit(std::strerror(EINVAL))));
    QCOMPARE(w.entries(), Entries{"a.jpg"});
    QCOMPARE(QDir(w.dir.path()).entryList(QDir::Files), QStringList{"a.jpg"});
}

void WindowEventsTest::longFailureReportIsShortened()
{
    Window w;
    Entries names;
    for (int i = 0; i < 25; ++i)
        names.push_back("gone" + std::to_string(i));
    QVERIFY(w.dropNames(names));  // none of them exists

    w.form->renameBttn->click();
    QCOMPARE(w.boxes.seen().size(), 1);
    const QStringList lines = w.boxes.seen().first().text.split('\n');
    // One line for the heading, 20 for the first failures and one for the 5 left over.
    QCOMPARE(lines.size(), 22);
    QCOMPARE(lines.first(), QStringLiteral("25 of 25 files could not be renamed:"));
    // Numbers are padded to the width of the largest one: with 25 entries the first is 01, where
    // lists of up to nine get 1.
    QVERIFY(lines[1].startsWith(QStringLiteral("gone0 -> 01.jpeg: ")));
    QCOMPARE(lines.last(), QStringLiteral("... and 5 more."));
    // No file was renamed, so the list keeps the old names.
    QCOMPARE(w.entries(), names);
}

void WindowEventsTest::backspaceInTheEmptyListShowsTheIndexError()
{
    Window w;
    const auto& boxes = w.boxes;
    // The list has no entry for the caret to stand on, so the index named in the message is -1.
    QTest::keyClick(w.form->ListBox1, Qt::Key_Backspace);
    QCOMPARE(boxes.seen().size(), 1);
    QCOMPARE(boxes.seen().first().text, QStringLiteral("Indice de liste hors limites (-1)"));
    QCOMPARE(boxes.seen().first().icon, QMessageBox::Critical);
    // The error comes before the label is written and before Remove is enabled, so both are as at
    // the start.
    QCOMPARE(w.info(), QString());
    QVERIFY(!w.form->rmBttn->isEnabled());

    // The program goes on: a drop still works.
    QVERIFY(w.drop("file:///p/a\r\n"));
    QCOMPARE(w.total(), QStringLiteral("1"));
}

int main(int argc, char** argv)
{
    // The application object has to exist before a test makes its first widget. This main()
    // supplies a QuillmarkApplication, where QTEST_MAIN would make a plain QApplication.
    QuillmarkApplication application(argc, argv);
    WindowEventsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_events_test.moc"
