// The print engine's fonts as Qt sees them: the same Liberation Sans files the layout measured,
// added to the application's font database and opened as raw fonts without hinting. Renderers place
// the layout's glyph ids with these raw fonts, so Qt never shapes or re-measures a text. One raw
// font is kept per style and size, so that Qt's glyph cache, which belongs to the font, is filled
// once and then reused by every render.
#pragma once

#include <QRawFont>

#include <map>
#include <memory>
#include <string>

#include "platform/printengine/font_set.h"

namespace printengine {

class QtFontFaces {
public:
    // Needs a QGuiApplication. Returns null and sets `error` when Qt cannot open the files or
    // maps characters to other glyphs than FreeType does.
    static std::unique_ptr<QtFontFaces> Load(const FontSet& fonts, std::string* error);

    // The raw font of the style at a pixel size in the painter's units, the same object for the same
    // size. User-interface thread only.
    const QRawFont& Face(FontStyle style, double pixelSize) const;

private:
    QtFontFaces() = default;
    QRawFont m_faces[2];
    // Pages use a handful of sizes; each kept font holds its rasterised glyphs.
    mutable std::map<double, QRawFont> m_sized[2];
};

}  // namespace printengine
