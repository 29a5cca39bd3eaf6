#pragma once

#include <QList>

class QObject;

// Stands in for a screen reader's bridge while it lives: Qt's accessibility
// is switched on, as a screen reader switches it on, and what Qt tells the
// bridge of rows whose data changed is kept.
class ScreenReader {
public:
    struct RowsChanged {
        QObject* object;
        int first;
        int last;
    };

    ScreenReader();
    ~ScreenReader();
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    // Whether it was told that rows first to last of `object` changed.
    bool heardRowsChange(const QObject* object, int first, int last) const;
};
