#include "app/main.h"

#include "app/access_label.h"
#include "app/bitmap_button.h"
#include "app/file_list_view.h"
#include "app/input_blocker.h"
#include "app/layout_scale.h"
#include "app/message_boxes.h"
#include "app/display_text.h"
#include "app/file_list_model.h"
#include "app/picture_box.h"
#include "app/preview_image.h"
#include "app/quillmark_application.h"
#include "app/rename_progress_box.h"
#include "app/speed_button.h"
#include "app/ui_main.h"
#include "app/wait_cursor.h"
#include "app/window_intake.h"
#include "core/jpeg_decoder.h"
#include "core/preview.h"
#include "core/rename_report.h"
#include "core/sequence_rename.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <utility>

TForm1* Form1 = nullptr;

namespace {

// The faces taken before the desktop's sans-serif, in this order, where one
// is installed and its captions fit the stored rooms at the stored text
// height: the window then keeps every stored place and size. The layout was
// drawn for MS Sans Serif at 8 points. DejaVu Sans Condensed (Debian's
// fonts-dejavu-extra) is as high and narrow enough; DejaVu Sans, Debian's
// sans-serif, is as high but too wide for "Total files :" and would make the
// whole window grow.
const QStringList& preferredFamilies()
{
    static const QStringList families{QStringLiteral("MS Sans Serif"),
                                      QStringLiteral("DejaVu Sans Condensed")};
    return families;
}

QFont fontAtStoredSize(const QString& family)
{
    QFont font;
    font.setFamilies({family});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

// Read off the stored layout itself, made once more apart from any window.
std::vector<CaptionRoom> storedCaptionRooms()
{
    QMainWindow scratch;
    Ui::TForm1 stored;
    stored.setupUi(&scratch);
    return captionRooms(*stored.clientArea);
}

}  // namespace

QFont TForm1::storedFont()
{
    const std::vector<CaptionRoom> rooms = storedCaptionRooms();
    for (const QString& family : preferredFamilies()) {
        const QFont font = fontAtStoredSize(family);
        if (QFontDatabase::hasFamily(family) &&
            LayoutScale::neededBy(font, rooms, storedTextHeight).isOne())
            return font;
    }
    return fontAtStoredSize(QStringLiteral("sans-serif"));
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
    scale_ = LayoutScale::neededBy(this->font(), captionRooms(*clientArea_), storedTextHeight);
    scaleBoxesLike(scale_);
    nameForScreenReaders();
    MainMenu1->setFont(QApplication::font(MainMenu1));
    ListBox1->setFileList(fileList);
    scaleLayout();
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

int TForm1::scaled(int storedPixels) const
{
    return scale_.scaled(storedPixels);
}

void TForm1::scaleLayout()
{
    QSize extent;
    for (auto* control : clientArea_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect stored = control->geometry();
        control->setGeometry(scaled(stored.x()), scaled(stored.y()), scaled(stored.width()),
                             scaled(stored.height()));
        if (auto* label = qobject_cast<AccessLabel*>(control))
            label->resize(label->sizeHint());
        extent = extent.expandedTo(QSize(control->geometry().right() + 1, control->geometry().bottom() + 1));
    }
    ListBox1->setItemHeight(scaled(storedTextHeight));
    // Scroll bars come when the window gets smaller than what the controls cover.
    clientArea_->setMinimumSize(extent);
    resize(scaled(storedGeometry.width()), scaled(storedGeometry.height()));
    move(storedGeometry.topLeft());  // the designed place, not centred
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
}

// Qt has no default button outside dialogs; these filters give the window
// one, and give buttons their access keys without Alt.
void TForm1::installKeyRules()
{
    for (QObject* watched : std::initializer_list<QObject*>{ListBox1, prefixEdt, suffixEdt,
                                                            renameBttn, BitBtn2, rmBttn})
        watched->installEventFilter(this);
}

bool TForm1::pressesDefaultButton(QObject* watched, const QKeyEvent& key) const
{
    const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
    return enter && (watched == ListBox1 || watched == prefixEdt || watched == suffixEdt);
}

QAbstractButton* TForm1::buttonForAccessKey(QObject* watched, const QKeyEvent& key) const
{
    if (!qobject_cast<QAbstractButton*>(watched))
        return nullptr;
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return nullptr;
    const QKeySequence pressed(QKeyCombination(Qt::AltModifier, Qt::Key(key.key())));
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
             renameBttn, BitBtn2, rmBttn, UpBttn, DownBttn})
        if (button->isEnabled() && QKeySequence::mnemonic(button->text()) == pressed)
            return button;
    return nullptr;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (pressesDefaultButton(watched, key)) {
            renameBttn->click();
            return true;
        }
        if (QAbstractButton* button = buttonForAccessKey(watched, key)) {
            button->click();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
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

// The stored size is the outer one, so the frame comes off the inside,
// once, as soon as there is a frame.
void TForm1::fitFrameToStoredGeometry()
{
    if (frameFitted_ || !isVisible())
        return;
    const QSize frame = frameGeometry().size() - geometry().size();
    if (frame.width() <= 0 && frame.height() <= 0)
        return;
    frameFitted_ = true;
    resize(QSize(scaled(storedGeometry.width()), scaled(storedGeometry.height())) - frame);
    move(storedGeometry.topLeft());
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
    int done = 0;
    bool stopped = false;
    {
        RenameProgressBox progress(total, this);
        showRenamedRows(progress);
        const InputBlocker blocked(this, &progress);
        const WaitCursor busy(Qt::BusyCursor);
        ListBox1->changeEntries(
            [&] { failures = quillmark::renameAll(fileList, prefix, suffix, *fs_, &progress); });
        done = progress.done();
        stopped = progress.stopped();
    }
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
        ListBox1->fileListModel()->entriesRenamed(shown, done - 1);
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

void TForm1::About1Click()
{
    showNotice(QStringLiteral("Quillmark developers : quillmark@example.org"));
}
