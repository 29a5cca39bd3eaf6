#include "app/window/main.h"

#include "app/controls/access_label.h"
#include "app/controls/bitmap_button.h"
#include "app/controls/file_list_view.h"
#include "app/controls/picture_box.h"
#include "app/controls/speed_button.h"
#include "app/display/display_text.h"
#include "app/display/preview_image.h"
#include "app/display/wait_cursor.h"
#include "app/window/font_choice.h"
#include "app/window/input_blocker.h"
#include "app/window/key_rules.h"
#include "app/window/message_boxes.h"
#include "app/window/quillmark_application.h"
#include "app/window/rename_progress_box.h"
#include "app/window/ui_main.h"
#include "app/window/undo_run.h"
#include "app/window/window_shortcuts.h"
#include "core/jpeg_decoder.h"
#include "core/preview.h"
#include "core/rename_report.h"
#include "core/sequence_rename.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFontMetrics>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <utility>

TForm1* Form1 = nullptr;

QFont TForm1::storedFont()
{
    return chooseStoredFont();
}

TForm1::TForm1(QWidget* parent) : TForm1(storedFont(), parent) {}

TForm1::TForm1(const QFont& font, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TForm1>())
{
    // The font comes first so that every control is made, and every label
    // measured, in it.
    setFont(font);
    textHeight_ = QFontMetrics(this->font()).height();
    ui_->setupUi(this);
    bindControls();
    layout_ = StoredLayout(this->font(), *clientArea_);
    scaleBoxesLike(layout_.scale());
    nameForScreenReaders();
    MainMenu1->setFont(QApplication::font(MainMenu1));
    ListBox1->setFileList(fileList);
    layout_.apply(*this, *clientArea_);
    ListBox1->setItemHeight(scaled(storedTextHeight));
    connectHandlers();
    installKeyRules();
    ListBox1->setFocus();
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::bindControls()
{
    ListBox1 = ui_->ListBox1;
    renameBttn = ui_->renameBttn;
    BitBtn2 = ui_->BitBtn2;
    rmBttn = ui_->rmBttn;
    UpBttn = ui_->UpBttn;
    DownBttn = ui_->DownBttn;
    Image1 = ui_->Image1;
    prefixEdt = ui_->prefixEdt;
    suffixEdt = ui_->suffixEdt;
    Label1 = ui_->Label1;
    Label2 = ui_->Label2;
    Label3 = ui_->Label3;
    infoLbl = ui_->infoLbl;
    Label4 = ui_->Label4;
    totLbl = ui_->totLbl;
    MainMenu1 = ui_->MainMenu1;
    About1 = ui_->About1;
    Undo1 = ui_->Undo1;
    scrollBox_ = ui_->scrollBox;
    clientArea_ = ui_->clientArea;
}

// Screen readers announce a control by its accessible name; these are the
// captions beside each control, without the colon.
void TForm1::nameForScreenReaders()
{
    prefixEdt->setAccessibleName(QStringLiteral("Prefix"));
    suffixEdt->setAccessibleName(QStringLiteral("Suffix"));
    ListBox1->setAccessibleName(QStringLiteral("Files"));
    infoLbl->setAccessibleName(QStringLiteral("Current dir"));
    totLbl->setAccessibleName(QStringLiteral("Total files"));
}

// Qt calls the handlers from its own frames, which their errors must not
// travel through; see QuillmarkApplication::carryErrors.
std::function<void()> TForm1::calledByQt(void (TForm1::*handler)())
{
    return [this, handler] { QuillmarkApplication::carryErrors([this, handler] { (this->*handler)(); }); };
}

void TForm1::connectHandlers()
{
    connect(ListBox1, &FileListView::userSelectionChanged, this, calledByQt(&TForm1::ListBox1Click));
    connect(rmBttn, &QAbstractButton::clicked, this, calledByQt(&TForm1::rmBttnClick));
    connect(UpBttn, &QAbstractButton::clicked, this, calledByQt(&TForm1::UpBttnClick));
    connect(DownBttn, &QAbstractButton::clicked, this, calledByQt(&TForm1::DownBttnClick));
    connect(renameBttn, &QAbstractButton::clicked, this, calledByQt(&TForm1::renameBttnClick));
    connect(About1, &QAction::triggered, this, calledByQt(&TForm1::About1Click));
    connect(Undo1, &QAction::triggered, this, calledByQt(&TForm1::Undo1Click));
}

// Enter presses the default button from the list and the edit boxes, and
// the focused button elsewhere; a button's access key works from any
// button without Alt.
void TForm1::installKeyRules()
{
    using Role = KeyRules::Role;
    new KeyRules(*renameBttn,
                 {{ListBox1, Role::EntersDefault},
                  {prefixEdt, Role::EntersDefault},
                  {suffixEdt, Role::EntersDefault},
                  {renameBttn, Role::FocusedButton},
                  {BitBtn2, Role::FocusedButton},
                  {rmBttn, Role::FocusedButton},
                  {UpBttn, Role::AccessKeyButton},
                  {DownBttn, Role::AccessKeyButton}},
                 this);
}

// A frame that Qt draws itself, as on Wayland, is known as soon as the
// window is shown: nothing there has to wait for a move.
void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    QTimer::singleShot(0, this, &TForm1::fitFrameToStoredGeometry);
}

// A window manager reports its frame only after it has framed the window,
// which shows as a move.
void TForm1::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    fitFrameToStoredGeometry();
}

void TForm1::fitFrameToStoredGeometry()
{
    layout_.fitFrame(*this);
}

namespace {

// The window carries out no action on what is dropped: it only reads the
// list. The answer is for the source alone, and a source that offers no copy
// is answered with the action it proposes.
void takeDrag(QDropEvent& event)
{
    if (event.possibleActions() & Qt::CopyAction) {
        event.setDropAction(Qt::CopyAction);
        event.accept();
    } else {
        event.acceptProposedAction();
    }
}

}  // namespace

// Any URL may come to something listed, so any is let in; what cannot be
// listed is told at the drop. The first item decides, so a drag of many
// files is read once, at the drop.
void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (WindowIntake::offersItems(*event->mimeData()))
        takeDrag(*event);
}

void TForm1::dragMoveEvent(QDragMoveEvent* event)
{
    takeDrag(*event);
}

void TForm1::dropEvent(QDropEvent* event)
{
    takeDrag(*event);
    QuillmarkApplication::carryErrors([this, event] { FilesDropped(intake_.takeDrop(*event->mimeData())); });
}

void TForm1::takeArguments(const std::vector<std::string>& operands, const std::string& workingDir)
{
    FilesDropped(intake_.takeArguments(operands, workingDir));
}

void TForm1::FormCreate()
{
    setAcceptDrops(true);
    // Drops anywhere on the window are the window's, as with a shell drop;
    // the edit boxes would otherwise take the list's text.
    for (auto* child : findChildren<QWidget*>())
        child->setAcceptDrops(false);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        displayDepth_ = screen->depth();
    new WindowShortcuts(this, ListBox1, UpBttn, DownBttn, rmBttn, Undo1);
}

void TForm1::FilesDropped(const std::vector<std::string>& paths)
{
    if (paths.empty())
        return;
    ListBox1->changeList([&] { fileList.addDropped(paths); });
    infoLbl->setText(bytesForDisplay(fileList.curDir()));
    totLbl->setText(QString::number(fileList.count()));
}

void TForm1::ListBox1Click()
{
    const int caret = fileList.caret();
    if (fileList.isSelected(caret))
        rmBttn->setEnabled(true);
    infoLbl->setText(QString::number(caret));
    showPreview(caret);
}

void TForm1::showPreview(int i)
{
    Image1->resize(Image1->width(), quillmark::previewBoxHeight);
    Image1->resize(quillmark::previewBoxWidth, quillmark::previewBoxHeight);
    Image1->clearPicture();

    std::unique_ptr<quillmark::FileReader> file = fs_->openFile(fileList.fullPath(i));
    if (!file)
        return;

    const WaitCursor busy;
    quillmark::JpegDecoder decoder(std::move(file));
    const quillmark::Size fitted = quillmark::fitSize(decoder.width(), decoder.height());
    Image1->resize(Image1->width(), fitted.height);
    Image1->resize(fitted.width, fitted.height);
    Image1->setPicture(toQImage(decoder.decodeFitted(fitted, displayDepth_)));
}

void TForm1::rmBttnClick()
{
    ListBox1->changeList([&] { fileList.rmSelected(); });
    rmBttn->setEnabled(false);
    Image1->clearPicture();
    totLbl->setText(QString::number(fileList.count()));
}

void TForm1::UpBttnClick()
{
    ListBox1->changeEntries([&] { fileList.upSelected(); });
}

void TForm1::mvUp(int i)
{
    ListBox1->changeEntries([&] { fileList.mvUp(i); });
}

void TForm1::mvDown(int i)
{
    ListBox1->changeEntries([&] { fileList.mvDown(i); });
}

void TForm1::DownBttnClick()
{
    ListBox1->changeEntries([&] { fileList.downSelected(); });
}

// The run stays on this thread, file after file; the box lets the event
// loop turn between them. Meanwhile the window takes no input at all, so
// the list cannot change under the run and the program cannot end with a
// run half done. The box goes before the report shows.
void TForm1::renameBttnClick()
{
    const std::string prefix = QFile::encodeName(prefixEdt->text()).toStdString();
    const std::string suffix = QFile::encodeName(suffixEdt->text()).toStdString();
    const int total = fileList.count();
    std::vector<quillmark::RenameFailure> failures;
    quillmark::RenameRecord record;
    int done = 0;
    bool stopped = false;
    {
        RenameProgressBox progress(total, this);
        showRenamedRows(progress);
        const InputBlocker blocked(this, &progress);
        const WaitCursor busy(Qt::BusyCursor);
        ListBox1->changeEntries(
            [&] { failures = quillmark::renameAll(fileList, prefix, suffix, *fs_, &progress, &record); });
        done = progress.done();
        stopped = progress.stopped();
    }
    renameHistory_.add(std::move(record));
    Undo1->setEnabled(renameHistory_.canUndo());
    if (stopped)
        showRenameStop(failures, done, total);
    else if (failures.empty())
        showNotice(QStringLiteral("Files renamed ! :-)"));
    else
        showRenameFailures(failures, total);
}

// The list shows the names as they are on the disk while the run goes on,
// not only after it.
void TForm1::showRenamedRows(RenameProgressBox& progress)
{
    connect(&progress, &RenameProgressBox::progressed, this, [this, shown = 0](int done) mutable {
        ListBox1->showChangedEntries(shown, done - 1);
        shown = done;
    });
}

void TForm1::showRenameFailures(const std::vector<quillmark::RenameFailure>& failures, int total)
{
    showWarning(bytesForDisplay(quillmark::renameFailureReport(failures, total, fileList.curDir())));
}

// A stop is the user's own wish, not a fault: a notice, unless renames or
// syncs failed before it.
void TForm1::showRenameStop(const std::vector<quillmark::RenameFailure>& failures, int done, int total)
{
    const QString text =
        bytesForDisplay(quillmark::stoppedRunReport(failures, done, total, fileList.curDir()));
    if (failures.empty())
        showNotice(text);
    else
        showWarning(text);
}

void TForm1::Undo1Click()
{
    if (!renameHistory_.canUndo())
        return;
    undoLastRun(renameHistory_, fileList, *ListBox1, *fs_, this);
    Undo1->setEnabled(renameHistory_.canUndo());
}

void TForm1::About1Click()
{
    showNotice(QStringLiteral("Quillmark developers : quillmark@example.org"));
}
