// Undo of rename runs in the window, on a scratch folder of the machine's
// disk: the menu item and Ctrl+Z, what the user is told, and the list.

#include "app/controls/access_label.h"
#include "app/controls/bitmap_button.h"
#include "app/controls/file_list_view.h"
#include "app/window/main.h"
#include "app/controls/picture_box.h"
#include "app/controls/speed_button.h"
#include "tests/support/drop_events.h"
#include "tests/support/message_box_catcher.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

using Entries = std::vector<std::string>;
using Trigger = std::function<void(TForm1&)>;
// Lets a data column hold a Trigger, which QFETCH then takes out again.
Q_DECLARE_METATYPE(Trigger)

namespace {

const Entries kPhotos{"IMG_1.JPG", "IMG_2.JPG", "IMG_3.JPG"};
// The names after a run with the prefix "Trip-": numbers count from 1 in list order.
const Entries kTrip{"Trip-1.jpeg", "Trip-2.jpeg", "Trip-3.jpeg"};

// A window over a scratch folder holding `names`, all of them dropped.
struct Window {
    // Declared before the form and so destroyed after it: the folder is still there while the
    // window goes.
    QTemporaryDir dir;
    std::unique_ptr<TForm1> form = std::make_unique<TForm1>();
    MessageBoxCatcher boxes;

    explicit Window(const Entries& names = kPhotos)
    {
        // Form1 is shared by the whole program, so only one Window may be alive at a time.
        Form1 = form.get();
        form->show();
        // Keys sent to the native window reach a control only while the window is active.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // Each file holds its first name as its content, so disk() can later tell which file ended
        // up under which name.
        for (const auto& name : names)
            write(name, name);
        drop(names);
    }
    // Runs before the members are destroyed, so Form1 is already null when the form goes.
    ~Window() { Form1 = nullptr; }

    std::string folder() const { return QFile::encodeName(dir.path()).toStdString() + "/"; }
    void write(const std::string& name, const std::string& content) const
    {
        // The stream is a temporary that closes at the end of the statement, so the content is in
        // the file before the next step. An existing file of that name is overwritten.
        std::ofstream(folder() + name, std::ios::binary) << content;
    }
    void drop(const Entries& names) const
    {
        // One line per name, in the order given, which becomes the order of the list. The paths go
        // in as raw bytes, without percent-encoding.
        QByteArray list;
        for (const auto& name : names)
            list += "file://" + QByteArray::fromStdString(folder() + name) + "\r\n";
        sendDrop(form.get(), RawUriList(list), form->Image1->geometry().center());
    }
    // Name -> content of every file in the folder.
    std::map<std::string, std::string> disk() const
    {
        // A map makes the order in which the folder is read irrelevant, and comparing it whole
        // also catches a file too many or too few.
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder())) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in), {}};
        }
        return files;
    }
    Entries entries() const
    {
        // Reads the window's list, while shown() reads the view's model; an undo has to reach
        // both.
        Entries result;
        for (int i = 0; i < form->fileList.count(); ++i)
            result.push_back(form->fileList.entry(i));
        return result;
    }
    QStringList shown() const
    {
        QStringList rows;
        for (int i = 0; i < form->ListBox1->model()->rowCount(); ++i)
            rows << form->ListBox1->model()->index(i, 0).data().toString();
        return rows;
    }
    void rename(const QString& prefix)
    {
        form->prefixEdt->setText(prefix);
        form->renameBttn->click();
    }
    // A notice took the focus away, and the offscreen platform has no
    // window manager to give it back.
    void activate() const
    {
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    // Empty when no box was seen, since last() may not be called on an empty list; a comparison
    // with a text then fails normally.
    QString lastBox() const { return boxes.seen().isEmpty() ? QString() : boxes.seen().last().text; }
};

std::map<std::string, std::string> filesNamedAsTheirContent(const Entries& names)
{
    // The folder as the constructor of Window leaves it, and as a complete undo should leave it
    // again.
    std::map<std::string, std::string> files;
    for (const auto& name : names)
        files[name] = name;
    return files;
}

}  // namespace

// Each test builds its own Window, and with it its own folder and list, so the tests do not depend
// on each other's order.
class UndoRenameTest : public QObject {
    Q_OBJECT

private slots:
    void undoRestoresTheNamesAndTellsSo_data();
    void undoRestoresTheNamesAndTellsSo();
    void menuItemIsEnabledOnlyWithARunToUndo();
    void menuItemActsAtOnceOnAClick();
    void ctrlZInAnEditBoxUndoesTheTyping();
    void fileThatKeepsItsNewNameIsReported();
    void undoAfterTheListChanged();
    void failedSyncIsReportedAsAfterARun();
    void screenReaderReadsTheItemAndItsKey();
};

void UndoRenameTest::undoRestoresTheNamesAndTellsSo_data()
{
    QTest::addColumn<Trigger>("trigger");
    QTest::newRow("Ctrl+Z in the list") << Trigger([](TForm1& form) {
        form.ListBox1->setFocus();
        // The key goes to the window, which hands it on by focus, so the row shows that the
        // shortcut works while this control has the focus.
        QTest::keyClick(form.windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    });
    QTest::newRow("Ctrl+Z on Rename") << Trigger([](TForm1& form) {
        form.renameBttn->setFocus();
        QTest::keyClick(form.windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    });
    QTest::newRow("the menu item") << Trigger([](TForm1& form) { form.Undo1->trigger(); });
}

// Three photos, prefix "Trip-", Enter in the list: Undo brings the camera's
// names back, on the disk and in the list, and leaves the labels and Remove
// as a run leaves them.
void UndoRenameTest::undoRestoresTheNamesAndTellsSo()
{
    QFETCH(Trigger, trigger);
    Window w;
    w.form->prefixEdt->setText("Trip-");
    w.form->ListBox1->setFocus();
    QTest::keyClick(w.form->ListBox1, Qt::Key_Return);
    QCOMPARE(w.disk(), (std::map<std::string, std::string>{
                           {"Trip-1.jpeg", "IMG_1.JPG"}, {"Trip-2.jpeg", "IMG_2.JPG"}, {"Trip-3.jpeg", "IMG_3.JPG"}}));
    // A mark and an enabled Remove are set up so that the checks below can see the undo clear the
    // one and leave the other.
    w.form->fileList.setSelected(1, true);
    w.form->rmBttn->setEnabled(true);
    const QString folderLabel = w.form->infoLbl->text();
    w.activate();

    trigger(*w.form);

    QCOMPARE(w.disk(), filesNamedAsTheirContent(kPhotos));
    QCOMPARE(w.entries(), kPhotos);
    QCOMPARE(w.shown(), (QStringList{"IMG_1.JPG", "IMG_2.JPG", "IMG_3.JPG"}));
    // One box for the run and one for the undo.
    QCOMPARE(w.boxes.seen().size(), 2);
    QCOMPARE(w.lastBox(), QStringLiteral("Names restored ! :-)"));
    QCOMPARE(w.boxes.seen().last().icon, QMessageBox::NoIcon);
    for (int i = 0; i < 3; ++i)
        QVERIFY(!w.form->fileList.isSelected(i));
    // The view keeps a selection apart from the list's marks, so it is checked as well.
    QVERIFY(w.form->ListBox1->selectionModel()->selectedIndexes().isEmpty());
    QCOMPARE(w.form->infoLbl->text(), folderLabel);
    QCOMPARE(w.form->totLbl->text(), QStringLiteral("3"));
    QVERIFY(w.form->rmBttn->isEnabled());
}

void UndoRenameTest::menuItemIsEnabledOnlyWithARunToUndo()
{
    Window w;
    QVERIFY(!w.form->Undo1->isEnabled());
    // Ctrl+Z with nothing to undo changes nothing.
    QTest::keyClick(w.form->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(w.boxes.seen().isEmpty());

    w.rename("Trip-");
    QVERIFY(w.form->Undo1->isEnabled());
    // A second run on top of the first. One undo leads back to the Trip- names only, the next to
    // the camera's: runs are taken back one at a time, the last one first.
    w.rename("Day-");
    w.form->Undo1->trigger();
    QCOMPARE(w.entries(), kTrip);
    QVERIFY(w.form->Undo1->isEnabled());
    w.form->Undo1->trigger();
    QCOMPARE(w.entries(), kPhotos);
    QCOMPARE(w.disk(), filesNamedAsTheirContent(kPhotos));
    QVERIFY(!w.form->Undo1->isEnabled());

    // A run that renamed nothing gives nothing to undo.
    w.write("Trip-1.jpeg", "theirs");
    w.write("Trip-2.jpeg", "theirs");
    w.write("Trip-3.jpeg", "theirs");
    // All three target names are taken by other files, so not one rename succeeds and the item
    // stays disabled.
    w.rename("Trip-");
    QVERIFY(!w.form->Undo1->isEnabled());
}

// On the bar, as About: a click acts at once, and the bar keeps its height.
void UndoRenameTest::menuItemActsAtOnceOnAClick()
{
    Window w;
    const int barHeight = w.form->MainMenu1->height();
    w.rename("Trip-");
    const QRect item = w.form->MainMenu1->actionGeometry(w.form->Undo1);
    QVERIFY(item.right() < w.form->MainMenu1->actionGeometry(w.form->About1).left());
    QTest::mouseClick(w.form->MainMenu1, Qt::LeftButton, {}, item.center());
    // Keeps the event loop running until the names are back, so it does not matter whether the
    // action runs within the click or just after it.
    QTRY_COMPARE(w.entries(), kPhotos);
    QCOMPARE(w.lastBox(), QStringLiteral("Names restored ! :-)"));
    QCOMPARE(w.form->MainMenu1->height(), barHeight);
    // bottom() of a QRect is its last row inside, so the central widget starts one below it, with
    // neither gap nor overlap.
    QCOMPARE(w.form->centralWidget()->y(), w.form->MainMenu1->geometry().bottom() + 1);
}

// An edit box keeps its own Ctrl+Z, as every edit box on the desktop: it
// takes back the typing, and the run stays.
void UndoRenameTest::ctrlZInAnEditBoxUndoesTheTyping()
{
    Window w;
    w.form->prefixEdt->setFocus();
    // Typed and not set with setText(), which clears the box's undo history and would leave Ctrl+Z
    // nothing to take back.
    QTest::keyClicks(w.form->prefixEdt, "Trip-");
    QTest::keyClick(w.form->prefixEdt, Qt::Key_Return);
    QCOMPARE(w.entries(), kTrip);
    w.activate();
    // Without the focus back in the edit box, the key below would test another control.
    QCOMPARE(QApplication::focusWidget(), w.form->prefixEdt);
    QTest::keyClick(w.form->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.entries(), kTrip);
    QCOMPARE(w.form->prefixEdt->text(), QString());
    // With the focus in the list the same key undoes the run, which shows that the first Ctrl+Z
    // did not use it up.
    w.form->ListBox1->setFocus();
    QTest::keyClick(w.form->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.entries(), kPhotos);
}

void UndoRenameTest::fileThatKeepsItsNewNameIsReported()
{
    Window w;
    w.rename("Trip-");
    // Three entries meet three outcomes: IMG_1.JPG is free, IMG_2.JPG is now another file's name,
    // and the third file is gone from the folder.
    w.write("IMG_2.JPG", "theirs");
    std::filesystem::remove(w.folder() + "Trip-3.jpeg");
    w.form->Undo1->trigger();

    QCOMPARE(w.disk(), (std::map<std::string, std::string>{
                           {"IMG_1.JPG", "IMG_1.JPG"}, {"IMG_2.JPG", "theirs"}, {"Trip-2.jpeg", "IMG_2.JPG"}}));
    // Entries that could not be restored keep the name they had, even the one whose file no longer
    // exists.
    QCOMPARE(w.entries(), (Entries{"IMG_1.JPG", "Trip-2.jpeg", "Trip-3.jpeg"}));
    QCOMPARE(w.boxes.seen().last().icon, QMessageBox::Warning);
    // The third entry is reported before the second, the reverse of the order in which the run
    // numbered them.
    QCOMPARE(w.lastBox(), QStringLiteral("2 of 3 files could not get their old names back:\n"
                                         "Trip-3.jpeg -> IMG_3.JPG: %1\n"
                                         "Trip-2.jpeg -> IMG_2.JPG: %2")
                              .arg(QString::fromStdString(std::make_error_code(std::errc::no_such_file_or_directory).message()),
                                   QString::fromStdString(std::make_error_code(std::errc::file_exists).message())));
    // The attempt uses up the run even though two of its files failed.
    QVERIFY(!w.form->Undo1->isEnabled());
}

// Moved, removed and newly dropped entries: the disk is restored all the
// same, and only the rows that show a restored file change.
void UndoRenameTest::undoAfterTheListChanged()
{
    Window w;
    w.rename("Trip-");
    w.form->fileList.setSelected(0, true);
    w.form->DownBttn->click();  // Trip-2, Trip-1, Trip-3
    // The mark moved down with its entry, from row 0 to row 1, and has to be cleared there;
    // otherwise Remove would take Trip-1.jpeg as well.
    w.form->fileList.setSelected(1, false);
    w.form->fileList.setSelected(2, true);
    // click() does nothing on a disabled button, and no click of a user has enabled this one.
    w.form->rmBttn->setEnabled(true);
    w.form->rmBttn->click();  // Trip-2, Trip-1
    w.write("new.jpg", "new");
    w.drop({"new.jpg"});
    w.form->Undo1->trigger();

    QCOMPARE(w.entries(), (Entries{"IMG_2.JPG", "IMG_1.JPG", "new.jpg"}));
    QCOMPARE(w.shown(), (QStringList{"IMG_2.JPG", "IMG_1.JPG", "new.jpg"}));
    // Trip-3.jpeg had left the list but not the disk, so its file gets its old name too, though no
    // row shows it.
    auto expected = filesNamedAsTheirContent(kPhotos);
    expected["new.jpg"] = "new";
    QCOMPARE(w.disk(), expected);
    QCOMPARE(w.form->totLbl->text(), QStringLiteral("3"));
    QCOMPARE(w.lastBox(), QStringLiteral("Names restored ! :-)"));
}

// The machine's disk, whose folder syncs fail once `failing` is set.
class FailingSyncs : public quillmark::PosixFileSystem {
public:
    bool failing = false;

protected:
    // Passes on to the real sync until `failing` is set, so the run succeeds and only the undo
    // meets the error. The result is an errno value: EIO reaches the box as the text of io_error.
    int syncDescriptor(int fd) override { return failing ? EIO : PosixFileSystem::syncDescriptor(fd); }
};

void UndoRenameTest::failedSyncIsReportedAsAfterARun()
{
    Window w;
    FailingSyncs disk;
    w.form->setFileSystem(disk);
    w.rename("Trip-");
    disk.failing = true;
    w.form->Undo1->trigger();

    // The files did get their old names; the warning is only about whether the change would
    // survive on the disk.
    QCOMPARE(w.disk(), filesNamedAsTheirContent(kPhotos));
    QCOMPARE(w.entries(), kPhotos);
    QCOMPARE(w.boxes.seen().last().icon, QMessageBox::Warning);
    QCOMPARE(w.lastBox(), QStringLiteral("Old names in %1 may not be on the disk: %2")
                              .arg(QString::fromStdString(w.folder()),
                                   QString::fromStdString(std::make_error_code(std::errc::io_error).message())));
    QVERIFY(!w.form->Undo1->isEnabled());
}

// What a screen reader reads off the menu bar: the item's name and its key.
void UndoRenameTest::screenReaderReadsTheItemAndItsKey()
{
    Window w;
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(w.form->MainMenu1);
    QVERIFY(bar);
    QCOMPARE(bar->childCount(), 2);
    QAccessibleInterface* item = bar->child(0);
    QCOMPARE(item->role(), QAccessible::MenuItem);
    QCOMPARE(item->text(QAccessible::Name), QStringLiteral("Undo rename"));
    QCOMPARE(item->text(QAccessible::Description),
             QStringLiteral("Gives the files of the last rename their old names back (Ctrl+Z)"));
    QCOMPARE(item->text(QAccessible::Accelerator), QStringLiteral("Ctrl+Z"));
    QCOMPARE(item->parent()->object(), w.form->MainMenu1);
    QCOMPARE(bar->indexOfChild(item), 0);
    // Only the sizes can be compared: rect() is in screen coordinates, actionGeometry() in those
    // of the menu bar.
    QCOMPARE(item->rect().size(), w.form->MainMenu1->actionGeometry(w.form->Undo1).size());
    QVERIFY(item->state().disabled);
    QCOMPARE(bar->child(1)->text(QAccessible::Name), QStringLiteral("About"));
    QCOMPARE(bar->child(1)->text(QAccessible::Description), QString());

    // Pressed by a screen reader as by a click.
    w.rename("Trip-");
    // The same interface object now tells the new state, so a screen reader need not ask the bar
    // for the item again.
    QVERIFY(!item->state().disabled);
    QAccessibleActionInterface* press = item->actionInterface();
    QVERIFY(press);
    QCOMPARE(press->keyBindingsForAction(QAccessibleActionInterface::pressAction()), QStringList{"Ctrl+Z"});
    press->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(w.entries(), kPhotos);
}

QTEST_MAIN(UndoRenameTest)
#include "undo_rename_test.moc"
