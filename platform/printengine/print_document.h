// One print-engine document: the pages shown in the preview, printed and written as PDF. Callers
// draw with a current set of attributes (pen, fill, font, rotation, click id) into the current page;
// every call is recorded as a page object in 0.1 mm (y down) with its text already laid out, so that
// every output draws the same thing.
//
// Rules callers rely on:
// - Every drawing or text output sets the last-object box (KeptPos::kLast*) to what it covered.
//   Measuring sets only the measured size (kMeasuredWidth/Height).
// - Pages never break by themselves: the automatic page break only decides whether an object that
//   passes the bottom margin is reported in Warnings(); the object is kept as laid out.
// - A rotated text turns about its box's top-left corner, or about the pivot its rotation was set
//   with; its last-object box is the unrotated box, so lines written one below the other stack as
//   they would unturned and turn together about one pivot.
// - Attributes saved under a tag come back with RestoreAttributes(tag); an unknown tag restores nothing.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printengine/coord.h"
#include "platform/printengine/flag_group.h"
#include "platform/printengine/font_set.h"
#include "platform/printengine/page_objects.h"
#include "platform/printengine/page_setup.h"
#include "platform/printengine/text_layout.h"

namespace printengine {

// Inner padding of framed cells, 0.1 mm.
inline constexpr std::int32_t kCellPadX = 10;
inline constexpr std::int32_t kCellPadY = 4;

struct TextSize {
    std::int32_t width = 0;   // 0.1 mm
    std::int32_t height = 0;  // 0.1 mm
};

// What measuring a text found out, kept by a caller that writes the same string next (a table
// measures every cell, then writes it): the parsed flag group and the unwrapped layout, so that the
// write neither parses the group again nor looks the text up. Used only for the string it was
// measured from, in the same font size and framing; otherwise the write works it all out again.
struct MeasuredText {
    TextFlags flags;
    std::size_t textSize = 0;        // bytes of the measured string
    std::size_t shownStart = 0;      // where the shown text starts in it (after the flag group)
    int defaultPoints = 0;           // the document's font size when measured
    const FontSet* fonts = nullptr;  // of the measuring document
    bool framed = false;
    std::shared_ptr<const TextLayout> layout;  // null: nothing kept
};

class PrintDocument {
public:
    // The font set must outlive the document. A new document has one empty A4 page.
    explicit PrintDocument(const FontSet& fonts);

    // Pages (numbers are 1-based).
    int PageCount() const { return static_cast<int>(m_pages.size()); }
    int CurrentPage() const { return static_cast<int>(m_current) + 1; }
    // Makes page n current for output; false (nothing changes) when n is not a page.
    bool SetCurrentPage(int n);
    // Appends a page and makes it current.
    void NewPage();
    std::int32_t PageWidth() const { return m_pageSize.width; }
    std::int32_t PageHeight() const { return m_pageSize.height; }
    const Page& GetPage(int n) const { return m_pages.at(static_cast<std::size_t>(n - 1)); }
    // An outline (bookmark) entry leading to the current page.
    void AddOutline(std::string_view title);
    const std::vector<OutlineEntry>& Outline() const { return m_outline; }
    void SetAutoPageBreak(bool on) { m_autoPageBreak = on; }
    // Objects that passed the bottom margin while the automatic page break was on.
    const std::vector<std::string>& Warnings() const { return m_warnings; }

    // Printer setup; the page size follows its paper and orientation.
    void SetPageSetup(const PageSetup& setup);
    const PageSetup& GetPageSetup() const { return m_setup; }
    std::string SaveSetupBytes() const { return SetupToBytes(m_setup); }
    // False, and the setup unchanged, for bytes that are no valid setup.
    bool LoadSetupBytes(std::string_view bytes);

    // Kept positions.
    std::int32_t Get(KeptPos pos) const;
    void Set(KeptPos pos, std::int32_t value);
    PageBox LastObject() const { return m_last; }

    // Attributes for the following objects.
    void SetPenWidth(std::int32_t width) { m_attr.pen.width = width < 0 ? 0 : width; }
    std::int32_t PenWidth() const { return m_attr.pen.width; }
    void SetPenStyle(int style) { m_attr.pen.style = style; }
    void SetPenColour(Rgb colour) { m_attr.pen.colour = colour; }
    void SetFillMode(FillMode mode) { m_attr.fill.mode = mode; }
    FillMode GetFillMode() const { return m_attr.fill.mode; }
    void SetFillColour(Rgb colour) { m_attr.fill.colour = colour; }
    Rgb FillColour() const { return m_attr.fill.colour; }
    // Any font name is set in Liberation Sans; the name is kept for the record.
    void SetFont(std::string_view name, int points);
    void SetFontSize(int points);
    int FontSize() const { return m_attr.points; }
    // Following texts turn counter-clockwise, each about its own box's top-left corner.
    void SetRotation(int tenthsOfDegree) {
        m_attr.rotation = tenthsOfDegree;
        m_attr.pivot.reset();
    }
    // Following texts turn counter-clockwise about one page point (a drawn text's anchor).
    void SetRotation(int tenthsOfDegree, PagePoint pivot) {
        m_attr.rotation = tenthsOfDegree;
        m_attr.pivot = pivot;
    }
    // Click id given to the following objects; 0 none.
    void SetClickId(int id) { m_clickId = id; }
    void SaveAttributes(int tag);
    bool RestoreAttributes(int tag);
    void DropAttributes(int tag);

    // Drawing. A second corner may be an extent from the first; an automatic second corner of a
    // line is taken as the first corner (the line is a point).
    // First corners are absolute values or kept positions; an extent or Auto there counts as its
    // value (0 for Auto).
    void Line(Coord x1, Coord y1, Coord x2, Coord y2);
    // Open polyline through the points with the pen; fewer than two points draw nothing.
    void Polyline(std::span<const PagePoint> points);
    // Closed polygon: filled when the fill mode is solid, edged with the pen.
    void Polygon(std::span<const PagePoint> points);

    // Text. Each returns the bottom of the text's box. A text longer than
    // display_text::kMaxPageCharacters shows its first characters and an ellipsis.
    // One unwrapped text at a point.
    std::int32_t Print(Coord x, Coord y, std::string_view text);
    // A box from (x1, y1) to (x2, y2): with a right edge the text wraps at blanks; an automatic right
    // edge takes the text width, an automatic bottom the text height.
    std::int32_t WriteBox(Coord x1, Coord y1, Coord x2, Coord y2, std::string_view text);
    // WriteBox of a text measured before with an automatic right edge and bottom into `kept`.
    std::int32_t WriteBox(Coord x1, Coord y1, Coord x2, Coord y2, std::string_view text,
                          const MeasuredText& kept);
    // Like WriteBox, framed with the pen, the text padded by kCellPadX / kCellPadY.
    std::int32_t WriteFramed(Coord x1, Coord y1, Coord x2, Coord y2, std::string_view text);
    // WriteFramed of a text measured before with an automatic right edge and bottom into `kept`.
    std::int32_t WriteFramed(Coord x1, Coord y1, Coord x2, Coord y2, std::string_view text,
                             const MeasuredText& kept);
    // The size WriteBox (or WriteFramed) would cover; sets only the measured size.
    TextSize Measure(Coord x1, Coord y1, Coord x2, Coord y2, std::string_view text, bool framed = false);
    // Measure that also keeps what it found for a later write of the same string.
    TextSize Measure(Coord x1, Coord y1, Coord x2, Coord y2, std::string_view text, bool framed,
                     MeasuredText* kept);

    // Pictures: registered once, placed by id. An automatic right edge takes the picture's pixel
    // count in 0.1 mm, an automatic bottom keeps its proportions. Returns false and draws nothing
    // (the last-object box stays) for an unknown id. A shared picture is kept by reference, so a
    // picture every document shows is not copied into each one.
    void RegisterPicture(int id, std::shared_ptr<const Picture> picture);
    const Picture* FindPicture(int id) const;
    bool PlacePicture(Coord x1, Coord y1, Coord x2, Coord y2, int id);

    // The click id of the topmost object with an id whose box holds the point; 0 when none.
    int HitTest(int page, PagePoint point) const;

    const FontSet& Fonts() const { return m_fonts; }
    // Lays texts out through a cache other documents use too, so that a document built again finds
    // the layouts the last one made. The cache must be made for this document's fonts (else false,
    // nothing changes); documents sharing one are used on one thread.
    bool ShareLayoutCache(std::shared_ptr<TextLayoutCache> cache);

private:
    struct Attributes {
        Pen pen;
        Fill fill;
        std::string fontName = "Arial";
        int points = kDefaultPoints;
        int rotation = 0;
        std::optional<PagePoint> pivot;  // none: each text turns about its box's top-left
    };
    struct TextBox {
        PageBox box;
        PlacedText* text = nullptr;  // in the current page's texts; null when only measured
    };

    std::int32_t Resolve(Coord c) const;
    std::int32_t ResolveSecond(Coord c, std::int32_t first) const;
    // The text's box; with `place` false (measuring only) the placed text is left out. `reuse`
    // (may be null) is a measure of this string to take flags and layout from when it applies;
    // `keep` (may be null) receives what this call found, for an unwrapped layout only.
    TextBox LayoutBox(Coord x1, Coord y1, Coord x2, Coord y2, std::string_view text, bool framed,
                      bool place = true, const MeasuredText* reuse = nullptr, MeasuredText* keep = nullptr);
    // WriteBox and WriteFramed: lays the text out (from `kept` when it applies) and records it.
    std::int32_t WriteLaidText(Coord x1, Coord y1, Coord x2, Coord y2, std::string_view text, bool framed,
                               const MeasuredText* kept);
    // Appends an object with the current pen, fill and click id to the current page and makes its box
    // the last-object box; the caller fills in its points, text or picture.
    PageObject& Record(ObjectKind kind, const char* origin, const PageBox& box);
    // Notes in Warnings() that an object from `origin` reaches below the bottom margin.
    [[gnu::cold]] void WarnBelowMargin(const char* origin, std::int32_t bottom);
    // Record of a line, polyline or polygon through the points (at least one), which are copied
    // into the page's pool; the box bounds them.
    void RecordPoints(ObjectKind kind, const char* origin, std::span<const PagePoint> points);

    const FontSet& m_fonts;
    std::shared_ptr<TextLayoutCache> m_cache;  // never null
    std::deque<Page> m_pages;                  // a new page never moves (copies) the pages before it
    std::size_t m_current = 0;
    Page* m_page = nullptr;  // m_pages[m_current]; pages never move
    PageSetup m_setup;
    PaperSize m_pageSize{2100, 2970};
    std::vector<OutlineEntry> m_outline;
    std::vector<std::string> m_warnings;
    bool m_autoPageBreak = true;
    PageBox m_margins{100, 100, 2000, 2870};
    PageBox m_last{0, 0, 0, 0};
    TextSize m_measured;
    Attributes m_attr;
    int m_clickId = 0;
    std::vector<std::pair<int, Attributes>> m_saved;
    std::map<int, std::shared_ptr<const Picture>> m_pictures;
};

}  // namespace printengine
