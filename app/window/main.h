#pragma once

#include "app/kio_fuse/kio_fuse_resolver.h"
#include "app/window/stored_layout.h"
#include "app/window/window_intake.h"
#include "core/file_list.h"
#include "core/file_system.h"
#include "core/rename_undo.h"
#include "core/sequence_rename.h"

#include <QFont>
#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class AccessLabel;
class BitmapButton;
class FileListView;
class PictureBox;
class QAction;
class QLineEdit;
class QMenuBar;
class QMimeData;
class QScrollArea;
class RenameProgressBox;
class SpeedButton;

namespace Ui {
class TForm1;
}

// The program's one window, made from main.ui. The controls are named
// fields, bound to the layout's controls of the same names.
class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int storedTextHeight = StoredLayout::textHeight;
    static constexpr QRect storedGeometry = StoredLayout::geometry;

    explicit TForm1(QWidget* parent = nullptr);
    explicit TForm1(const QFont& font, QWidget* parent = nullptr);
    ~TForm1() override;

    // At 11 pixels, a face whose captions fit the stored layout at the
    // stored text height where one is installed, else the desktop's
    // sans-serif.
    static QFont storedFont();

    // The layout is drawn for a text height of 13 and for captions that fit
    // their rooms. Another font scales every place and size by one factor:
    // its text height over 13, or what its widest caption needs, whichever
    // is greater; to the nearest pixel.
    int textHeight() const { return textHeight_; }
    int scaled(int storedPixels) const { return layout_.scaled(storedPixels); }
    double layoutFactor() const { return layout_.scale().factor(); }

    FileListView* ListBox1;
    BitmapButton* renameBttn;
    BitmapButton* BitBtn2;
    BitmapButton* rmBttn;
    SpeedButton* UpBttn;
    SpeedButton* DownBttn;
    PictureBox* Image1;
    QLineEdit* prefixEdt;
    QLineEdit* suffixEdt;
    AccessLabel* Label1;
    AccessLabel* Label2;
    AccessLabel* Label3;
    AccessLabel* infoLbl;
    AccessLabel* Label4;
    AccessLabel* totLbl;
    QMenuBar* MainMenu1;
    QAction* About1;
    QAction* Undo1;

    // The entries, their marks, the caret and the current folder; ListBox1
    // only shows them.
    quillmark::FileList fileList;

    // Shows the picture of entry i in Image1, fitted into the preview box.
    void showPreview(int i);

    // Every disk access goes through this; tests put faults in its way.
    void setFileSystem(quillmark::FileSystem& fs)
    {
        fs_ = &fs;
        intake_.setFileSystem(fs);
    }
    // What makes dropped URLs of network folders local; tests put a fake.
    void setLocalPathResolver(quillmark::LocalPathResolver& resolver) { intake_.setLocalPathResolver(resolver); }

    // Lists the command line's files and URLs (bytes, in order) as a drop of
    // them would list them; relative paths are taken in `workingDir` (empty:
    // unknown). What cannot be listed is told in an error box once the
    // event loop runs, after the window shows.
    void takeArguments(const std::vector<std::string>& operands, const std::string& workingDir);

private slots:
    void FormCreate();
    void ListBox1Click();
    void rmBttnClick();
    void UpBttnClick();
    void mvUp(int i);
    void mvDown(int i);
    void DownBttnClick();
    void renameBttnClick();
    void About1Click();
    void Undo1Click();
    void FilesDropped(const std::vector<std::string>& paths);

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void bindControls();
    void nameForScreenReaders();
    void connectHandlers();
    std::function<void()> calledByQt(void (TForm1::*handler)());
    void installKeyRules();
    void fitFrameToStoredGeometry();

    void showRenameFailures(const std::vector<quillmark::RenameFailure>& failures, int total);
    void showRenamedRows(RenameProgressBox& progress);
    void showRenameStop(const std::vector<quillmark::RenameFailure>& failures, int done, int total);

    std::unique_ptr<Ui::TForm1> ui_;
    quillmark::PosixFileSystem posixFs_;
    quillmark::FileSystem* fs_ = &posixFs_;
    KioFuseResolver kioFuse_;
    WindowIntake intake_{*this, posixFs_, kioFuse_};
    int displayDepth_ = 24;
    QScrollArea* scrollBox_ = nullptr;
    QWidget* clientArea_ = nullptr;
    int textHeight_ = storedTextHeight;
    StoredLayout layout_;
    // The runs that Undo takes back, newest last.
    quillmark::RenameHistory renameHistory_;
};

extern TForm1* Form1;
