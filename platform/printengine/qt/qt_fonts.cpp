/*
 * Loads both font styles into Qt as unhinted raw fonts and rejects them unless Qt's glyph count
 * and its glyph ids for a probe string match what the FontSet reports. Load builds one base raw
 * font per style. Face copies that base for each pixel size asked for and caches the copy, so Face
 * relies on a successful Load.
 */
#include "platform/printengine/qt/qt_fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QString>

namespace printengine {

namespace {

// Characters whose glyph ids both libraries must agree on: the printable ASCII range and the
// Latin-1 letters the pages use.
QString ProbeText() {
    QString text;
    for (char16_t c = 0x20; c < 0x7F; ++c) {
        text.append(QChar(c));
    }
    text.append(QString::fromUtf8("\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xC3\xA9\xC2\xB0\xC2\xB1"));
    return text;
}

}  // namespace

std::unique_ptr<QtFontFaces> QtFontFaces::Load(const FontSet& fonts, std::string* error) {
    std::unique_ptr<QtFontFaces> faces(new QtFontFaces());
    const QString probe = ProbeText();
    // Indexes 0 and 1 are cast to FontStyle, and only the style equal to kBold gets a bold font.
    for (int i = 0; i < 2; ++i) {
        const auto style = static_cast<FontStyle>(i);
        const QString path = QString::fromStdString(fonts.FilePath(style));
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        // A failed add gives an id below zero, which is treated as an empty family list, so both
        // failures take one error path.
        if (families.isEmpty()) {
            *error = "Qt cannot open the font file " + fonts.FilePath(style) +
                     "; install the package fonts-liberation2";
            return nullptr;
        }
        QFont font(families.front());
        font.setBold(style == FontStyle::kBold);
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setPixelSize(fonts.Metrics(style).unitsPerEm);
        QRawFont raw = QRawFont::fromFont(font);
        if (!raw.isValid()) {
            *error = "Qt cannot open the font " + families.front().toStdString();
            return nullptr;
        }
        // The glyph count from the font's maxp table (big-endian 16 bits at offset 4).
        const QByteArray maxp = raw.fontTable("maxp");
        // A table under six bytes yields -1, which cannot match, so Load fails; bytes 0x02 and
        // 0x9C give 668.
        const int glyphCount = maxp.size() >= 6 ? (static_cast<unsigned char>(maxp[4]) << 8) |
                                                      static_cast<unsigned char>(maxp[5])
                                                : -1;
        if (glyphCount != fonts.GlyphCount(style)) {
            *error = "Qt and FreeType see different glyph counts in " + fonts.FilePath(style) + " (" +
                     std::to_string(glyphCount) + " and " + std::to_string(fonts.GlyphCount(style)) + ")";
            return nullptr;
        }
        const QList<quint32> ids = raw.glyphIndexesForString(probe);
        std::size_t k = 0;
        for (const QChar c : probe) {
            // The size check keeps ids[k] in range when Qt returns fewer ids than the probe has
            // characters.
            if (k >= static_cast<std::size_t>(ids.size()) ||
                ids[static_cast<qsizetype>(k)] != fonts.GlyphIndex(style, c.unicode())) {
                *error = "Qt and FreeType see different glyphs in " + fonts.FilePath(style);
                return nullptr;
            }
            ++k;
        }
        // The font is stored only after every check for this style has passed.
        faces->m_faces[i] = raw;
    }
    return faces;
}

const QRawFont& QtFontFaces::Face(FontStyle style, double pixelSize) const {
    std::map<double, QRawFont>& sized = m_sized[static_cast<int>(style)];
    auto found = sized.find(pixelSize);
    if (found == sized.end()) {
        QRawFont face = m_faces[static_cast<int>(style)];
        face.setPixelSize(pixelSize);
        // Keys are exact doubles, so 12.0 and 12.0001 are two entries; inserting into a std::map
        // keeps earlier references valid, so faces already returned stay usable.
        found = sized.emplace(pixelSize, std::move(face)).first;
    }
    return found->second;
}

}  // namespace printengine
