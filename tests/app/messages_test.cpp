/*
 * Tests the texts and boxes that the window shows, and how an error thrown in a handler becomes an
 * error box instead of unwinding through Qt. Most error tests send an event to a Thrower, whose
 * handler runs inside carryErrors(); the error is kept there and shown as a box while the
 * application delivers the event. A MessageBoxCatcher, made before the box can open, records what
 * was shown. The event tests need the application object that main() makes, as a plain
 * QApplication would show no box.
 */
#include "app/controls/file_list_view.h"
#include "app/display/display_text.h"
#include "app/window/main.h"
#include "app/window/message_boxes.h"
#include "app/window/quillmark_application.h"
#include "core/file_list.h"
#include "tests/support/message_box_catcher.h"

#include <QMenuBar>
#include <QTest>

#include <stdexcept>

namespace {

// Throws from its own event handling, as a window handler would.
// A handler that Qt calls, as the window's are: through carryErrors, so
// that its error gets past Qt's frames.
class Thrower : public QObject {
public:
    // Has to be set before a User event is sent: calling an empty std::function throws an error of
    // its own.
    std::function<void()> doThrow;

protected:
    // QObject::event() answers true for a User event and false for one it has no use for, such as
    // Enter. The answer here is thus true even when doThrow failed, and the false that the tests
    // then expect from sendEvent() comes from the application.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User)
            QuillmarkApplication::carryErrors(doThrow);
        return QObject::event(event);
    }
};

}  // namespace

// Qt Test runs each private slot as a test, and before a slot X calls X_data(), if there is one,
// for the rows that X is run with.
class MessagesTest : public QObject {
    Q_OBJECT

private slots:
    void titleFromExecutable_data();
    void titleFromExecutable();
    void fullStop_data();
    void fullStop();
    void displayText_data();
    void displayText();
    void errorFromHandlerReachesErrorBox_data();
    void errorFromHandlerReachesErrorBox();
    void notifyAnswersAsTheReceiverDid_data();
    void notifyAnswersAsTheReceiverDid();
    void firstOfTwoCarriedErrorsIsShown();
    void handlerEmittedOutsideAnEventKeepsItsError();
    void backspaceInEmptyListShowsIndexError();
    void shortBoxIsItsLeastWidth_data();
    void shortBoxIsItsLeastWidth();
    void noticeHasNoIconAndOneOkButton_data();
    void noticeHasNoIconAndOneOkButton();
    void aboutOnTheMenuBarShowsCreditAtOnce();
};

// The title is the file name after the last slash, cut at its first dot, with its first character
// kept and the rest in lower case. "/opt/Quill.Mark.exe" gives "Quill.Mark.exe", then "Quill";
// "quillMark" gives "quillmark".
void MessagesTest::titleFromExecutable_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("plain") << "/usr/bin/Quillmark" << "Quillmark";
    QTest::newRow("extension") << "C:/Apps/Quillmark.exe" << "Quillmark";
    QTest::newRow("upper case") << "/opt/QUILLMARK" << "Quillmark";
    QTest::newRow("first letter kept") << "/opt/quillMark" << "quillmark";
    QTest::newRow("cut at first dot") << "/opt/Quill.Mark.exe" << "Quill";
    QTest::newRow("dot in folder only") << "/opt/v1.0/Quillmark" << "Quillmark";
    QTest::newRow("digits and signs") << "/bin/X11-Tool_B" << "X11-tool_b";
    // The cut at the first dot leaves nothing here, and the title is empty.
    QTest::newRow("dot first") << "/bin/.Quillmark" << "";
}

void MessagesTest::titleFromExecutable()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    // Without the :: the name would mean this slot, which hides the free function and takes no
    // argument.
    QCOMPARE(::titleFromExecutable(path), title);
}

// The last byte decides: a full stop is added when it is above '.' (0x2E). So '/' (0x2F) gets one,
// while '-' (0x2D), ')' (0x29), a space and '.' itself do not.
void MessagesTest::fullStop_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("letter") << QByteArray("Erreur JPEG #42 x") << QByteArray("Erreur JPEG #42 x.");
    QTest::newRow("digit") << QByteArray("Erreur JPEG #42") << QByteArray("Erreur JPEG #42.");
    QTest::newRow("closing parenthesis") << QByteArray("Indice de liste hors limites (-1)")
                                         << QByteArray("Indice de liste hors limites (-1)");
    QTest::newRow("full stop") << QByteArray("Done.") << QByteArray("Done.");
    QTest::newRow("slash, just above") << QByteArray("a/") << QByteArray("a/.");
    QTest::newRow("hyphen, just below") << QByteArray("a-") << QByteArray("a-");
    QTest::newRow("space") << QByteArray("a ") << QByteArray("a ");
    // 0xE9 is negative where char is signed, so this row fails if the bytes are compared without
    // being made unsigned.
    QTest::newRow("high byte") << QByteArray("z\xe9") << QByteArray("z\xe9.");
    QTest::newRow("UTF-8 letter") << QByteArray("virgule flottante \xc3\xa9")
                                  << QByteArray("virgule flottante \xc3\xa9.");
    // There is no last byte to look at, and nothing is added.
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void MessagesTest::fullStop()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, shown);
    QCOMPARE(QByteArray::fromStdString(withFullStop(message.toStdString())), shown);
}

// Bytes that are valid UTF-8 are shown as such; a byte that is not stands for the Latin-1
// character of the same number.
void MessagesTest::displayText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QByteArray("IMG_0001.JPG") << QString("IMG_0001.JPG");
    QTest::newRow("utf-8") << QByteArray("caf\xc3\xa9.jpg") << QString::fromUtf8("caf\xc3\xa9.jpg");
    // In UTF-8, 0xE9 opens a sequence of three bytes, which ".j" cannot continue. It is read as
    // U+00E9, the same letter as in the row above.
    QTest::newRow("latin-1 byte") << QByteArray("caf\xe9.jpg") << QString::fromUtf8("caf\xc3\xa9.jpg");
    // 0x80 cannot begin a UTF-8 character, so it becomes U+0080, written c2 80 in the expected
    // text.
    QTest::newRow("lone continuation") << QByteArray("a\x80z") << QString::fromUtf8("a\xc2\x80z");
}

void MessagesTest::displayText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(bytesForDisplay(bytes.toStdString()), text);
}

void MessagesTest::errorFromHandlerReachesErrorBox_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    // The full stop rule holds in the box too: "#53" ends in a digit and gets one, "(7)" in the
    // next row does not.
    QTest::newRow("library error") << 0 << "Erreur JPEG #53.";
    QTest::newRow("list index error") << 1 << "Indice de liste hors limites (7)";
    QTest::newRow("not a std::exception") << 2 << "Exception inconnue.";
}

void MessagesTest::errorFromHandlerReachesErrorBox()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    Thrower thrower;
    thrower.doThrow = [kind] {
        if (kind == 0)
            throw std::runtime_error("Erreur JPEG #53");
        if (kind == 1)
            throw quillmark::ListIndexError(7);
        // An int has no what() to show, so the box falls back on a fixed text.
        throw 42;
    };
    // The box opens and closes within sendEvent(), so the catcher must stand before it, and what
    // it saw can be read right after.
    MessageBoxCatcher catcher;
    QEvent event(QEvent::User);
    QCOMPARE(QCoreApplication::sendEvent(&thrower, &event), false);
    QCOMPARE(catcher.seen().size(), 1);
    const auto& box = catcher.seen().first();
    QCOMPARE(box.text, text);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.title, applicationTitle());
    QCOMPARE(box.buttonCount, 1);
    QCOMPARE(box.buttonText, QString("OK"));
    QVERIFY(box.modal);

    // The program goes on: the next event is handled as usual.
    thrower.doThrow = [] {};
    QEvent next(QEvent::User);
    QCOMPARE(QCoreApplication::sendEvent(&thrower, &next), true);
    QCOMPARE(catcher.seen().size(), 1);
}

// What Qt is told of an event decides whether it goes on to the parent.
void MessagesTest::notifyAnswersAsTheReceiverDid_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("throws");
    QTest::addColumn<bool>("handled");
    QTest::newRow("handled") << int(QEvent::User) << false << true;
    // Enter does not run doThrow at all; the false is QObject's own answer and must come through
    // unchanged, with no box.
    QTest::newRow("handled by no one") << int(QEvent::Enter) << false << false;
    QTest::newRow("handler failed") << int(QEvent::User) << true << false;
}

void MessagesTest::notifyAnswersAsTheReceiverDid()
{
    QFETCH(int, type);
    QFETCH(bool, throws);
    QFETCH(bool, handled);
    Thrower thrower;
    thrower.doThrow = [throws] {
        if (throws)
            throw std::runtime_error("Erreur JPEG #53");
    };
    MessageBoxCatcher catcher;
    QEvent event{QEvent::Type(type)};
    QCOMPARE(QCoreApplication::sendEvent(&thrower, &event), handled);
    QCOMPARE(catcher.seen().size(), throws ? 1 : 0);
}

// Each handler runs once; of two errors within one event, the second follows
// from the first, and only the first is shown.
void MessagesTest::firstOfTwoCarriedErrorsIsShown()
{
    int runs = 0;
    Thrower thrower;
    // event() already runs this inside carryErrors(), so the two calls below are nested in a
    // third. The first must return in spite of its error, or the second handler would not run and
    // runs would stay at 1.
    thrower.doThrow = [&] {
        QuillmarkApplication::carryErrors([&] {
            ++runs;
            throw std::runtime_error("Erreur JPEG #53");
        });
        QuillmarkApplication::carryErrors([&] {
            ++runs;
            throw quillmark::ListIndexError(7);
        });
    };
    MessageBoxCatcher catcher;
    QEvent event(QEvent::User);
    QCOMPARE(QCoreApplication::sendEvent(&thrower, &event), false);
    QCOMPARE(runs, 2);
    QCOMPARE(catcher.seen().size(), 1);
    QCOMPARE(catcher.seen().first().text, QString("Erreur JPEG #53."));
}

// A signal emitted by the program itself, outside any event: the window's
// handler must not throw through the emit, which is Qt's frames; its error
// is raised with the next event.
void MessagesTest::handlerEmittedOutsideAnEventKeepsItsError()
{
    TForm1 form;
    MessageBoxCatcher catcher;
    bool escaped = false;
    try {
        // The click handler on an empty list: its caret is -1.
        emit form.ListBox1->userSelectionChanged();
    } catch (...) {
        escaped = true;
    }
    QVERIFY(!escaped);
    // This handler does nothing, so the box counted below can only come from the error kept since
    // the emit.
    Thrower next;
    next.doThrow = [] {};
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&next, &event);
    QCOMPARE(catcher.seen().size(), 1);
    QCOMPARE(catcher.seen().first().text, QString("Indice de liste hors limites (-1)"));
}

// The caret of an empty list is -1, and isSelected(-1) throws the list's index error. Backspace
// makes the view emit its signal even with no rows, so the error arises inside a key event and is
// shown before keyClick() returns.
void MessagesTest::backspaceInEmptyListShowsIndexError()
{
    quillmark::FileList list;
    FileListView view;
    view.setFileList(list);
    int clicks = 0;
    // What the window's click handler asks first, connected as the window
    // connects its handlers.
    connect(&view, &FileListView::userSelectionChanged, &view, [&] {
        QuillmarkApplication::carryErrors([&] {
            ++clicks;
            (void)list.isSelected(list.caret());
        });
    });
    MessageBoxCatcher catcher;
    QTest::keyClick(&view, Qt::Key_Backspace);
    QCOMPARE(clicks, 1);
    QCOMPARE(catcher.seen().size(), 1);
    QCOMPARE(catcher.seen().first().text, QString("Indice de liste hors limites (-1)"));

    // The count goes to 2, not 3: the first error is not shown again, and the view still answers
    // keys after it.
    QTest::keyClick(&view, Qt::Key_Backspace);
    QCOMPARE(clicks, 2);
    QCOMPARE(catcher.seen().size(), 2);
}

// A box whose text is short is as wide as its least width, its margins
// within it, not one pixel more: where the buttons stand is the same in every
// short box.
void MessagesTest::shortBoxIsItsLeastWidth_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("notice") << 0;
    QTest::newRow("warning") << 1;
    QTest::newRow("error") << 2;
}

void MessagesTest::shortBoxIsItsLeastWidth()
{
    QFETCH(int, kind);
    int width = 0;
    // The box is gone when the show function returns, so its width is taken while it is open;
    // Return then closes it. If no box came, width would stay 0.
    MessageBoxCatcher catcher([&](QMessageBox& box) {
        width = box.width();
        QTest::keyClick(&box, Qt::Key_Return);
    });
    if (kind == 0)
        showNotice("Done.");
    else if (kind == 1)
        showWarning("Done.");
    else
        showErrorBox("Done");
    QCOMPARE(catcher.seen().size(), 1);
    QCOMPARE(width, leastBoxWidth());
}

void MessagesTest::noticeHasNoIconAndOneOkButton_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    // QMessageBox makes a sole button its escape button too, so Esc answers this box just as Enter
    // does.
    QTest::newRow("Esc") << int(Qt::Key_Escape);
}

void MessagesTest::noticeHasNoIconAndOneOkButton()
{
    QFETCH(int, key);
    MessageBoxCatcher catcher(MessageBoxCatcher::pressKey(Qt::Key(key)));
    showNotice("Files renamed ! :-)");
    QCOMPARE(catcher.seen().size(), 1);
    const auto& box = catcher.seen().first();
    QCOMPARE(box.text, QString("Files renamed ! :-)"));
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.title, applicationTitle());
    QCOMPARE(box.buttonCount, 1);
    QCOMPARE(box.buttonText, QString("OK"));
    QVERIFY(box.centredOnScreen);
    QVERIFY(box.modal);
    QVERIFY(catcher.closedBox());
}

void MessagesTest::aboutOnTheMenuBarShowsCreditAtOnce()
{
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // With no menu under it, the item acts on the click itself instead of opening a list.
    QVERIFY(form.About1->menu() == nullptr);
    MessageBoxCatcher catcher;
    // The item has a place to click only once the menu bar is laid out, hence the wait for the
    // window above.
    const QRect item = form.MainMenu1->actionGeometry(form.About1);
    QVERIFY(item.isValid());
    QTest::mouseClick(form.MainMenu1, Qt::LeftButton, {}, item.center());
    // The box may open after mouseClick() has returned, so the count is polled.
    QTRY_COMPARE(catcher.seen().size(), 1);
    const auto& box = catcher.seen().first();
    // The credit is checked by form alone: one line, two parts around a single " : ", the first
    // not empty and the second with an '@'.
    const auto parts = box.text.split(" : ");
    QCOMPARE(parts.size(), 2);
    QVERIFY(!parts[0].isEmpty());
    QVERIFY(parts[1].contains('@'));
    QVERIFY(!box.text.contains('\n'));
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.title, applicationTitle());
}

// QTEST_MAIN would make a plain QApplication. The application's own class is made here instead,
// before any widget, since its event delivery is what turns carried errors into boxes.
int main(int argc, char** argv)
{
    QuillmarkApplication application(argc, argv);
    MessagesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "messages_test.moc"
