#pragma once

#include <Qt>

// Shows the wait cursor while the window's thread is busy, and takes it
// away again on every way out, errors included.
class WaitCursor {
public:
    // The busy cursor, with its arrow, where the user may still press a
    // button of a box.
    explicit WaitCursor(Qt::CursorShape shape = Qt::WaitCursor);
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};
