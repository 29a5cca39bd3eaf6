#pragma once

class FileListView;
class QWidget;

namespace quillmark {
class FileList;
class FileSystem;
class RenameHistory;
}  // namespace quillmark

// Takes back the newest run of `history` as the window runs a rename: on
// the window's thread, the window taking no input meanwhile, the run's box
// over it once it lasts, with Stop. Then the list shows the old names
// where it shows a restored file, and the notice or the warning tells how
// it went. Only while history.canUndo().
void undoLastRun(quillmark::RenameHistory& history, quillmark::FileList& list, FileListView& view,
                 quillmark::FileSystem& fs, QWidget* window);
