/*
 * Answers a view's questions directly from the FileList, without a copy, so changes to the list
 * must be announced through this model: a reset for length or order, dataChanged() for names
 * alone.
 */
#include "app/controls/file_list_model.h"

#include "app/display/display_text.h"
#include "core/file_list.h"

#include <QSize>

FileListModel::FileListModel(const quillmark::FileList& list, QObject* parent)
    : QAbstractListModel(parent), list_(list)
{
}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children, so a valid parent gets 0.
    return parent.isValid() ? 0 : list_.count();
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= list_.count())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return bytesForDisplay(list_.entry(index.row()));
    case Qt::SizeHintRole:
        // No width: a long name is cut at the edge instead of widening the
        // list into horizontal scrolling.
        return QSize(0, itemHeight_);
    default:
        return {};
    }
}

void FileListModel::setItemHeight(int height)
{
    if (height == itemHeight_)
        return;
    beginResetModel();
    itemHeight_ = height;
    endResetModel();
}

void FileListModel::beginListChange()
{
    // Must come before the list is touched, with endListChange() after it.
    beginResetModel();
}

void FileListModel::endListChange()
{
    endResetModel();
}

void FileListModel::entriesRenamed(int first, int last)
{
    // An empty list gives the range 0 to -1, which stops here.
    if (first > last)
        return;
    emit dataChanged(index(first), index(last), {Qt::DisplayRole});
}
