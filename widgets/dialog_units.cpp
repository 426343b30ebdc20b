/*
 * Turns dialog-template figures into pixels of a given font. DialogBaseUnits measures the font
 * once; the conversion functions then only scale by that pair, so a caller measures once and
 * passes the result to every conversion.
 */
#include "widgets/dialog_units.h"

#include <QApplication>
#include <QFontMetrics>

namespace {

// Rounded a * b / c, as the template conversion has always rounded.
int ScaleRounded(int a, int b, int c) {
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    // Rounds half away from zero, since C++ division truncates toward zero: ScaleRounded(7, 9, 4)
    // gives (63 + 2) / 4 = 16 for 15.75, and -63 gives (-63 - 2) / 4 = -16.
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

}  // namespace

QFont DialogFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    const qreal size = QApplication::font().pointSizeF();
    // A font sized in pixels reports a point size of -1; the new font keeps its default size then.
    if (size > 0) {
        font.setPointSizeF(size);
    }
    return font;
}

SDialogBaseUnits DialogBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    // The average width is taken over the 52 letters, rounded.
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Adding 26 before dividing by 52 rounds to the nearest pixel: 338 pixels of letters give 364
    // / 52 = 7 for 6.5.
    return {(letters + 26) / 52, metrics.height()};
}

int DialogUnitsToPixelsX(int units, const SDialogBaseUnits& base) {
    return ScaleRounded(units, base.x, 4);
}

int DialogUnitsToPixelsY(int units, const SDialogBaseUnits& base) {
    return ScaleRounded(units, base.y, 8);
}

QRect DialogRectToPixels(int left, int top, int width, int height, const SDialogBaseUnits& base) {
    return {DialogUnitsToPixelsX(left, base), DialogUnitsToPixelsY(top, base),
            DialogUnitsToPixelsX(width, base), DialogUnitsToPixelsY(height, base)};
}
