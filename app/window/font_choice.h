#pragma once

class QFont;

// At 11 pixels, a face whose captions fit the stored layout at the stored
// text height where one is installed, else the desktop's sans-serif.
QFont chooseStoredFont();
