// Alt+Up, Alt+Down and Delete: each must leave the window exactly as a
// click on its button leaves it, from wherever the focus is, and type-to-find
// must find as before.

#include "app/controls/access_label.h"
#include "app/controls/bitmap_button.h"
#include "app/controls/file_list_view.h"
#include "app/window/main.h"
#include "app/controls/picture_box.h"
#include "app/controls/speed_button.h"
#include "tests/support/drop_events.h"
#include "tests/support/message_box_catcher.h"

#include <QLineEdit>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

namespace {

// A shown window with five entries of a folder that holds none of them,
// the second and the fourth selected by the user.
struct Window {
    std::unique_ptr<TForm1> form = std::make_unique<TForm1>();
    MessageBoxCatcher boxes;

    Window()
    {
        Form1 = form.get();
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QByteArray list;
        for (const char* name : {"apple", "banana", "cherry", "date", "elder"})
            list += QByteArray("file:///nowhere/") + name + "\r\n";
        sendDrop(form.get(), RawUriList(list), form->Image1->geometry().center());
        QTest::mouseClick(form->ListBox1->viewport(), Qt::LeftButton, {}, rowCentre(1));
        QTest::mouseClick(form->ListBox1->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(3));
    }
    ~Window() { Form1 = nullptr; }

    QPoint rowCentre(int row) const
    {
        return form->ListBox1->visualRect(form->ListBox1->model()->index(row, 0)).center();
    }

    // Everything that Up, Down or Remove may change.
    QString state() const
    {
        QStringList parts;
        for (int i = 0; i < form->fileList.count(); ++i)
            parts << QString::fromStdString(form->fileList.entry(i)) + (form->fileList.isSelected(i) ? "*" : "");
        parts << QString("caret %1").arg(form->fileList.caret());
        parts << "info " + form->infoLbl->text() << "total " + form->totLbl->text();
        parts << QString("remove %1").arg(form->rmBttn->isEnabled() ? "on" : "off");
        parts << QString("boxes %1").arg(boxes.seen().size());
        return parts.join(", ");
    }
};

using Press = std::function<void(Window&)>;

}  // namespace

Q_DECLARE_METATYPE(Press)

class WindowShortcutsTest : public QObject {
    Q_OBJECT

private slots:
    void keyDoesWhatItsButtonDoes_data();
    void keyDoesWhatItsButtonDoes();
    void deleteWhileRemoveIsDisabledReachesTheListAsBefore();
    void deleteInAnEditBoxDeletesText();
    void buttonsStillTakeNoFocus();
    void descriptionsNameTheKeys();
    void typeToFindFindsAsBeforeAfterTheKeys();
};

void WindowShortcutsTest::keyDoesWhatItsButtonDoes_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("focus");
    for (const char* focus : {"ListBox1", "prefixEdt", "suffixEdt", "renameBttn", "BitBtn2", "rmBttn"}) {
        QTest::addRow("Alt+Up, focus on %s", focus) << "UpBttn" << Qt::Key_Up
                                                    << Qt::KeyboardModifiers(Qt::AltModifier) << focus;
        QTest::addRow("Alt+Down, focus on %s", focus) << "DownBttn" << Qt::Key_Down
                                                      << Qt::KeyboardModifiers(Qt::AltModifier) << focus;
    }
    QTest::addRow("Delete in the list") << "rmBttn" << Qt::Key_Delete << Qt::KeyboardModifiers() << "ListBox1";
}

void WindowShortcutsTest::keyDoesWhatItsButtonDoes()
{
    QFETCH(QString, button);
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, focus);
    Window clicked, keyed;
    const QString before = keyed.state();
    QCOMPARE(before, clicked.state());
    QVERIFY(keyed.form->rmBttn->isEnabled());

    clicked.form->findChild<QAbstractButton*>(button)->click();
    keyed.form->findChild<QWidget*>(focus)->setFocus();
    QTest::keyClick(keyed.form->windowHandle(), key, modifiers);

    QCOMPARE(keyed.state(), clicked.state());
    QVERIFY(keyed.state() != before);
    QCOMPARE(QApplication::focusWidget(), keyed.form->findChild<QWidget*>(focus));
}

void WindowShortcutsTest::deleteWhileRemoveIsDisabledReachesTheListAsBefore()
{
    Window w;
    w.form->rmBttn->click();
    QVERIFY(!w.form->rmBttn->isEnabled());
    const QString before = w.state();
    w.form->ListBox1->setFocus();
    QTest::keyClick(w.form->windowHandle(), Qt::Key_Delete);
    QCOMPARE(w.state(), before);
}

void WindowShortcutsTest::deleteInAnEditBoxDeletesText()
{
    Window w;
    const QString before = w.state();
    w.form->suffixEdt->setFocus();
    w.form->suffixEdt->setCursorPosition(0);
    QTest::keyClick(w.form->windowHandle(), Qt::Key_Delete);
    QCOMPARE(w.form->suffixEdt->text(), QStringLiteral("jpeg"));
    QCOMPARE(w.state(), before);
}

void WindowShortcutsTest::buttonsStillTakeNoFocus()
{
    Window w;
    QCOMPARE(w.form->UpBttn->focusPolicy(), Qt::NoFocus);
    QCOMPARE(w.form->DownBttn->focusPolicy(), Qt::NoFocus);
    w.form->ListBox1->setFocus();
    QTest::keyClick(w.form->windowHandle(), Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), w.form->ListBox1);
}

void WindowShortcutsTest::descriptionsNameTheKeys()
{
    Window w;
    QCOMPARE(w.form->UpBttn->accessibleDescription(), QStringLiteral("Moves the selected files up (Alt+Up)"));
    QCOMPARE(w.form->DownBttn->accessibleDescription(),
             QStringLiteral("Moves the selected files down (Alt+Down)"));
    QCOMPARE(w.form->rmBttn->accessibleDescription(),
             QStringLiteral("Removes the selected files from the list (Delete)"));
}

// The keys are no characters: they add nothing to the search text, which
// goes on from the letters typed before them.
void WindowShortcutsTest::typeToFindFindsAsBeforeAfterTheKeys()
{
    Window w;
    std::int64_t now = 0;
    w.form->ListBox1->setClock([&now] { return now; });
    w.form->ListBox1->setFocus();
    QTest::keyClick(w.form->windowHandle(), Qt::Key_C);
    QCOMPARE(w.form->fileList.caret(), 2);
    QTest::keyClick(w.form->windowHandle(), Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(w.form->fileList.entry(1), std::string("cherry"));
    now += 100;
    QTest::keyClick(w.form->windowHandle(), Qt::Key_H);
    QCOMPARE(w.form->fileList.caret(), 1);
    QVERIFY(w.form->fileList.isSelected(1));
    now += 1000;
    QTest::keyClick(w.form->windowHandle(), Qt::Key_E);
    QCOMPARE(w.form->fileList.entry(w.form->fileList.caret()), std::string("elder"));
}

QTEST_MAIN(WindowShortcutsTest)
#include "window_shortcuts_test.moc"
