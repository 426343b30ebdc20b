#include "platform/printengine/print_document.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "platform/display_text/display_text.h"
#include "platform/printengine/flag_group.h"

namespace printengine {

namespace {

PageBox BoundsOf(std::span<const PagePoint> points) {
    PageBox box{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const PagePoint& p : points) {
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x);
        box.bottom = std::max(box.bottom, p.y);
    }
    return box;
}

}  // namespace

PrintDocument::PrintDocument(const FontSet& fonts)
    : m_fonts(fonts),
      m_cache(std::make_shared<TextLayoutCache>(fonts)),
      m_pages(1),
      m_page(&m_pages.front()) {}

bool PrintDocument::ShareLayoutCache(std::shared_ptr<TextLayoutCache> cache) {
    if (!cache || &cache->Fonts() != &m_fonts) {
        return false;
    }
    m_cache = std::move(cache);
    return true;
}

bool PrintDocument::SetCurrentPage(int n) {
    if (n < 1 || n > PageCount()) {
        return false;
    }
    m_current = static_cast<std::size_t>(n - 1);
    m_page = &m_pages[m_current];
    return true;
}

void PrintDocument::NewPage() {
    m_page = &m_pages.emplace_back();
    m_current = m_pages.size() - 1;
}

void PrintDocument::AddOutline(std::string_view title) {
    m_outline.push_back(OutlineEntry{std::string(title), CurrentPage()});
}

void PrintDocument::SetPageSetup(const PageSetup& setup) {
    m_setup = setup;
    const PaperSize size = PageSizeOf(setup);
    // The right and bottom margins keep their distance from the page's right and bottom edges.
    m_margins.right += size.width - m_pageSize.width;
    m_margins.bottom += size.height - m_pageSize.height;
    m_pageSize = size;
}

bool PrintDocument::LoadSetupBytes(std::string_view bytes) {
    const std::optional<PageSetup> setup = SetupFromBytes(bytes);
    if (!setup) {
        return false;
    }
    SetPageSetup(*setup);
    return true;
}

std::int32_t PrintDocument::Get(KeptPos pos) const {
    switch (pos) {
        case KeptPos::kLeftMargin:
            return m_margins.left;
        case KeptPos::kRightMargin:
            return m_margins.right;
        case KeptPos::kTopMargin:
            return m_margins.top;
        case KeptPos::kBottomMargin:
            return m_margins.bottom;
        case KeptPos::kLastLeft:
            return m_last.left;
        case KeptPos::kLastTop:
            return m_last.top;
        case KeptPos::kLastRight:
            return m_last.right;
        case KeptPos::kLastBottom:
            return m_last.bottom;
        case KeptPos::kMeasuredWidth:
            return m_measured.width;
        case KeptPos::kMeasuredHeight:
            return m_measured.height;
    }
    return 0;
}

void PrintDocument::Set(KeptPos pos, std::int32_t value) {
    switch (pos) {
        case KeptPos::kLeftMargin:
            m_margins.left = value;
            break;
        case KeptPos::kRightMargin:
            m_margins.right = value;
            break;
        case KeptPos::kTopMargin:
            m_margins.top = value;
            break;
        case KeptPos::kBottomMargin:
            m_margins.bottom = value;
            break;
        case KeptPos::kLastLeft:
            m_last.left = value;
            break;
        case KeptPos::kLastTop:
            m_last.top = value;
            break;
        case KeptPos::kLastRight:
            m_last.right = value;
            break;
        case KeptPos::kLastBottom:
            m_last.bottom = value;
            break;
        case KeptPos::kMeasuredWidth:
            m_measured.width = value;
            break;
        case KeptPos::kMeasuredHeight:
            m_measured.height = value;
            break;
    }
}

void PrintDocument::SetFont(std::string_view name, int points) {
    m_attr.fontName.assign(name);
    SetFontSize(points);
}

void PrintDocument::SetFontSize(int points) {
    m_attr.points = std::clamp(points, kMinPoints, kMaxPoints);
}

void PrintDocument::SaveAttributes(int tag) {
    m_saved.emplace_back(tag, m_attr);
}

bool PrintDocument::RestoreAttributes(int tag) {
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        if (it->first == tag) {
            m_attr = it->second;
            return true;
        }
    }
    return false;
}

void PrintDocument::DropAttributes(int tag) {
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        if (it->first == tag) {
            m_saved.erase(std::next(it).base());
            return;
        }
    }
}

std::int32_t PrintDocument::Resolve(Coord c) const {
    return c.kind() == Coord::Kind::kKept ? Get(c.kept()) : c.value();
}

std::int32_t PrintDocument::ResolveSecond(Coord c, std::int32_t first) const {
    switch (c.kind()) {
        case Coord::Kind::kExtent:
            return first + std::max<std::int32_t>(0, c.value());
        case Coord::Kind::kAuto:
            return first;
        default:
            return Resolve(c);
    }
}

[[gnu::always_inline]] inline PageObject& PrintDocument::Record(ObjectKind kind, const char* origin,
                                                                const PageBox& box) {
    // Built in place: a page holds thousands of objects, and moving each one in costs a copy of it.
    PageObject& object = m_page->objects.emplace_back(kind, origin, box, m_attr.pen, m_attr.fill, m_clickId);
    m_last = box;
    if (m_autoPageBreak && box.bottom > m_margins.bottom) {
        WarnBelowMargin(origin, box.bottom);
    }
    return object;
}

void PrintDocument::WarnBelowMargin(const char* origin, std::int32_t bottom) {
    // Built without printf: a table below the margin warns once per cell and border line.
    std::string& message = m_warnings.emplace_back();
    message.reserve(64);
    const auto appendNumber = [&message](std::int32_t value) {
        char digits[16];
        message.append(digits, std::to_chars(std::begin(digits), std::end(digits), value).ptr);
    };
    message += "page ";
    appendNumber(CurrentPage());
    message += ": ";
    message += origin;
    message += " reaches y ";
    appendNumber(bottom);
    message += " below the bottom margin ";
    appendNumber(m_margins.bottom);
}

void PrintDocument::RecordPoints(ObjectKind kind, const char* origin, std::span<const PagePoint> points) {
    ObjectPoints& kept = Record(kind, origin, BoundsOf(points)).points;
    if (points.size() <= ObjectPoints::kHeld) {
        kept.SetHeld(points);
    } else {
        kept.SetPooled(m_page->pointPool.Add(points), points.size());
    }
}

void PrintDocument::Line(Coord x1, Coord y1, Coord x2, Coord y2) {
    const std::int32_t ax = Resolve(x1);
    const std::int32_t ay = Resolve(y1);
    const PagePoint ends[2] = {{ax, ay}, {ResolveSecond(x2, ax), ResolveSecond(y2, ay)}};
    const PageBox box{std::min(ends[0].x, ends[1].x), std::min(ends[0].y, ends[1].y),
                      std::max(ends[0].x, ends[1].x), std::max(ends[0].y, ends[1].y)};
    Record(ObjectKind::kLine, "Line", box).points.SetHeld(ends);
}

void PrintDocument::Polyline(std::span<const PagePoint> points) {
    if (points.size() < 2) {
        return;
    }
    RecordPoints(ObjectKind::kPolyline, "Polyline", points);
}

void PrintDocument::Polygon(std::span<const PagePoint> points) {
    if (points.size() < 2) {
        return;
    }
    RecordPoints(ObjectKind::kPolygon, "Polygon", points);
}

PrintDocument::TextBox PrintDocument::LayoutBox(Coord x1, Coord y1, Coord x2, Coord y2, std::string_view text,
                                                bool framed, bool place, const MeasuredText* reuse,
                                                MeasuredText* keep) {
    const bool reused = reuse != nullptr && reuse->layout != nullptr && reuse->textSize == text.size() &&
                        reuse->shownStart <= text.size() && reuse->defaultPoints == m_attr.points &&
                        reuse->fonts == &m_fonts && reuse->framed == framed;
    FlaggedText flagged;
    if (reused) {
        flagged.flags = reuse->flags;
        flagged.text = text.substr(reuse->shownStart);
    } else {
        flagged = ParseFlagGroup(text);
    }
    const auto shownStart = static_cast<std::size_t>(flagged.text.data() - text.data());
    // A text from outside shows its first characters only: no page lays out more of it. (A text of
    // no more bytes than that has no more characters.)
    std::string shortened;
    if (flagged.text.size() > display_text::kMaxPageCharacters) {
        shortened = display_text::Shortened(flagged.text, display_text::kMaxPageCharacters);
        flagged.text = shortened;
    }
    const TextFlags& flags = flagged.flags;
    const std::int32_t padX = framed ? kCellPadX : 0;
    const std::int32_t padY = framed ? kCellPadY : 0;
    const FontStyle style = flags.bold ? FontStyle::kBold : FontStyle::kRegular;
    const int points = flags.points.value_or(m_attr.points);

    TextBox result;
    PageBox& box = result.box;
    box.left = Resolve(x1);
    box.top = Resolve(y1);
    std::int32_t wrap = -1;
    if (x2.kind() != Coord::Kind::kAuto) {
        box.right = std::max(box.left, ResolveSecond(x2, box.left));
        wrap = std::max<std::int32_t>(0, box.right - box.left - 2 * padX);
    }
    std::shared_ptr<const TextLayout> layout;
    if (reused && (wrap < 0 || TextLayoutCache::FitsUnwrapped(*reuse->layout, wrap))) {
        // The same layout the cache hands out for this text and width.
        layout = reuse->layout;
    } else {
        layout = m_cache->Get(flagged.text, style, points, wrap);
    }
    if (x2.kind() == Coord::Kind::kAuto) {
        box.right = box.left + layout->width + 2 * padX;
    }
    box.bottom = y2.kind() == Coord::Kind::kAuto ? box.top + layout->Height() + 2 * padY
                                                 : std::max(box.top, ResolveSecond(y2, box.top));
    if (keep != nullptr && wrap < 0) {
        keep->flags = flags;
        keep->textSize = text.size();
        keep->shownStart = shownStart;
        keep->defaultPoints = m_attr.points;
        keep->fonts = &m_fonts;
        keep->framed = framed;
        if (!place) {
            // Handed over when measuring only: one reference count step less per measured text.
            keep->layout = std::move(layout);
            return result;
        }
        keep->layout = layout;
    }
    if (!place) {
        return result;
    }

    // Built in place in the page's list of texts, which lives as long as the objects that show them.
    PlacedText* const placed = &m_page->texts.emplace_back();
    placed->shown.assign(flagged.text);
    placed->colour = flags.colour.value_or(Rgb{0, 0, 0});
    placed->framed = framed;
    if (flags.opaque) {
        placed->hasBackground = true;
        placed->background = flags.background.value_or(Rgb{255, 255, 255});
    } else if (m_attr.fill.mode == FillMode::kSolid) {
        placed->hasBackground = true;
        placed->background = m_attr.fill.colour;
    }
    placed->align = flags.align.value_or(TextAlign::kLeft);
    placed->rotation = m_attr.rotation;
    placed->pivot = m_attr.pivot.value_or(PagePoint{box.left, box.top});
    placed->lines.reserve(layout->lines.size());
    const double innerLeft = box.left + padX;
    const double innerWidth = box.right - box.left - 2 * padX;
    for (std::size_t i = 0; i < layout->lines.size(); ++i) {
        const double width = layout->lines[i].width;
        double x = innerLeft;
        if (placed->align == TextAlign::kCentre) {
            x += (innerWidth - width) / 2.0;
        } else if (placed->align == TextAlign::kRight) {
            x += innerWidth - width;
        }
        const double top = box.top + padY + static_cast<double>(i) * layout->lineHeight;
        placed->lines.push_back(PlacedLine{x, top + layout->ascent});
    }
    placed->layout = std::move(layout);
    result.text = placed;
    return result;
}

std::int32_t PrintDocument::Print(Coord x, Coord y, std::string_view text) {
    TextBox laid = LayoutBox(x, y, Coord::Auto(), Coord::Auto(), text, false);
    // A text at a point starts at the point whatever alignment its flags ask for.
    for (std::size_t i = 0; i < laid.text->lines.size(); ++i) {
        laid.text->lines[i].x = laid.box.left;
    }
    Record(ObjectKind::kText, "Print", laid.box).text = laid.text;
    return m_last.bottom;
}

std::int32_t PrintDocument::WriteBox(Coord x1, Coord y1, Coord x2, Coord y2, std::string_view text) {
    return WriteLaidText(x1, y1, x2, y2, text, false, nullptr);
}

std::int32_t PrintDocument::WriteBox(Coord x1, Coord y1, Coord x2, Coord y2, std::string_view text,
                                     const MeasuredText& kept) {
    return WriteLaidText(x1, y1, x2, y2, text, false, &kept);
}

std::int32_t PrintDocument::WriteFramed(Coord x1, Coord y1, Coord x2, Coord y2, std::string_view text) {
    return WriteLaidText(x1, y1, x2, y2, text, true, nullptr);
}

std::int32_t PrintDocument::WriteFramed(Coord x1, Coord y1, Coord x2, Coord y2, std::string_view text,
                                        const MeasuredText& kept) {
    return WriteLaidText(x1, y1, x2, y2, text, true, &kept);
}

std::int32_t PrintDocument::WriteLaidText(Coord x1, Coord y1, Coord x2, Coord y2, std::string_view text,
                                          bool framed, const MeasuredText* kept) {
    const TextBox laid = LayoutBox(x1, y1, x2, y2, text, framed, true, kept);
    Record(ObjectKind::kText, framed ? "WriteFramed" : "WriteBox", laid.box).text = laid.text;
    return m_last.bottom;
}

TextSize PrintDocument::Measure(Coord x1, Coord y1, Coord x2, Coord y2, std::string_view text, bool framed) {
    return Measure(x1, y1, x2, y2, text, framed, nullptr);
}

TextSize PrintDocument::Measure(Coord x1, Coord y1, Coord x2, Coord y2, std::string_view text, bool framed,
                                MeasuredText* kept) {
    const TextBox laid = LayoutBox(x1, y1, x2, y2, text, framed, false, nullptr, kept);
    m_measured = TextSize{laid.box.Width(), laid.box.Height()};
    return m_measured;
}

void PrintDocument::RegisterPicture(int id, std::shared_ptr<const Picture> picture) {
    if (picture == nullptr) {
        m_pictures.erase(id);
        return;
    }
    m_pictures[id] = std::move(picture);
}

const Picture* PrintDocument::FindPicture(int id) const {
    const auto found = m_pictures.find(id);
    return found == m_pictures.end() ? nullptr : found->second.get();
}

bool PrintDocument::PlacePicture(Coord x1, Coord y1, Coord x2, Coord y2, int id) {
    const Picture* picture = FindPicture(id);
    if (picture == nullptr || picture->width <= 0 || picture->height <= 0) {
        return false;
    }
    PageBox box;
    box.left = Resolve(x1);
    box.top = Resolve(y1);
    box.right = x2.kind() == Coord::Kind::kAuto ? box.left + picture->width : ResolveSecond(x2, box.left);
    if (y2.kind() == Coord::Kind::kAuto) {
        const std::int64_t width = std::max(0, box.right - box.left);
        box.bottom = box.top + static_cast<std::int32_t>((width * picture->height + picture->width / 2) /
                                                         picture->width);
    } else {
        box.bottom = ResolveSecond(y2, box.top);
    }
    Record(ObjectKind::kPicture, "Picture", box).pictureId = id;
    return true;
}

int PrintDocument::HitTest(int page, PagePoint point) const {
    if (page < 1 || page > PageCount()) {
        return 0;
    }
    const auto& objects = GetPage(page).objects;
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        const PageBox& b = it->box;
        if (it->clickId != 0 && point.x >= b.left && point.x <= b.right && point.y >= b.top &&
            point.y <= b.bottom) {
            return it->clickId;
        }
    }
    return 0;
}

}  // namespace printengine
