#pragma once

#include <QSize>

#include <string>

// Writes a plain JPEG picture of `size` to `path`, through the path's bytes:
// QFile would re-encode a name that is not UTF-8. Each test file gets a
// size of its own, so that a renamed or previewed file tells which it was.
bool writeTestPicture(const std::string& path, QSize size);
