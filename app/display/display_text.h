#pragma once

#include <string_view>

class QString;

// Names and messages are bytes. UTF-8 is shown as such; anything else is
// shown byte for byte as Latin-1 so that no byte disappears from the screen.
QString bytesForDisplay(std::string_view bytes);
