#pragma once

// Shows the wait cursor while the window's thread is busy, and takes it
// away again on every way out, errors included.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};
