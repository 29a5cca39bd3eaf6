#pragma once

class QAction;
class QString;

// Gives a top-level item of the window's menu bar an accessible
// description, which screen readers read after its name: Qt's own reading
// of a menu item has none. The item must be on a menu bar.
void describeMenuBarItem(QAction* action, const QString& description);
