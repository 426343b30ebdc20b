// Dialog templates are laid out in dialog units: a quarter of the dialog font's average character
// width horizontally, an eighth of its height vertically. These helpers turn template figures into
// pixels of the program's dialog font, so every window built from a template scales with that font.
#pragma once

#include <QFont>
#include <QRect>

// The program's dialog font: Liberation Sans at the application font's point size.
QFont DialogFont();

// Pixels per 4 horizontal and per 8 vertical dialog units of the font.
struct SDialogBaseUnits {
    int x = 0;  // average character width, pixels
    int y = 0;  // character height, pixels
};
SDialogBaseUnits DialogBaseUnits(const QFont& font);

int DialogUnitsToPixelsX(int units, const SDialogBaseUnits& base);
int DialogUnitsToPixelsY(int units, const SDialogBaseUnits& base);
// A template rectangle (left, top, width, height in dialog units) in pixels.
QRect DialogRectToPixels(int left, int top, int width, int height, const SDialogBaseUnits& base);
