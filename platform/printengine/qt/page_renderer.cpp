#include "platform/printengine/qt/page_renderer.h"

#include <QGlyphRun>
#include <QLinearGradient>
#include <QPen>
#include <QPolygonF>
#include <QTransform>

#include <cmath>
#include <span>

#include "platform/printengine/pen_pattern.h"

namespace printengine {

namespace {

QColor ToQColor(Rgb c) {
    return QColor(c.r, c.g, c.b);
}

QRectF ToRect(const PageBox& box) {
    return QRectF(box.left, box.top, box.right - box.left, box.bottom - box.top);
}

// A pen in page units; below one device pixel it becomes Qt's cosmetic one-pixel pen, whose dash
// lengths count in pixels rather than in pen widths.
QPen MakePen(const Pen& pen, double pixelsPerTenth) {
    QPen qpen(ToQColor(pen.colour));
    qpen.setCapStyle(Qt::FlatCap);
    qpen.setJoinStyle(Qt::MiterJoin);
    const double width = StrokeWidth(pen);
    const bool cosmetic = width * pixelsPerTenth < 1.0;
    qpen.setWidthF(cosmetic ? 0.0 : width);
    const std::vector<double> dashes = DashPattern(pen);
    if (!dashes.empty()) {
        QList<qreal> pattern;
        const double unit = cosmetic ? 1.0 / pixelsPerTenth : width;
        for (double d : dashes) {
            pattern.append(d / unit);
        }
        qpen.setDashPattern(pattern);
    }
    return qpen;
}

bool IsThin(const Pen& pen, double pixelsPerTenth) {
    return StrokeWidth(pen) * pixelsPerTenth < 1.0;
}

// Strokes a path with the pen. A pen thinner than a device pixel is drawn one pixel wide on whole
// pixels: the row (or column) where the pen's upper (left) edge rounds to, the way PDF viewers and
// printers adjust hairlines, so that a rule is one crisp pixel rather than two grey ones.
void StrokePath(QPainter& painter, const QPolygonF& points, bool closed, const Pen& pen,
                double pixelsPerTenth) {
    painter.setPen(MakePen(pen, pixelsPerTenth));
    painter.setBrush(Qt::NoBrush);
    if (!IsThin(pen, pixelsPerTenth)) {
        closed ? painter.drawPolygon(points) : painter.drawPolyline(points);
        return;
    }
    const QTransform toDevice = painter.worldTransform();
    const double halfWidth = StrokeWidth(pen) * pixelsPerTenth / 2.0;
    QPolygonF device;
    device.reserve(points.size());
    for (const QPointF& p : points) {
        const QPointF d = toDevice.map(p);
        device.append(QPointF(std::round(d.x() - halfWidth) + 0.5, std::round(d.y() - halfWidth) + 0.5));
    }
    painter.save();
    painter.resetTransform();
    closed ? painter.drawPolygon(device) : painter.drawPolyline(device);
    painter.restore();
}

QPolygonF ToPolygon(std::span<const PagePoint> points) {
    QPolygonF polygon;
    polygon.reserve(static_cast<qsizetype>(points.size()));
    for (const PagePoint& p : points) {
        polygon.append(QPointF(p.x, p.y));
    }
    return polygon;
}

// Turns the painter for a text turned `rotation` tenths of a degree counter-clockwise about `pivot`.
void TurnAbout(QPainter& painter, int rotation, const QPointF& pivot) {
    if (rotation != 0) {
        painter.translate(pivot);
        painter.rotate(-rotation / 10.0);
        painter.translate(-pivot);
    }
}

// The face a text of the layout is drawn with; the same object, and so the same glyph cache, for
// every text of that style and size.
const QRawFont& FaceOf(const QtFontFaces& fonts, FontStyle style, int points) {
    return fonts.Face(style, points * kTenthsPerPoint);
}

void DrawText(QPainter& painter, const PageObject& object, const QtFontFaces& fonts, double pixelsPerTenth) {
    const PlacedText& text = *object.text;
    const QRectF box = ToRect(object.box);
    painter.save();
    TurnAbout(painter, text.rotation, QPointF(text.pivot.x, text.pivot.y));
    if (text.hasBackground) {
        painter.fillRect(box, ToQColor(text.background));
    }
    if (text.framed) {
        StrokePath(painter, QPolygonF(box), true, object.pen, pixelsPerTenth);
    }
    // Glyph runs of the layout's glyph ids at the layout's positions: vector devices (PDF, printers)
    // get real text with exact outlines, raster devices glyphs from Qt's glyph cache, rasterised
    // once per size and turn and then copied.
    const QRawFont& face = FaceOf(fonts, text.layout->style, text.layout->points);
    painter.setPen(ToQColor(text.colour));
    QList<quint32> ids;
    QList<QPointF> positions;
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
        const TextLine& line = text.layout->lines[i];
        if (line.glyphs.empty()) {
            continue;
        }
        ids.clear();
        positions.clear();
        ids.reserve(static_cast<qsizetype>(line.glyphs.size()));
        positions.reserve(static_cast<qsizetype>(line.glyphs.size()));
        for (std::size_t g = 0; g < line.glyphs.size(); ++g) {
            ids.append(line.glyphs[g]);
            positions.append(QPointF(text.lines[i].x + line.offsets[g], text.lines[i].baseline));
        }
        QGlyphRun run;
        run.setRawFont(face);
        run.setGlyphIndexes(ids);
        run.setPositions(positions);
        painter.drawGlyphRun(QPointF(0, 0), run);
    }
    painter.restore();
}

void DrawPicture(QPainter& painter, const PageObject& object, const Picture& picture) {
    const QImage image(picture.rgba.data(), picture.width, picture.height, picture.width * 4,
                       QImage::Format_RGBA8888);
    painter.drawImage(ToRect(object.box), image);
}

// Whether ink of the object can fall inside `area` (page units): its box widened by its pen (a
// mitred corner reaches out up to twice the pen width) and two device pixels (hairlines snap to
// whole pixels), a text's box also by its size (glyphs may reach past the layout's lines) and turned
// with the text.
bool MayReach(const PageObject& object, const QRectF& area, double pixelsPerTenth) {
    QRectF reach = ToRect(object.box);
    double margin = 2.0 * StrokeWidth(object.pen) + 2.0 / pixelsPerTenth;
    if (object.kind == ObjectKind::kText && object.text != nullptr) {
        const PlacedText& text = *object.text;
        margin += text.layout->points * kTenthsPerPoint;
        if (text.rotation != 0) {
            const QPointF pivot(text.pivot.x, text.pivot.y);
            reach = QTransform()
                        .translate(pivot.x(), pivot.y())
                        .rotate(-text.rotation / 10.0)
                        .translate(-pivot.x(), -pivot.y())
                        .mapRect(reach);
        }
    }
    return reach.adjusted(-margin, -margin, margin, margin).intersects(area);
}

}  // namespace

void RenderPage(QPainter& painter, const PrintDocument& document, int page, const QtFontFaces& fonts,
                double pixelsPerTenth, const QRectF* area) {
    if (page < 1 || page > document.PageCount()) {
        return;
    }
    painter.save();
    painter.scale(pixelsPerTenth, pixelsPerTenth);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const PageObject& object : document.GetPage(page).objects) {
        if (area != nullptr && !MayReach(object, *area, pixelsPerTenth)) {
            continue;
        }
        switch (object.kind) {
            case ObjectKind::kLine:
            case ObjectKind::kPolyline:
                StrokePath(painter, ToPolygon(object.points), false, object.pen, pixelsPerTenth);
                break;
            case ObjectKind::kPolygon: {
                const QPolygonF polygon = ToPolygon(object.points);
                if (object.fill.mode == FillMode::kSolid) {
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(ToQColor(object.fill.colour));
                    painter.drawPolygon(polygon);
                }
                StrokePath(painter, polygon, true, object.pen, pixelsPerTenth);
                break;
            }
            case ObjectKind::kText:
                if (object.text) {
                    DrawText(painter, object, fonts, pixelsPerTenth);
                }
                break;
            case ObjectKind::kPicture:
                if (const Picture* picture = document.FindPicture(object.pictureId)) {
                    DrawPicture(painter, object, *picture);
                }
                break;
        }
    }
    painter.restore();
}

QImage RenderPageImage(const PrintDocument& document, int page, const QtFontFaces& fonts, double dpi) {
    const double pixelsPerTenth = dpi / 254.0;
    const int width = static_cast<int>(std::lround(document.PageWidth() * pixelsPerTenth));
    const int height = static_cast<int>(std::lround(document.PageHeight() * pixelsPerTenth));
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    const int dotsPerMetre = static_cast<int>(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    QPainter painter(&image);
    // Clipped to the image: Qt's raster engine then draws glyphs and hairlines through its span
    // path, several times faster than its unclipped one, with the same pixels.
    painter.setClipRect(image.rect());
    RenderPage(painter, document, page, fonts, pixelsPerTenth);
    painter.end();
    return image;
}

void WarmGlyphCache(const QtFontFaces& fonts, const TextStyle& style, double pixelsPerTenth) {
    if (!(pixelsPerTenth > 0.0)) {
        return;
    }
    // Qt keeps a glyph by its position to a quarter of a device pixel across; each glyph is drawn
    // at the middle of every quarter. The glyphs may all overlap: only the cache is wanted.
    constexpr int kQuarters = 4;
    constexpr int kImageSide = 256;
    QString printable;
    for (char16_t c = 0x21; c < 0x7F; ++c) {
        printable.append(QChar(c));
    }
    const QRawFont& face = FaceOf(fonts, style.face, style.points);
    const QList<quint32> glyphs = face.glyphIndexesForString(printable);
    // The format of the preview's canvas and of page images, and RenderPage's painter state: the
    // cache is kept by glyph format and by the painter's turn and scale.
    QImage image(kImageSide, kImageSide, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setClipRect(image.rect());
    painter.scale(pixelsPerTenth, pixelsPerTenth);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Whole device pixels at the image's middle: the quarters below fall where they are meant to.
    constexpr double kMiddle = kImageSide * 0.5;
    TurnAbout(painter, style.rotation, QPointF(kMiddle, kMiddle) / pixelsPerTenth);
    const QTransform fromDevice = painter.combinedTransform().inverted();
    QList<quint32> ids;
    QList<QPointF> positions;
    for (int quarter = 0; quarter < kQuarters; ++quarter) {
        const QPointF at = fromDevice.map(QPointF(kMiddle + (quarter + 0.5) / kQuarters, kMiddle));
        for (const quint32 glyph : glyphs) {
            ids.append(glyph);
            positions.append(at);
        }
    }
    QGlyphRun run;
    run.setRawFont(face);
    run.setGlyphIndexes(ids);
    run.setPositions(positions);
    painter.drawGlyphRun(QPointF(0, 0), run);
}

void StartRasterThreads() {
    // A gradient along the rows is blended span by span, and spans are what the engine shares out,
    // 64 rows a piece (a gradient down the rows does not start the threads).
    constexpr int kColumns = 16;
    constexpr int kRows = 2048;
    QImage image(kColumns, kRows, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, kColumns, 0);
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, Qt::black);
    painter.fillRect(image.rect(), gradient);
}

}  // namespace printengine
