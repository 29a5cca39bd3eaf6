#pragma once

#include <QAbstractListModel>

namespace quillmark {
class FileList;
}

// A read-only view of a FileList for Qt's item views. The FileList stays the
// one store of entries and marks; this only answers what a row shows.
class FileListModel : public QAbstractListModel {
    Q_OBJECT

public:
    // One line of text at the stored layout's text height.
    static constexpr int defaultItemHeight = 13;

    explicit FileListModel(const quillmark::FileList& list, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void setItemHeight(int height);
    int itemHeight() const { return itemHeight_; }

    // Brackets a change of the list's length or order: one reset, however
    // many entries change.
    void beginListChange();
    void endListChange();
    // For names changed in place, order and length kept.
    void entriesRenamed(int first, int last);

private:
    const quillmark::FileList& list_;
    int itemHeight_ = defaultItemHeight;
};
