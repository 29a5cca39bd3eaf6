/*
 * Drives a shown TForm1 with synthetic key and mouse events, then checks which buttons reported a
 * click and whether the window is still visible. Each test builds its own KeyFixture, and start()
 * has to run before pressed(), because it creates the click spies that pressed() reads. Tests with
 * a partner ending in _data run once for each row that the partner adds. In these rows the widget
 * that gets the focus is given by its object name.
 */
#include "app/controls/bitmap_button.h"
#include "app/controls/file_list_view.h"
#include "app/controls/speed_button.h"
#include "app/window/main.h"
#include "tests/support/message_box_catcher.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Counts the presses of every button of a shown window.
struct KeyFixture {
    // Declared before the spies, so the spies are destroyed first, while the buttons they watch
    // still exist.
    std::unique_ptr<TForm1> form = std::make_unique<TForm1>();
    std::unique_ptr<QSignalSpy> rename, close, remove, up, down;

    // The spies are attached before the window is shown, so a click caused by showing it would be
    // counted too. Returns false if the window does not become active in time; without an active
    // window the focus set by focusOn() would not take effect.
    bool start()
    {
        form->rmBttn->setEnabled(true);  // so that it can take the focus
        rename = std::make_unique<QSignalSpy>(form->renameBttn, &QAbstractButton::clicked);
        close = std::make_unique<QSignalSpy>(form->BitBtn2, &QAbstractButton::clicked);
        remove = std::make_unique<QSignalSpy>(form->rmBttn, &QAbstractButton::clicked);
        up = std::make_unique<QSignalSpy>(form->UpBttn, &QAbstractButton::clicked);
        down = std::make_unique<QSignalSpy>(form->DownBttn, &QAbstractButton::clicked);
        form->show();
        return QTest::qWaitForWindowActive(form.get());
    }

    // The name must belong to a child of the form, as the result is used unchecked. Returning the
    // widget lets a test send the key straight to it.
    QWidget* focusOn(const QString& name)
    {
        auto* widget = form->findChild<QWidget*>(name);
        widget->setFocus();
        return widget;
    }

    // Puts all non-zero counts into one string, so that one comparison shows both that the
    // expected button was clicked and that no other was. One click on rename gives "renameBttn
    // x1", no click at all gives an empty string.
    QString pressed() const
    {
        QStringList names;
        if (rename->size())
            names << QString("renameBttn x%1").arg(rename->size());
        if (close->size())
            names << QString("BitBtn2 x%1").arg(close->size());
        if (remove->size())
            names << QString("rmBttn x%1").arg(remove->size());
        if (up->size() || down->size())
            names << "speed button";
        return names.join(", ");
    }
};

void addFocusRows(const std::function<void(const char*)>& add)
{
    for (const char* name : {"ListBox1", "prefixEdt", "suffixEdt", "renameBttn", "BitBtn2", "rmBttn"})
        add(name);
}

}  // namespace

class WindowKeysTest : public QObject {
    Q_OBJECT

private slots:
    void enterPressesDefaultOrFocusedButton_data();
    void enterPressesDefaultOrFocusedButton();
    void escPressesNothing_data();
    void escPressesNothing();
    void altFClosesFromAnywhere_data();
    void altFClosesFromAnywhere();
    void plainFClosesOnlyFromAButton_data();
    void plainFClosesOnlyFromAButton();
    void closeButtonClosesWindow();
    void speedButtonDoubleClickIsTwoClicks();
};

void WindowKeysTest::enterPressesDefaultOrFocusedButton_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<bool>("closes");
    for (const auto& [key, keyName] : {std::pair{Qt::Key_Return, "Return"}, std::pair{Qt::Key_Enter, "keypad Enter"}}) {
        // The column is declared as int, and QTest checks the type of each value streamed into a
        // row, so the enum is converted first.
        const int k = key;
        const char* kn = keyName;
        QTest::addRow("%s in ListBox1", kn) << "ListBox1" << k << "renameBttn x1" << false;
        QTest::addRow("%s in prefixEdt", kn) << "prefixEdt" << k << "renameBttn x1" << false;
        QTest::addRow("%s in suffixEdt", kn) << "suffixEdt" << k << "renameBttn x1" << false;
        QTest::addRow("%s on renameBttn", kn) << "renameBttn" << k << "renameBttn x1" << false;
        // With the focus on a button, Enter belongs to that button alone; renameBttn must not be
        // pressed along with it.
        QTest::addRow("%s on rmBttn", kn) << "rmBttn" << k << "rmBttn x1" << false;
        QTest::addRow("%s on BitBtn2", kn) << "BitBtn2" << k << "BitBtn2 x1" << true;
    }
}

void WindowKeysTest::enterPressesDefaultOrFocusedButton()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QString, pressed);
    QFETCH(bool, closes);
    KeyFixture fixture;
    QVERIFY(fixture.start());
    const MessageBoxCatcher notices;  // a rename run ends with its notice
    QTest::keyClick(fixture.focusOn(focus), Qt::Key(key));
    QCOMPARE(fixture.pressed(), pressed);
    QCOMPARE(fixture.form->isVisible(), !closes);
}

void WindowKeysTest::escPressesNothing_data()
{
    QTest::addColumn<QString>("focus");
    addFocusRows([](const char* name) { QTest::newRow(name) << QString(name); });
}

void WindowKeysTest::escPressesNothing()
{
    QFETCH(QString, focus);
    KeyFixture fixture;
    QVERIFY(fixture.start());
    QTest::keyClick(fixture.focusOn(focus), Qt::Key_Escape);
    // That nothing happens cannot be waited for, so events run for 150 ms to let a late click or
    // close show itself before the checks.
    QTest::qWait(150);
    QCOMPARE(fixture.pressed(), QString());
    QVERIFY(fixture.form->isVisible());
}

void WindowKeysTest::altFClosesFromAnywhere_data()
{
    QTest::addColumn<QString>("focus");
    addFocusRows([](const char* name) { QTest::newRow(name) << QString(name); });
}

void WindowKeysTest::altFClosesFromAnywhere()
{
    QFETCH(QString, focus);
    KeyFixture fixture;
    QVERIFY(fixture.start());
    QTest::keyClick(fixture.focusOn(focus), Qt::Key_F, Qt::AltModifier);
    // The close may follow the key event with a delay, so it is polled for. The click is compared
    // only afterwards, when the shortcut has had its effect.
    QTRY_VERIFY(!fixture.form->isVisible());
    QCOMPARE(fixture.pressed(), QString("BitBtn2 x1"));
}

void WindowKeysTest::plainFClosesOnlyFromAButton_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("closes");
    QTest::newRow("ListBox1") << "ListBox1" << false;
    QTest::newRow("prefixEdt") << "prefixEdt" << false;
    QTest::newRow("suffixEdt") << "suffixEdt" << false;
    QTest::newRow("renameBttn") << "renameBttn" << true;
    QTest::newRow("BitBtn2") << "BitBtn2" << true;
    QTest::newRow("rmBttn") << "rmBttn" << true;
}

void WindowKeysTest::plainFClosesOnlyFromAButton()
{
    QFETCH(QString, focus);
    QFETCH(bool, closes);
    KeyFixture fixture;
    QVERIFY(fixture.start());
    QWidget* widget = fixture.focusOn(focus);
    QTest::keyClick(widget, Qt::Key_F);
    QTest::qWait(150);
    QCOMPARE(fixture.form->isVisible(), !closes);
    QCOMPARE(fixture.pressed(), closes ? QString("BitBtn2 x1") : QString());
    // In an edit box the letter must arrive as text: "suffixEdt" starts with ".jpeg" and ends up
    // with ".jpegf". For other widgets the cast gives null and the check is skipped.
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        QVERIFY(edit->text().endsWith('f'));
}

void WindowKeysTest::closeButtonClosesWindow()
{
    KeyFixture fixture;
    QVERIFY(fixture.start());
    // No waiting here: the window has to be hidden by the time the mouse click returns.
    QTest::mouseClick(fixture.form->BitBtn2, Qt::LeftButton);
    QVERIFY(!fixture.form->isVisible());
    QCOMPARE(fixture.pressed(), QString("BitBtn2 x1"));
}

void WindowKeysTest::speedButtonDoubleClickIsTwoClicks()
{
    KeyFixture fixture;
    QVERIFY(fixture.start());
    SpeedButton* button = fixture.form->UpBttn;
    const QPoint centre = button->rect().center();
    const QPointF global = button->mapToGlobal(QPointF(centre));
    // What the window system sends for a double-click.
    const QEvent::Type sequence[] = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                     QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease};
    for (const QEvent::Type type : sequence) {
        const bool down = type != QEvent::MouseButtonRelease;
        // On a release the event still names the left button as its cause, but no button is held
        // down any more.
        QMouseEvent event(type, QPointF(centre), global, Qt::LeftButton,
                          down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(button, &event);
    }
    // The double-click event has to count as a second press, which gives two press and release
    // pairs and so two clicks.
    QCOMPARE(fixture.up->size(), 2);
    QCOMPARE(QApplication::focusWidget(), fixture.form->ListBox1);
}

// Creates the application object and runs the private slots as tests. The moc output is included
// below because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(WindowKeysTest)
#include "window_keys_test.moc"
