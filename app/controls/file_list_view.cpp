#include "app/controls/file_list_view.h"

#include "app/controls/file_list_model.h"
#include "app/display/display_text.h"
#include "core/file_list.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <algorithm>

// The list box's settings are all here rather than in main.ui, so that a
// list made apart from the window behaves as the window's does.
FileListView::FileListView(QWidget* parent) : QListView(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
}

void FileListView::setFileList(quillmark::FileList& list)
{
    auto* old = model_;
    auto* oldSelection = selectionModel();
    const int height = itemHeight();
    list_ = &list;
    model_ = new FileListModel(list, this);
    model_->setItemHeight(height);
    {
        const QScopedValueRollback guard(programChange_, true);
        setModel(model_);
    }
    // The view leaves the old selection model to its owner, which is us.
    delete oldSelection;
    delete old;
    refreshFromMarks();
}

void FileListView::setItemHeight(int height)
{
    if (!model_)
        return;
    {
        const QScopedValueRollback guard(programChange_, true);
        model_->setItemHeight(height);
    }
    refreshFromMarks();
}

int FileListView::itemHeight() const
{
    return model_ ? model_->itemHeight() : FileListModel::defaultItemHeight;
}

void FileListView::setClock(TypeToFind::Clock clock)
{
    finder_.setClock(std::move(clock));
}

void FileListView::beginListChange()
{
    programChange_ = true;
    model_->beginListChange();
}

void FileListView::endListChange()
{
    model_->endListChange();
    programChange_ = false;
    refreshFromMarks();
}

void FileListView::endEntriesChange()
{
    if (list_)
        showChangedEntries(0, list_->count() - 1);
    refreshFromMarks();
}

// Qt's list lays every row out again after any dataChanged(), which with
// 100,000 entries costs more than the change itself. A name never changes
// a row's size, so a repaint of the rows on the screen is all the view
// needs; a screen reader, though, hears of the changed rows only through
// dataChanged().
void FileListView::showChangedEntries(int first, int last)
{
    if (!model_)
        return;
    if (QAccessible::isActive())
        model_->entriesRenamed(first, last);
    else
        viewport()->update();
}

// One range per run of marked entries, applied in one go: linear in the
// number of entries however they are marked.
QItemSelection FileListView::selectionFromMarks() const
{
    QItemSelection selection;
    const int n = list_->count();
    for (int i = 0; i < n; ++i) {
        if (!list_->isSelected(i))
            continue;
        int last = i;
        while (last + 1 < n && list_->isSelected(last + 1))
            ++last;
        selection.append(QItemSelectionRange(model_->index(i), model_->index(last)));
        i = last;
    }
    return selection;
}

void FileListView::refreshFromMarks()
{
    if (!list_)
        return;
    const QScopedValueRollback guard(programChange_, true);
    // Clear, then select: Qt compares an old and a new selection range by
    // range, which takes quadratic time when both have many ranges.
    selectionModel()->clearSelection();
    selectionModel()->select(selectionFromMarks(), QItemSelectionModel::Select);
    const int caret = list_->caret();
    const QModelIndex current = caret >= 0 ? model_->index(caret) : QModelIndex();
    selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    if (current.isValid())
        scrollTo(current);
    viewport()->update();
}

// Qt's own select-all goes through the same quadratic comparison.
void FileListView::selectAll()
{
    if (!list_ || selectionMode() != QAbstractItemView::ExtendedSelection) {
        QListView::selectAll();
        return;
    }
    for (int i = 0; i < list_->count(); ++i)
        list_->setSelected(i, true);
    refreshFromMarks();
    userChanged_ = true;
}

void FileListView::writeMarks(const QItemSelection& ranges, bool mark)
{
    for (const auto& range : ranges)
        for (int row = range.top(); row <= range.bottom(); ++row)
            list_->setSelected(row, mark);
}

void FileListView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QListView::selectionChanged(selected, deselected);
    if (programChange_ || !list_)
        return;
    writeMarks(deselected, false);
    writeMarks(selected, true);
    userChanged_ = true;
}

// Qt measures every range through a full style option, so with thousands
// of marks that costs more than repainting every row on the screen, which
// is all a larger region comes to.
QRegion FileListView::visualRegionForSelection(const QItemSelection& selection) const
{
    const int rowsOnScreen = viewport()->height() / std::max(itemHeight(), 1) + 1;
    if (selection.size() > rowsOnScreen)
        return viewport()->rect();
    return QListView::visualRegionForSelection(selection);
}

void FileListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QListView::currentChanged(current, previous);
    if (programChange_ || !list_)
        return;
    list_->setCaret(current.isValid() ? current.row() : -1);
    userChanged_ = true;
}

// Changes that Qt makes on its own, outside a key or mouse action (such as
// the caret it sets on focus), still reach the marks but are not the
// user's, so they raise nothing.
void FileListView::beginUserAction()
{
    userChanged_ = false;
}

void FileListView::endUserAction()
{
    const bool changed = userChanged_;
    userChanged_ = false;
    if (changed)
        emit userSelectionChanged();
}

bool FileListView::entersSearch(const QKeyEvent& event)
{
    if (event.text().isEmpty())
        return false;
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false;
    default:
        return true;
    }
}

int FileListView::firstEntryStartingWith(const QString& text) const
{
    for (int i = 0; i < list_->count(); ++i)
        if (bytesForDisplay(list_->entry(i)).startsWith(text, Qt::CaseInsensitive))
            return i;
    return -1;
}

void FileListView::selectOnly(int row)
{
    for (int i = 0; i < list_->count(); ++i)
        list_->setSelected(i, i == row);
    list_->setCaret(row);
}

void FileListView::typeToFind(QChar key)
{
    const QString& text = finder_.press(key);
    if (!text.isEmpty()) {
        const int found = firstEntryStartingWith(text);
        if (found < 0)
            return;
        selectOnly(found);
    } else if (list_->count() > 0) {
        list_->setCaret(0);
    }
    refreshFromMarks();
    userChanged_ = true;
}

void FileListView::keyPressEvent(QKeyEvent* event)
{
    beginUserAction();
    if (list_ && entersSearch(*event))
        for (const QChar key : event->text())
            typeToFind(key);
    QListView::keyPressEvent(event);
    endUserAction();
}

// A click is one action from press to release: Qt may apply it only on the
// release, when the press landed on an entry that was already selected, and
// a drag with the button held selects as it goes. So the moves between tell
// nothing, and a move without a button is no action at all.
void FileListView::mousePressEvent(QMouseEvent* event)
{
    beginUserAction();
    if (indexAt(event->position().toPoint()).isValid())
        userChanged_ = true;
    QListView::mousePressEvent(event);
}

void FileListView::mouseReleaseEvent(QMouseEvent* event)
{
    QListView::mouseReleaseEvent(event);
    endUserAction();
}

void FileListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    beginUserAction();
    if (indexAt(event->position().toPoint()).isValid())
        userChanged_ = true;
    QListView::mouseDoubleClickEvent(event);
}
