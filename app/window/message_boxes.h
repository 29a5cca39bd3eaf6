#pragma once

#include <string>

class LayoutScale;
class QString;

// The caption of notices and error boxes, made from the executable's path:
// no folder, cut at the first dot, every character after the first in
// lower case.
QString titleFromExecutable(const QString& path);
QString applicationTitle();

// Adds a full stop when the last byte is above '.', so that a message that
// ends in ')' or '.' gets none and one that ends in a letter or digit does.
std::string withFullStop(std::string message);

// The boxes are drawn to the window's scale: however short their text, they
// are wide enough for a window manager to show the title "Quillmark" whole
// beside its buttons, 200 pixels at the stored scale.
void scaleBoxesLike(const LayoutScale& scale);
int leastBoxWidth();

// Modal, no icon, centred on the screen, one OK button for Enter and Esc.
void showNotice(const QString& text);

// Modal warning box with one OK button, captioned like the notices.
void showWarning(const QString& text);

// Modal stop box with one OK button; the message gets its full stop here.
void showErrorBox(const std::string& message);
