#pragma once

#include "app/controls/type_to_find.h"

#include <QItemSelection>
#include <QListView>
#include <QScopeGuard>

namespace quillmark {
class FileList;
}
class FileListModel;

// The list box of the window. It shows a FileList, writes the user's
// selection into the list's marks and caret, and tells of each user action
// that changed them with exactly one userSelectionChanged(). Changes made
// by the program are pushed back with refreshFromMarks() and never tell.
class FileListView : public QListView {
    Q_OBJECT

public:
    explicit FileListView(QWidget* parent = nullptr);

    void setFileList(quillmark::FileList& list);
    quillmark::FileList* fileList() const { return list_; }

    void setItemHeight(int height);
    int itemHeight() const;

    void setClock(TypeToFind::Clock clock);
    const QString& searchText() const { return finder_.text(); }

    // Runs change() on the list, then shows the list's entries, marks and
    // caret, also when change() throws.
    template <class Change>
    void changeList(Change&& change)
    {
        beginListChange();
        const auto finish = qScopeGuard([this] { endListChange(); });
        change();
    }

    // The same for changes that keep the list's length and order of rows
    // (renames, moves): the rows are redrawn in place, without a reset, so
    // the view keeps its scroll position.
    template <class Change>
    void changeEntries(Change&& change)
    {
        const auto finish = qScopeGuard([this] { endEntriesChange(); });
        change();
    }

    // Shows entries first to last again after their names changed in place,
    // as a rename run goes on.
    void showChangedEntries(int first, int last);

    void refreshFromMarks();
    void selectAll() override;

    // Qt's own search would move the selection behind the list's back.
    void keyboardSearch(const QString&) override {}

signals:
    void userSelectionChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void beginListChange();
    void endListChange();
    void endEntriesChange();

    void beginUserAction();
    void endUserAction();

    static bool entersSearch(const QKeyEvent& event);
    void typeToFind(QChar key);
    int firstEntryStartingWith(const QString& text) const;
    void selectOnly(int row);
    QItemSelection selectionFromMarks() const;
    void writeMarks(const QItemSelection& ranges, bool mark);

    quillmark::FileList* list_ = nullptr;
    FileListModel* model_ = nullptr;
    TypeToFind finder_;
    bool programChange_ = false;
    bool userChanged_ = false;
};
