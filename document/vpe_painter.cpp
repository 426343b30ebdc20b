/*
 * Fits a CAD block drawing into a rectangle of a print-engine page and then paints it through that
 * engine. SetArea gives the target rectangle and how it is aligned. A Fit call stores the drawing
 * and computes m_scale, m_offsetX, m_offsetY and m_fitHeight from its extents; labels whose size
 * is fixed in points are handled apart, because they do not grow with the scale. Paint then walks
 * the entities twice, draws each through the engine, and collects the page box it covered in
 * m_used. Engine attributes changed while measuring or painting are saved and restored under
 * kAttributeTag, and the scratch vectors m_points, m_mapped, m_chord, m_shown and m_measuredLines
 * are reused from call to call.
 */
#include "document/vpe_painter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include "geometry/arc_strike.h"
#include "geometry/block_arc.h"

using printengine::Coord;
using printengine::FillMode;
using printengine::KeptPos;
using printengine::PagePoint;

namespace {

// Entity flag bits: 0x0800 asks for a solid white fill; 0x4000 means the low byte holds the pen
// width; 0x8000 means bits 8 to 10 hold the pen style. Bits 12 and 13, read elsewhere, hold the
// vertical text anchor.
constexpr std::uint32_t kFlagWhiteBackground = 0x0800;
constexpr std::uint32_t kFlagPenWidthGiven = 0x4000;
constexpr std::uint32_t kFlagPenStyleGiven = 0x8000;
constexpr VpeColor kWhite = 0xFFFFFF;
// Put in front of every line that SplitShownLines hands to the engine.
constexpr std::string_view kLinePrefix = "[N L\t]";
// Rotations are kept in tenths of a degree (radians times 1800/pi), so 3600 is one full turn.
constexpr std::int32_t kFullTurnTenths = 3600;
// Texts whose height is in drawing units are measured at this size and scaled from it: their box
// grows with the drawing.
constexpr int kReferencePoints = 100;
// Sixty bisection steps shrink the scale interval by a factor of 2^60.
constexpr int kFitHalvings = 60;  // of the scale interval, when labels of a fixed size limit the fit

// A page value held to the painter's limits; NaN never reaches here (callers check first).
std::int32_t Saturate(double value, double limit) {
    // Clamps before the cast, so the limit must itself fit in 32 bits or the cast overflows.
    return static_cast<std::int32_t>(std::clamp(value, -limit, limit));
}

std::int32_t SaturateOffset(double value) {
    return Saturate(value, static_cast<double>(std::numeric_limits<std::int32_t>::max()));
}

// A fold over all arguments; it is true for an empty list.
template <class... Values>
bool AllFinite(Values... values) {
    return (std::isfinite(values) && ...);
}

// The magnitude of a signed edge, kept inside the 32-bit range.
std::int32_t EdgeMagnitude(std::int32_t edge) {
    // std::abs of INT32_MIN has no 32-bit result, so that one value maps to INT32_MAX instead.
    return edge == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::max()
                                                            : std::abs(edge);
}

}  // namespace

// The sign of right and bottom carries the alignment and the magnitude carries the edge. For
// example, right = -5000 stores 5000 and horizontal anchor 0, so the fit puts the drawing at the
// left edge instead of centring it.
void CVpePainter::SetArea(const SRect& area) {
    m_area.left = area.left;
    m_area.top = area.top;
    m_area.right = EdgeMagnitude(area.right);
    m_area.bottom = EdgeMagnitude(area.bottom);
    m_horizontalAnchor = area.right < 0 ? 0 : 1;
    m_verticalAnchor = area.bottom < 0 ? 0 : 1;
}

void CVpePainter::Fit(const CBlockDescriptor& block) {
    m_drawing = block;
    FitDrawing();
}

void CVpePainter::Fit(CBlockDescriptor&& block) {
    m_drawing = std::move(block);
    FitDrawing();
}

// Takes the extents from the caller instead of scanning the entities; FitBox still widens them
// with text boxes. An empty drawing leaves the previous fit unchanged.
void CVpePainter::Fit(CBlockDescriptor&& block, const CQM2DPoint& minimum, const CQM2DPoint& maximum) {
    m_drawing = std::move(block);
    if (!m_drawing.IsEmpty()) {
        FitBox(minimum, maximum);
    }
}

// Texts are skipped here because MeasureTextReach adds them with their measured boxes.
void CVpePainter::AddToFitBox(const CCadEntity& entity, CQM2DPoint& minimum, CQM2DPoint& maximum) {
    if (entity.GetKind() != eText) {
        entity.AddToExtents(minimum, maximum);
    }
}

void CVpePainter::FitDrawing() {
    if (m_drawing.IsEmpty()) {
        return;
    }
    // Starts as an inverted box so the first entity sets it. If nothing adds a point, FitBox
    // rejects the box.
    CQM2DPoint minimum(DBL_MAX, DBL_MAX);
    CQM2DPoint maximum(-DBL_MAX, -DBL_MAX);
    for (const CCadEntity& entity : m_drawing.GetEntities()) {
        AddToFitBox(entity, minimum, maximum);
    }
    FitBox(minimum, maximum);
}

void CVpePainter::FitBox(const CQM2DPoint& minimum, const CQM2DPoint& maximum) {
    CQM2DPoint low = minimum;
    CQM2DPoint high = maximum;
    // Widens low and high by the texts that scale with the drawing, and returns true when some
    // fixed-size texts were kept in m_reach.
    const bool fixedParts = MeasureTextReach(low, high);
    // An inverted box (nothing contributed) or a non-finite one leaves scale and offsets as they
    // were.
    if (!AllFinite(low.x, low.y, high.x, high.y) || low.x > high.x || low.y > high.y) {
        return;
    }
    if (fixedParts) {
        FitWithFixedParts(low, high);
    } else {
        FitScaledBox(low, high);
    }
}

// A positive height is in drawing units: it is mapped to a page length and scaled by 72/254, so a
// page length of 254 gives 72 points. This depends on the current m_scale. A non-positive height
// is a point size given negated: -12 gives 12, capped at one million; zero gives 0.
std::int64_t CVpePainter::TextPoints(double height) const {
    if (height > 0.0) {
        return (static_cast<std::int64_t>(MapLength(height)) * 72) / 254;
    }
    return static_cast<std::int64_t>(std::min(std::trunc(-height), 1.0e6));
}

std::size_t CVpePainter::MeasureLines(const std::string& text, std::int32_t& widest,
                                      std::int32_t& totalHeight) {
    // m_measuredLines only grows, so entries past lineCount are left over from earlier texts. The
    // font must be set before this is called.
    const std::size_t lineCount = SplitShownLines(text);
    if (m_measuredLines.size() < lineCount) {
        m_measuredLines.resize(lineCount);
    }
    totalHeight = 0;
    widest = 0;
    for (std::size_t i = 0; i < lineCount; ++i) {
        // Each line is measured with automatic width and height, and the result is kept in
        // m_measuredLines so PaintText can write it without measuring again.
        const printengine::TextSize size =
            m_engine.MeasureKept(KeptPos::kLeftMargin, KeptPos::kTopMargin, Coord::Auto(), Coord::Auto(),
                                 m_shown[i], false, &m_measuredLines[i]);
        totalHeight += size.height;
        widest = std::max(widest, size.width);
    }
    return lineCount;
}

// Gives the four corners of a text's box about its anchor in page directions (y down). Each corner
// has a part in drawing units that follows the scale and a fixed part in page units.
bool CVpePainter::TextReach(const CCadEntity& entity, std::array<SReach, 4>& corners) {
    const SCadText& text = entity.GetGeometry().text;
    // A text sized in drawing units is measured at the reference size, and its box taken in
    // drawing units (it scales with the drawing); one sized in points keeps its page size.
    const bool scales = text.height > 0.0;
    m_engine.SetFont("Arial", scales ? kReferencePoints : static_cast<int>(TextPoints(text.height)));
    std::int32_t widest = 0;
    std::int32_t totalHeight = 0;
    MeasureLines(entity.GetText(), widest, totalHeight);
    // Turns page units measured at 100 points into drawing units. If a line measures 100 *
    // kTenthsPerPoint page units high, its drawing height is text.height.
    const double toDrawing = scales ? text.height / (kReferencePoints * printengine::kTenthsPerPoint) : 0.0;
    // Each side of the box about the anchor, in page directions: a part that scales (drawing
    // units) and a fixed part (page units), laid out as Paint lays the text out.
    struct SSide {
        // Drawing units, multiplied by the scale when the page box is built.
        double scaled = 0.0;
        double fixed = 0.0;
    };
    // Gives a side as a fraction of a measured page size, put in whichever part matches the text's
    // kind.
    const auto size = [&](std::int32_t pageSize, double part) {
        return scales ? SSide{part * pageSize * toDrawing, 0.0} : SSide{0.0, part * pageSize};
    };
    // Halves in whole page units, as Paint lays a text of a fixed size out.
    const std::int32_t halfHeight = totalHeight / 2;
    // Integer halves, as in PaintText. For widest = 7 the left side is -3 and the right side is
    // left + widest = 4, so the box matches the painted one to the unit.
    const std::int32_t halfWidth = widest / 2;
    // Anchor 0 puts the box above the anchor, 1 centres it vertically, and 2 or 3 leave top at
    // zero, so the box hangs below the anchor.
    const std::uint32_t anchor = (entity.GetFlags() >> 12) & 0x3u;
    SSide top;
    if (anchor == 0) {
        top = scales ? size(totalHeight, -1.0) : SSide{0.0, static_cast<double>(-totalHeight)};
    } else if (anchor == 1) {
        top = scales ? size(totalHeight, -0.5) : SSide{0.0, static_cast<double>(-halfHeight)};
    }
    const SSide bottom{top.scaled + (scales ? totalHeight * toDrawing : 0.0),
                       top.fixed + (scales ? 0.0 : totalHeight)};
    // A positive width is a box width in drawing units centred on the anchor. It scales even for a
    // text of fixed size. The aligned cases extend the box to one side only, and the other side
    // stays at the anchor.
    SSide left;
    SSide right;
    if (text.width > 0.0) {
        left = SSide{-text.width / 2.0, 0.0};
        right = SSide{text.width / 2.0, 0.0};
    } else if (text.width == kCadTextRightAligned) {
        left = size(widest, -1.0);
    } else if (text.width == kCadTextLeftAligned) {
        right = size(widest, 1.0);
    } else {
        left = scales ? size(widest, -0.5) : SSide{0.0, static_cast<double>(-halfWidth)};
        right = scales ? size(widest, 0.5) : SSide{0.0, left.fixed + widest};
    }
    // Truncated to whole tenths exactly as PaintText does, so the angle measured here is the angle
    // the engine will draw.
    const std::int32_t tenths = SaturateOffset(std::trunc(text.rotation * 1800.0 / std::numbers::pi));
    const double angle = tenths * std::numbers::pi / 1800.0;
    const double c = std::cos(angle);
    const double sn = std::sin(angle);
    std::size_t i = 0;
    // Corners come out in the order left-top, left-bottom, right-top, right-bottom;
    // DrawingTextCorners depends on this order.
    for (const SSide& x : {left, right}) {
        for (const SSide& y : {top, bottom}) {
            // Turned counter-clockwise on the page (y down) about the anchor.
            SReach& corner = corners[i++];
            corner.x = text.x + x.scaled * c + y.scaled * sn;
            // The drawing's y points up and the page's y points down, so the anchor's y is
            // negated.
            corner.y = -text.y - x.scaled * sn + y.scaled * c;
            corner.fixedX = x.fixed * c + y.fixed * sn;
            corner.fixedY = -x.fixed * sn + y.fixed * c;
        }
    }
    // True means the box has only fixed page parts, apart from any width given in drawing units.
    return !scales;
}

bool CVpePainter::MeasureTextReach(CQM2DPoint& minimum, CQM2DPoint& maximum) {
    // Rebuilt on every fit, so texts from an earlier drawing do not linger.
    m_reach.clear();
    bool measuring = false;
    for (const CCadEntity& entity : m_drawing.GetEntities()) {
        if (entity.GetKind() != eText) {
            continue;
        }
        const SCadText& text = entity.GetGeometry().text;
        if (!AllFinite(text.x, text.y, text.width, text.height, text.rotation)) {
            continue;
        }
        // Attributes are saved only once a text is found, because only measuring changes the font.
        if (!measuring) {
            m_engine.SaveAttributes(kAttributeTag);  // measuring sets the font
            measuring = true;
        }
        std::array<SReach, 4> corners;
        const bool fixed = TextReach(entity, corners);
        // Every finite text adds its anchor point, so a fixed-size text still holds its anchor
        // inside the scaled box.
        minimum.x = std::min(minimum.x, text.x);
        minimum.y = std::min(minimum.y, text.y);
        maximum.x = std::max(maximum.x, text.x);
        maximum.y = std::max(maximum.y, text.y);
        // Scaled corners widen the extents directly, with y turned back to drawing direction.
        // Fixed corners depend on the scale not yet known, so they wait in m_reach for
        // FitWithFixedParts.
        for (const SReach& corner : corners) {
            if (fixed) {
                m_reach.push_back(corner);
            } else {
                minimum.x = std::min(minimum.x, corner.x);
                maximum.x = std::max(maximum.x, corner.x);
                minimum.y = std::min(minimum.y, -corner.y);
                maximum.y = std::max(maximum.y, -corner.y);
            }
        }
    }
    // Restores the font and other attributes changed by measuring, and drops the saved set so the
    // tag can be used again.
    if (measuring) {
        m_engine.RestoreAttributes(kAttributeTag);
        m_engine.DropAttributes(kAttributeTag);
    }
    return !m_reach.empty();
}

// Returns the box of a text sized in drawing units as four drawing-space points. Texts of a fixed
// point size have no drawing-space box, so they return false.
bool CVpePainter::DrawingTextCorners(CVpeEngine& engine, const CCadEntity& entity,
                                     std::array<CQM2DPoint, 4>& corners) {
    if (entity.GetKind() != eText) {
        return false;
    }
    const SCadText& text = entity.GetGeometry().text;
    if (!AllFinite(text.x, text.y, text.width, text.height, text.rotation) || !(text.height > 0.0)) {
        return false;
    }
    // For a scaled text, TextReach never reads the scale, so a new painter that has not been
    // fitted gives correct corners.
    CVpePainter painter(engine);
    engine.SaveAttributes(kAttributeTag);
    std::array<SReach, 4> reach;
    painter.TextReach(entity, reach);
    engine.RestoreAttributes(kAttributeTag);
    engine.DropAttributes(kAttributeTag);
    // In the order the box goes round: the corners come as left-top, left-bottom, right-top,
    // right-bottom.
    const std::size_t order[] = {0, 1, 3, 2};
    for (std::size_t i = 0; i < 4; ++i) {
        corners[i] = CQM2DPoint(reach[order[i]].x, -reach[order[i]].y);
    }
    return true;
}

// Measures a point-sized text in page units: widest line and total height. The engine's font is
// left as it was found.
printengine::TextSize CVpePainter::MeasurePointText(CVpeEngine& engine, const std::string& text, int points) {
    CVpePainter painter(engine);
    engine.SaveAttributes(kAttributeTag);
    engine.SetFont("Arial", points);
    printengine::TextSize size;
    painter.MeasureLines(text, size.width, size.height);
    engine.RestoreAttributes(kAttributeTag);
    engine.DropAttributes(kAttributeTag);
    return size;
}

// Fits the scaled box alone. The smaller of the two axis scales wins, the limiting axis starts at
// the area edge, and the other axis is centred unless its anchor is 0.
void CVpePainter::FitScaledBox(const CQM2DPoint& minimum, const CQM2DPoint& maximum) {
    const double width = maximum.x - minimum.x;
    const double height = maximum.y - minimum.y;
    const double areaWidth = static_cast<double>(m_area.right) - m_area.left;
    const double areaHeight = static_cast<double>(m_area.bottom) - m_area.top;

    double offsetX = 0.0;
    double offsetY = 0.0;
    const auto widthLimits = [&](double scale) {
        m_scale = scale;
        offsetX = m_area.left;
        offsetY =
            m_verticalAnchor == 0 ? m_area.top : std::trunc((areaHeight - scale * height) * 0.5 + m_area.top);
    };
    const auto heightLimits = [&](double scale) {
        m_scale = scale;
        offsetY = m_area.top;
        offsetX = m_horizontalAnchor == 0 ? m_area.left
                                          : std::trunc((areaWidth - scale * width) * 0.5 + m_area.left);
    };
    if (width > 0.0 && height > 0.0) {
        const double sx = areaWidth / width;
        const double sy = areaHeight / height;
        // For example, an area 1000 by 500 and a drawing 100 by 100 give sx 10 and sy 5. Height
        // limits at scale 5, and x starts at left + trunc((1000 - 500) / 2) = left + 250.
        if (sy > sx) {
            widthLimits(sx);
        } else {
            heightLimits(sy);
        }
    } else if (width > 0.0) {
        widthLimits(areaWidth / width);
    } else if (height > 0.0) {
        heightLimits(areaHeight / height);
    } else {
        // All on one spot: no scale can be derived, so the spot is put in the middle of the area.
        m_scale = 10.0;
        offsetX = std::trunc(m_area.left + areaWidth * 0.5);
        offsetY = std::trunc(m_area.top + areaHeight * 0.5);
    }
    // The drawing's smallest x goes to offsetX. Because page y grows downward, the largest drawing
    // y goes to offsetY.
    m_offsetX = SaturateOffset(offsetX - std::trunc(m_scale * minimum.x));
    m_offsetY = SaturateOffset(offsetY + std::trunc(m_scale * maximum.y));
    // The drawing's height on the page at this scale.
    m_fitHeight = m_scale * height;
}

// Fits a drawing that has fixed-size labels. Their page size does not shrink with the scale, so
// the scale is found by search.
void CVpePainter::FitWithFixedParts(const CQM2DPoint& minimum, const CQM2DPoint& maximum) {
    const double areaWidth = static_cast<double>(m_area.right) - m_area.left;
    const double areaHeight = static_cast<double>(m_area.bottom) - m_area.top;
    // What the drawing covers at a scale, relative to the page offset.
    struct SCover {
        // In page units relative to the offset, with y downward: top comes from -scale *
        // maximum.y.
        double left, top, right, bottom;
        double Width() const { return right - left; }
        double Height() const { return bottom - top; }
    };
    // Adds each fixed corner's scaled anchor part and its fixed page part to the drawing's scaled
    // box.
    const auto cover = [&](double scale) {
        SCover c{scale * minimum.x, -scale * maximum.y, scale * maximum.x, -scale * minimum.y};
        for (const SReach& r : m_reach) {
            const double x = scale * r.x + r.fixedX;
            const double y = scale * r.y + r.fixedY;
            c.left = std::min(c.left, x);
            c.right = std::max(c.right, x);
            c.top = std::min(c.top, y);
            c.bottom = std::max(c.bottom, y);
        }
        return c;
    };
    const auto fits = [&](double scale) {
        const SCover c = cover(scale);
        return c.Width() <= areaWidth && c.Height() <= areaHeight;
    };
    // The scale the scaling part alone allows is the largest there is: fixed parts only add.
    const double width = maximum.x - minimum.x;
    const double height = maximum.y - minimum.y;
    // A drawing that sits on one spot keeps scale 10 and skips the search below.
    double largest = 10.0;  // all on one spot: no scale can be derived
    if (width > 0.0 && height > 0.0) {
        largest = std::min(areaWidth / width, areaHeight / height);
    } else if (width > 0.0) {
        largest = areaWidth / width;
    } else if (height > 0.0) {
        largest = areaHeight / height;
    }
    m_scale = largest;
    // The search runs only when the scaled part overflows at its own largest scale but the fixed
    // parts alone (scale 0) fit. Otherwise the largest scale stays, even if the fixed parts
    // overflow.
    if ((width > 0.0 || height > 0.0) && !fits(largest) && fits(0.0)) {
        double low = 0.0;
        double high = largest;
        // low always fits and high does not, so low ends just below the limit within largest /
        // 2^60.
        for (int i = 0; i < kFitHalvings; ++i) {
            const double middle = (low + high) / 2.0;
            (fits(middle) ? low : high) = middle;
        }
        // If no scale above zero fits, the largest scale is kept instead of shrinking the drawing
        // to nothing.
        if (low > 0.0) {
            m_scale = low;
        }
    }
    const SCover c = cover(m_scale);
    m_fitHeight = c.Height();
    // Places the whole cover, labels included. It is centred on each axis unless that axis's
    // anchor is 0.
    const double x = m_horizontalAnchor == 0 ? m_area.left : m_area.left + (areaWidth - c.Width()) * 0.5;
    const double y = m_verticalAnchor == 0 ? m_area.top : m_area.top + (areaHeight - c.Height()) * 0.5;
    // Moves the cover's left and top to x and y. For example, with x = 200 and c.left = -50, the
    // offset is 250.
    m_offsetX = SaturateOffset(std::trunc(x - c.left));
    m_offsetY = SaturateOffset(std::trunc(y - c.top));
}

std::int32_t CVpePainter::PageAxisOfLargeProduct(std::int32_t offset, double product) {
    // The product is truncated before adding the offset, and the sum is clamped to kPageLimit.
    return Saturate(offset + std::trunc(product), kPageLimit);
}

std::int32_t CVpePainter::MapLength(double length) const {
    // A length gets no offset, only the scale.
    return PageAxis(0, m_scale * length);
}

void CVpePainter::Grow(const PagePoint& point) {
    m_used.left = std::min(m_used.left, point.x);
    m_used.top = std::min(m_used.top, point.y);
    m_used.right = std::max(m_used.right, point.x);
    m_used.bottom = std::max(m_used.bottom, point.y);
    // Marks that m_used now holds at least one real point, so Paint can publish it.
    m_anyPointOut = true;
}

void CVpePainter::Grow(const PagePoints& points) {
    for (const PagePoint& point : points) {
        Grow(point);
    }
}

void CVpePainter::Paint() {
    if (m_drawing.IsEmpty()) {
        return;
    }
    // An inverted box, so the first Grow sets every edge.
    m_used = SRect{kUsedEmptyLow, kUsedEmptyLow, -kUsedEmptyLow, -kUsedEmptyLow};
    m_anyPointOut = false;
    m_engine.SaveAttributes(kAttributeTag);
    // Pass 0 paints areas and pass 1 paints everything else, so lines and text land on top of
    // filled areas. The filter applies only to entities with a negative groupId.
    for (int pass = 0; pass < 2; ++pass) {
        for (const CCadEntity& entity : m_drawing.GetEntities()) {
            const bool isArea = entity.GetKind() == eArea;
            if (entity.GetGeometry().groupId < 0 && isArea != (pass == 0)) {
                continue;
            }
            ApplyEntityAttributes(entity);
            PaintEntity(entity);
        }
    }
    // Undoes the pen, fill, font and rotation set per entity.
    m_engine.RestoreAttributes(kAttributeTag);
    m_engine.DropAttributes(kAttributeTag);
    // Written after painting, so this used box replaces the kLastBottom that PaintText sets while
    // writing lines.
    if (m_anyPointOut) {
        m_engine.Set(KeptPos::kLastLeft, m_used.left);
        m_engine.Set(KeptPos::kLastTop, m_used.top);
        m_engine.Set(KeptPos::kLastBottom, m_used.bottom);
        m_engine.Set(KeptPos::kLastRight, m_used.right);
    }
}

void CVpePainter::ApplyEntityAttributes(const CCadEntity& entity) {
    const std::uint32_t flags = entity.GetFlags() & 0xFFFFu;
    // For example, flags 0x4005 give pen width 5. Without the width bit the width is 1, and
    // without the style bit the style is 0.
    m_engine.SetPenWidth((flags & kFlagPenWidthGiven) != 0 ? static_cast<std::int32_t>(flags & 0xFFu) : 1);
    m_engine.SetPenStyle((flags & kFlagPenStyleGiven) != 0 ? static_cast<int>((flags >> 8) & 0x7u) : 0);
    // The white background flag also decides the fill of areas drawn with the current fill.
    if ((flags & kFlagWhiteBackground) != 0) {
        m_engine.SetFillMode(FillMode::kSolid);
        m_engine.SetFillColor(kWhite);
    } else {
        m_engine.SetFillMode(FillMode::kNone);
    }
    m_engine.SetPenColor(entity.GetPenStyle().GetColour());
}

void CVpePainter::PaintEntity(const CCadEntity& entity) {
    const SCadGeometry& geometry = entity.GetGeometry();
    switch (entity.GetKind()) {
        case eLine:
            PaintLine(geometry.line);
            break;
        case eArc:
        case eCircle:
            PaintArc(entity);
            break;
        case eEllipse:
            PaintEllipse(geometry.ellipse);
            break;
        case eText:
            PaintText(entity);
            break;
        case ePolyLine:
            PaintPolyLine(entity.GetPolyLine());
            break;
        case eArea:
            PaintArea(entity);
            break;
        default:  // named inserts and unknown kinds draw nothing
            break;
    }
}

void CVpePainter::PaintLine(const SCadLine& line) {
    if (!AllFinite(line.fromX, line.fromY, line.toX, line.toY)) {
        return;
    }
    const PagePoint from = Map(line.fromX, line.fromY);
    const PagePoint to = Map(line.toX, line.toY);
    // A line whose two ends land on the same page point is skipped.
    if (from == to) {
        return;
    }
    m_engine.Line(from.x, from.y, to.x, to.y);
    Grow(from);
    Grow(to);
}

// Returns the chord tolerance in drawing units. The page tolerance is divided by the scale, and
// the result is never below 2r*sin²(half/2), the sagitta of a chord that spans the angle half.
double CVpePainter::ArcTolerance(double radius) const {
    // The tolerance of 0.8 page units, widened where it would need more than kMaxArcPoints chords
    // for a whole circle: a huge radius at a huge scale must not stall the page.
    const double half = std::numbers::pi / static_cast<double>(kMaxArcPoints - 10);
    const double atMostPoints = 2.0 * std::abs(radius) * std::sin(half / 2.0) * std::sin(half / 2.0);
    return std::max(kChordTolerance / m_scale, atMostPoints);
}

void CVpePainter::ArcChordPoints(const CBlockDescriptorArc& arc, std::vector<CQM2DPoint>& points) const {
    points.clear();
    // A full circle has its centre already. Otherwise CalcCenter must succeed.
    if (!arc.IsFullCircle() && !arc.CalcCenter()) {
        // Three points on one line: the straight chord is all there is.
        points.push_back(arc.GetStartPoint());
        points.push_back(arc.GetEndPoint());
        return;
    }
    // A clockwise arc is stroked on a counter-clockwise copy, and the points are reversed at the
    // end so they still run from the original start to the original end.
    const bool reversed = !arc.IsFullCircle() && !arc.IsCounterClockwise();
    std::optional<CBlockDescriptorArc> turned;
    if (reversed) {
        turned.emplace(arc);
        turned->MakeCounterClockwise();
    }
    const CBlockDescriptorArc& forward = reversed ? *turned : arc;
    const double radius = forward.GetRadius();
    const CQM2DPoint centre = forward.GetCenter();
    // A non-finite radius or centre leaves points empty, so callers draw nothing for this arc.
    if (!AllFinite(radius, centre.x, centre.y)) {
        return;
    }
    SArcStrike strike(centre, forward.GetStartPoint(), forward.GetEndPoint(), ArcTolerance(radius));
    CQM2DPoint point;
    strike.First(point);
    points.push_back(point);
    // Capped at kMaxArcPoints. Consecutive equal points are dropped.
    while (points.size() < kMaxArcPoints && strike.Next(point) != 0) {
        if (point.x != points.back().x || point.y != points.back().y) {
            points.push_back(point);
        }
    }
    if (reversed) {
        std::reverse(points.begin(), points.end());
    }
}

// One non-finite point rejects the whole set. Neighbours that land on the same page point are
// merged, so a tiny shape can shrink to a single point.
bool CVpePainter::MapPoints(const std::vector<CQM2DPoint>& points, PagePoints& mapped) const {
    mapped.clear();
    mapped.reserve(points.size());
    for (const CQM2DPoint& point : points) {
        if (!AllFinite(point.x, point.y)) {
            mapped.clear();
            return false;
        }
        const PagePoint page = Map(point.x, point.y);
        if (mapped.empty() || !(mapped.back() == page)) {
            mapped.push_back(page);
        }
    }
    return true;
}

void CVpePainter::PaintArc(const CCadEntity& entity) {
    const SCadGeometry& geometry = entity.GetGeometry();
    std::vector<CQM2DPoint>& points = m_points;
    points.clear();
    // A circle is built from its radius and centre as a full circle. An arc is built from three
    // points and made counter-clockwise first, so ArcChordPoints does not reverse it.
    if (entity.GetKind() == eCircle) {
        const SCadCircle& circle = geometry.circle;
        if (!AllFinite(circle.centreX, circle.centreY, circle.radius)) {
            return;
        }
        CQM2DPoint centre;
        centre.x = circle.centreX;
        centre.y = circle.centreY;
        ArcChordPoints(CBlockDescriptorArc(circle.radius, centre), points);
    } else {
        const SCadArc& a = geometry.arc;
        if (!AllFinite(a.startX, a.startY, a.throughX, a.throughY, a.endX, a.endY)) {
            return;
        }
        CBlockDescriptorArc arc(a);
        arc.MakeCounterClockwise();
        ArcChordPoints(arc, points);
    }
    PagePoints& mapped = m_mapped;
    // At least two distinct page points are needed for a visible polyline.
    if (MapPoints(points, mapped) && mapped.size() >= 2) {
        m_engine.Polyline(mapped);
        Grow(mapped);
    }
}

void CVpePainter::PaintEllipse(const SCadEllipse& e) {
    if (!AllFinite(e.centreX, e.centreY, e.majorRadius, e.minorRadius, e.axisAngle, e.startAngle,
                   e.endAngle)) {
        return;
    }
    SEllipseStrike strike;
    strike.Init(e.centreX, e.centreY, e.majorRadius, e.minorRadius, e.axisAngle, e.startAngle, e.endAngle,
                ArcTolerance(std::max(std::abs(e.majorRadius), std::abs(e.minorRadius))));
    std::vector<CQM2DPoint>& points = m_points;
    points.clear();
    CQM2DPoint point;
    strike.First(point);
    points.push_back(point);
    while (points.size() < kMaxArcPoints && strike.Next(point) != 0) {
        points.push_back(point);
    }
    PagePoints& mapped = m_mapped;
    if (MapPoints(points, mapped) && mapped.size() >= 2) {
        m_engine.Polyline(mapped);
        Grow(mapped);
    }
}

// A segment whose on-arc point equals its end point is straight. Otherwise it is an arc from the
// previous end, through onArc, to endPoint. Segment 0 only gives the start point.
bool CVpePainter::PathPoints(const CCadPolyLine& path, PagePoints& mapped) const {
    std::vector<CQM2DPoint>& points = m_points;
    // A separate buffer is needed because m_points keeps collecting while each arc's chord is
    // rebuilt.
    std::vector<CQM2DPoint>& chord = m_chord;
    points.clear();
    CQM2DPoint endPoint;
    CQM2DPoint onArc;
    CQM2DPoint previous;
    for (std::size_t i = 0; path.GetSegment2D(i, endPoint, onArc); ++i) {
        if (i == 0 || (endPoint.x == onArc.x && endPoint.y == onArc.y)) {
            points.push_back(endPoint);
        } else {
            if (!AllFinite(previous.x, previous.y, endPoint.x, endPoint.y, onArc.x, onArc.y)) {
                return false;
            }
            ArcChordPoints(CBlockDescriptorArc_S_E_P(previous, endPoint, onArc), chord);
            // The chord's first point is the previous end, which is already in points, so it is
            // skipped.
            points.insert(points.end(), chord.begin() + (chord.empty() ? 0 : 1), chord.end());
        }
        previous = endPoint;
    }
    return MapPoints(points, mapped);
}

void CVpePainter::PaintPolyLine(const CCadPolyLine& path) {
    // An open path stays open: a polygon would add a chord from its last point back to the first.
    PagePoints& mapped = m_mapped;
    if (PathPoints(path, mapped) && mapped.size() >= 2) {
        m_engine.Polyline(mapped);
        Grow(mapped);
    }
}

void CVpePainter::PaintArea(const CCadEntity& entity) {
    PagePoints& mapped = m_mapped;
    // Only the outer boundary is drawn. It is closed by repeating its first point.
    if (!PathPoints(entity.GetArea().GetOuter(), mapped) || mapped.size() < 2) {
        return;
    }
    if (!(mapped.back() == mapped.front())) {
        mapped.push_back(mapped.front());
    }
    m_engine.Polygon(mapped);
    Grow(mapped);
    const SCadStyle& fill = entity.GetFillStyle();
    // A filled style repaints the polygon solid in its own colour. The fill set by
    // ApplyEntityAttributes is then put back.
    if (fill.HasFill()) {
        const FillMode mode = m_engine.GetFillMode();
        const VpeColor colour = m_engine.GetFillColor();
        m_engine.SetFillMode(FillMode::kSolid);
        m_engine.SetFillColor(fill.GetColour());
        m_engine.Polygon(mapped);
        m_engine.SetFillMode(mode);
        m_engine.SetFillColor(colour);
    }
}

void CVpePainter::PaintText(const CCadEntity& entity) {
    const SCadText& text = entity.GetGeometry().text;
    if (!AllFinite(text.x, text.y, text.width, text.height, text.rotation)) {
        return;
    }
    // A label that grows with the drawing but would print as a speck is left out.
    if (text.height > 0.0 && TextPoints(text.height) < kLeastTextPoints) {
        return;
    }
    m_engine.SetFont("Arial", static_cast<int>(TextPoints(text.height)));
    std::int32_t totalHeight = 0;
    std::int32_t widest = 0;
    // Fills m_shown and m_measuredLines, which the write loop below reuses.
    const std::size_t lineCount = MeasureLines(entity.GetText(), widest, totalHeight);

    // The box is laid out around the anchor in the text's own frame, then turned about the anchor,
    // so the anchor stays where the drawing put it whatever the turn.
    const PagePoint at = Map(text.x, text.y);
    const std::uint32_t anchor = (entity.GetFlags() >> 12) & 0x3u;
    // The same anchor rule as TextReach: 0 above the anchor, 1 centred on it, otherwise below it.
    const std::int32_t top = anchor == 0 ? at.y - totalHeight : anchor == 1 ? at.y - totalHeight / 2 : at.y;
    std::int32_t left = 0;
    std::int32_t right = 0;
    if (text.width > 0.0) {
        const std::int32_t boxWidth = MapLength(text.width);
        left = at.x - boxWidth / 2;
        right = left + boxWidth;
    } else if (text.width == kCadTextRightAligned) {
        left = at.x - widest;
        right = at.x;
    } else if (text.width == kCadTextLeftAligned) {
        left = at.x;
        right = at.x + widest;
    } else {
        left = at.x - widest / 2;
        right = left + widest;
    }
    const std::int32_t rotation = SaturateOffset(std::trunc(text.rotation * 1800.0 / std::numbers::pi));
    // Any multiple of a full turn, negative ones included, counts as upright.
    const bool turned = rotation % kFullTurnTenths != 0;
    bool automaticRight = false;
    if (!turned) {
        // An upright text is kept on the page: past the right margin it moves back inside, and one
        // starting left of the left margin starts there with an automatic right edge.
        const std::int32_t rightMargin = m_engine.Get(KeptPos::kRightMargin);
        // For example, with right margin 2000 and a box from 1800 to 2100, the box moves to 1700
        // to 2000. If it then starts left of the left margin, the left edge is clamped and the
        // right edge becomes automatic.
        if (right > rightMargin) {
            left -= right - rightMargin;
            right = rightMargin;
        }
        const std::int32_t leftMargin = m_engine.Get(KeptPos::kLeftMargin);
        if (left < leftMargin) {
            left = leftMargin;
            automaticRight = true;
        }
    }
    m_engine.SetRotation(rotation, at);

    // Each line is written at the engine's kLastBottom, starting from top. The value read after
    // the loop is taken as the bottom of the text.
    m_engine.Set(KeptPos::kLastBottom, top);
    for (std::size_t i = 0; i < lineCount; ++i) {
        m_engine.WriteBoxMeasured(left, KeptPos::kLastBottom, automaticRight ? Coord::Auto() : Coord(right),
                                  Coord::Auto(), m_shown[i], m_measuredLines[i]);
    }
    const std::int32_t bottom = m_engine.Get(KeptPos::kLastBottom);
    // A turned box is grown by its four turned corners. An upright box is grown by its two
    // opposite corners.
    if (turned) {
        GrowTurned(printengine::PageBox{left, top, right, bottom}, at, rotation);
        return;
    }
    Grow(PagePoint{left, top});
    if (automaticRight) {
        // With an automatic right edge its position is unknown, so only the bottom grows.
        m_used.bottom = std::max(m_used.bottom, bottom);
    } else {
        Grow(PagePoint{right, bottom});
    }
}

// Rotates the box corners about the pivot the same way TextReach does. At 90 degrees, c is 0 and s
// is 1, so a corner 10 units right of the pivot lands 10 units above it.
void CVpePainter::GrowTurned(const printengine::PageBox& box, const PagePoint& pivot, std::int32_t tenths) {
    // Counter-clockwise on the page, whose y grows downwards.
    const double angle = tenths * std::numbers::pi / 1800.0;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    for (const PagePoint& corner : {PagePoint{box.left, box.top}, PagePoint{box.right, box.top},
                                    PagePoint{box.left, box.bottom}, PagePoint{box.right, box.bottom}}) {
        const double dx = static_cast<double>(corner.x) - pivot.x;
        const double dy = static_cast<double>(corner.y) - pivot.y;
        Grow(PagePoint{Saturate(std::round(pivot.x + dx * c + dy * s), kPageLimit),
                       Saturate(std::round(pivot.y - dx * s + dy * c), kPageLimit)});
    }
}

// Splits at each backslash followed by n, not at a newline character. The count is separators plus
// one, so empty text gives one line holding only the prefix. m_shown only grows, and entries past
// the count are left from earlier texts.
std::size_t CVpePainter::SplitShownLines(const std::string& text) {
    std::size_t count = 0;
    const auto add = [&](std::string_view line) {
        if (count == m_shown.size()) {
            m_shown.emplace_back();
        }
        std::string& shown = m_shown[count++];
        shown.assign(kLinePrefix);
        shown.append(line);
    };
    const std::string_view all(text);
    std::size_t start = 0;
    for (std::size_t at = all.find("\\n"); at != std::string_view::npos; at = all.find("\\n", start)) {
        add(all.substr(start, at - start));
        start = at + 2;
    }
    add(all.substr(start));
    return count;
}
