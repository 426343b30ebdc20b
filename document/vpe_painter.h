// CVpePainter: paints one CAD entity block (drawing units, metres, y up) into an area of the engine's
// current page (0.1 mm, y down), scaled to fit, and reports the rectangle it really covered as the
// engine's last-object box so that what follows can be placed below it.
//
// Mapping: page x = offset x + trunc(scale * x), page y = offset y - trunc(scale * y); page values
// are held to +-kPageLimit so that a wild drawing cannot overflow the engine's integers.
// Use: construct, SetArea, Fit, Paint; the painter keeps its own copy of the block.
//
// The fit takes in each text with the box it will really be written in: a text whose height is in
// drawing units grows with the scale, one given in points (a negative height) keeps its size on
// the page, so the drawing is scaled down until its labels fit beside it as well.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "document/vpe_engine.h"
#include "geometry/block_descriptor.h"

class CBlockDescriptorArc;

class CVpePainter {
public:
    static constexpr int kAttributeTag = 103423454;  // save / restore tag of one Paint
    static constexpr std::int32_t kPageLimit = 10000000;
    static constexpr double kChordTolerance = 0.8;             // page units
    static constexpr std::size_t kMaxArcPoints = 20000;        // chord points of one arc at most
    static constexpr std::int32_t kUsedEmptyLow = 2147483647;  // used rectangle before the first point
    // A text sized in drawing units that the scale would print smaller than this (points) is not painted.
    static constexpr int kLeastTextPoints = 4;

    struct SRect {
        std::int32_t left = 0;
        std::int32_t top = 0;
        std::int32_t right = 0;
        std::int32_t bottom = 0;
    };

    explicit CVpePainter(CVpeEngine& engine) : m_engine(engine) {}
    virtual ~CVpePainter() = default;
    CVpePainter(const CVpePainter&) = delete;
    CVpePainter& operator=(const CVpePainter&) = delete;

    // A negative bottom (right) gives that edge by its magnitude and makes the drawing hug the top
    // (left) edge; otherwise the drawing is centred on that axis.
    void SetArea(const SRect& area);
    // Keeps a copy of the block and chooses scale and offsets so that its lines and its texts, each
    // with the box it is written in, fill the area. An empty block changes nothing; a drawing
    // without width (height) is fitted by the other axis; one without either keeps scale 10 and is
    // centred on the area. Texts of a fixed size that would not fit at any scale are left to the
    // margins (Paint keeps upright texts on the page).
    void Fit(const CBlockDescriptor& block);
    // The same, taking over a block its caller no longer needs instead of copying it.
    void Fit(CBlockDescriptor&& block);
    // The same with the box of the block's entities other than texts (AddToFitBox) already known to
    // the caller, so the block is not measured again; the texts are measured here.
    void Fit(CBlockDescriptor&& block, const CQM2DPoint& minimum, const CQM2DPoint& maximum);
    // Widens a box by the entity as Fit counts it without its texts: every kind but texts by its
    // extents (CCadEntity::AddToExtents), texts not at all.
    static void AddToFitBox(const CCadEntity& entity, CQM2DPoint& minimum, CQM2DPoint& maximum);
    // The corners, in drawing units and going round, of the box a text sized in drawing units is
    // written in, measured in the engine's font (its attributes are left as they were). False for
    // anything else, a text sized in points included: its box in drawing units depends on the scale.
    static bool DrawingTextCorners(CVpeEngine& engine, const CCadEntity& entity,
                                   std::array<CQM2DPoint, 4>& corners);
    // The page size (widest line, summed line heights) of a text in points as Paint writes it,
    // measured in the engine's font (its attributes are left as they were).
    static printengine::TextSize MeasurePointText(CVpeEngine& engine, const std::string& text, int points);
    // Draws the copy: areas first, then every other kind (entities with a group id >= 0 in both
    // passes); a text sized in drawing units that would print under kLeastTextPoints is left out. Nothing
    // reaches the engine for an empty drawing; when no point came out, the engine's last-object box stays as
    // it was.
    void Paint();
    // Hands the painted block back (the painter keeps an empty one), so its storage can serve again.
    CBlockDescriptor TakeDrawing() { return std::move(m_drawing); }

    // offset + trunc(product) held to +-kPageLimit: one axis of the mapping (y takes the product
    // negated). `product` must not be NaN.
    static std::int32_t PageAxis(std::int32_t offset, double product) {
        // Below 2^52 the truncated product is a whole number that the integer conversion gives
        // exactly (it truncates too), and offset plus it is exact in a double as in 64-bit integers.
        constexpr double kExactBelow = 4503599627370496.0;
        if (std::fabs(product) < kExactBelow) {
            const std::int64_t value = offset + static_cast<std::int64_t>(product);
            return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, -kPageLimit, kPageLimit));
        }
        return PageAxisOfLargeProduct(offset, product);
    }

    // Page units per drawing unit of the last fit (the page layout weighs its choices by it).
    double GetScale() const { return m_scale; }
    // The height the drawing of the last fit covers on the page, its texts included (page units; the
    // page layout places what follows the drawing by it).
    double GetFitHeight() const { return m_fitHeight; }

private:
    friend struct SVpePainterPeer;  // the tests' view (document/testing/peers.h)
    using PagePoints = std::vector<printengine::PagePoint>;

    // PageAxis in double arithmetic, for products too large for the integer shortcut.
    static std::int32_t PageAxisOfLargeProduct(std::int32_t offset, double product);
    // One corner of a text's box on the page, relative to the page offset: scale * (x, y) plus
    // (fixedX, fixedY). x, y are in drawing units in the page's directions (y downwards); the fixed
    // part, in page units, is what a text of a size in points adds whatever the scale.
    struct SReach {
        double x = 0.0;
        double y = 0.0;
        double fixedX = 0.0;
        double fixedY = 0.0;
    };

    // Scale and offsets that fit m_drawing into the area.
    void FitDrawing();
    // Scale and offsets that fit m_drawing, the box of whose entities other than texts is given,
    // into the area.
    void FitBox(const CQM2DPoint& minimum, const CQM2DPoint& maximum);
    // The old-style fit of a box that scales as a whole (no part of a fixed size).
    void FitScaledBox(const CQM2DPoint& minimum, const CQM2DPoint& maximum);
    // The fit of a box that scales together with corners that hold parts of a fixed size.
    void FitWithFixedParts(const CQM2DPoint& minimum, const CQM2DPoint& maximum);
    // The corners of every text's box into m_reach, their scaled parts also widening the box; true
    // when some corner holds a part of a fixed size.
    bool MeasureTextReach(CQM2DPoint& minimum, CQM2DPoint& maximum);
    // The corners of one text's box (left-top, left-bottom, right-top, right-bottom before its
    // turn), measured in the engine's font, which it sets; true when they hold fixed parts.
    bool TextReach(const CCadEntity& entity, std::array<SReach, 4>& corners);
    // Font size of a text in points at the current scale.
    std::int64_t TextPoints(double height) const;
    // Splits the text into m_shown and measures its lines in the engine's current font into
    // m_measuredLines: widest line and summed height; returns the line count.
    std::size_t MeasureLines(const std::string& text, std::int32_t& widest, std::int32_t& totalHeight);
    printengine::PagePoint Map(double x, double y) const {
        // offset y - trunc(p) is offset y + trunc(-p) exactly.
        return printengine::PagePoint{PageAxis(m_offsetX, m_scale * x), PageAxis(m_offsetY, -(m_scale * y))};
    }
    std::int32_t MapLength(double length) const;
    void Grow(const printengine::PagePoint& point);
    void Grow(const PagePoints& points);
    // Grows by the corners of a text box turned counter-clockwise by `tenths` of a degree about the
    // pivot.
    void GrowTurned(const printengine::PageBox& box, const printengine::PagePoint& pivot,
                    std::int32_t tenths);
    // Chord points of the arc in drawing units, in the arc's own direction.
    void ArcChordPoints(const CBlockDescriptorArc& arc, std::vector<CQM2DPoint>& points) const;
    double ArcTolerance(double radius) const;
    // Mapped points with repeats dropped; false when a coordinate is not finite.
    bool MapPoints(const std::vector<CQM2DPoint>& points, PagePoints& mapped) const;
    bool PathPoints(const CCadPolyLine& path, PagePoints& mapped) const;

    void ApplyEntityAttributes(const CCadEntity& entity);
    void PaintEntity(const CCadEntity& entity);
    void PaintLine(const SCadLine& line);
    void PaintArc(const CCadEntity& entity);
    void PaintEllipse(const SCadEllipse& ellipse);
    void PaintPolyLine(const CCadPolyLine& path);
    void PaintArea(const CCadEntity& entity);
    void PaintText(const CCadEntity& entity);
    // Splits the text at each backslash-n pair (the part after the last pair is the last line) into
    // m_shown, each line with the engine's plain-line flags in front; returns the line count.
    std::size_t SplitShownLines(const std::string& text);

    CVpeEngine& m_engine;        // draws into the engine's current page
    SRect m_area;                // target area, page units
    SRect m_used;                // grown by every point put out
    int m_verticalAnchor = 0;    // 0 hug the top edge, 1 centred
    int m_horizontalAnchor = 0;  // 0 hug the left edge, 1 centred
    double m_scale = 10.0;       // page units per drawing unit
    double m_fitHeight = 0.0;    // page units the fitted drawing covers from top to bottom
    std::int32_t m_offsetX = 0;  // page units
    std::int32_t m_offsetY = 0;  // page units
    CBlockDescriptor m_drawing;  // own copy of the block
    bool m_anyPointOut = false;  // set by Grow
    // Point buffers reused from entity to entity, so painting allocates once per page, not per entity.
    mutable std::vector<CQM2DPoint> m_points;
    mutable std::vector<CQM2DPoint> m_chord;
    PagePoints m_mapped;
    std::vector<std::string> m_shown;  // lines of the text being painted; only the first ones count
    std::vector<SReach> m_reach;       // text corners of the last fit
    // What measuring each line found, so that writing it neither parses nor looks it up again.
    std::vector<printengine::MeasuredText> m_measuredLines;
};
