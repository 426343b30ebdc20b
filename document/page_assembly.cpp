// Page assembly: which pages the selection gets and in which order, and the frame every page is put
// into (title and rule, drawing area, object title line, table, notes, footer, page numbers). Also
// the page styles the builders write into their calculation objects.
#include <locale.h>
#include <algorithm>
#include <array>
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>

#include "document/page_body_layout.h"
#include "document/page_logo.h"
#include "document/page_notes.h"
#include "document/vpe_engine.h"
#include "document/vpe_painter.h"
#include "document/vpe_table.h"
#include "document/zephra_doc.h"
#include "geometry/block_descriptor.h"
#include "platform/printengine/print_document.h"
#include "services/product_version.h"
#include "vehicles/calc/calc_airplane.h"
#include "vehicles/calc/calc_helicopter.h"
#include "vehicles/library/db_reader.h"
#include "vehicles/library/library_texts.h"

using printengine::Coord;
using printengine::KeptPos;

namespace {

constexpr int kFooterPoints = 8;
constexpr std::int32_t kReserveBelowDrawing = 300;  // the page's own room for the title line, gaps and footer
constexpr std::int32_t kNotesReserve = 80;
constexpr std::int32_t kFooterGap = 20;  // kept free above the footer rule
constexpr std::int32_t kKeyGap = 50;     // between the names of a comparison's key
// The page height of a text that prints at kLegiblePoints (the painter truncates), how many times the
// numbered discs are drawn again at most, and how much larger than just legible they are drawn (the
// larger discs may make the drawing a little smaller).
const double kLegibleTenths = std::ceil(kLegiblePoints * 254.0 / 72.0);
constexpr int kMarkRedraws = 3;
constexpr double kMarkMargin = 1.04;
constexpr COLORREF kGadgetOutline = 0xFF8000;
constexpr COLORREF kGadgetDetails = 0xFFA000;
constexpr std::array<COLORREF, 8> kJetBlastContourColours{0xA50000, 0xFFDF7F, 0x00FF3F, 0x7F7FFF,
                                                          0xA500A5, 0x007FFF, 0x7FDFFF, 0x003FFF};

SCadStyle PageStyle(COLORREF colour) {
    return SCadStyle(colour, 0);
}

// The eight jet-blast contour styles back to their defaults.
void ResetJetBlastContourStyles(CSODefAttrAirplane& attr) {
    for (std::size_t i = 0; i < kJetBlastContourColours.size(); ++i) {
        attr.m_styleSet.m_styles[i] = PageStyle(kJetBlastContourColours[i]);
    }
}

// The style of a layer in the style map of every entry of the gadget list.
void SetLayerStyleInAll(CSODefAttrGadgetList& gadgets, int layer, const SCadStyle& style) {
    for (SSODefGadgetEntry& entry : gadgets.m_entries) {
        entry.subItemStyles[layer] = style;
    }
}

// The item styles airplanes and helicopters share on the pages: no marks (items 4 and 5), the fill,
// the outline and details in the vehicle colour, item 7 black.
void ApplyVehicleItemStyles(CSODefAttrBase& attr, const SDocSettings& settings) {
    attr.ClearItemMode(4);
    attr.ClearItemMode(5);
    attr.SetItemStyle(3, PageStyle(settings.m_crFill));
    attr.SetItemStyle(CSODefAttrBase::kDisplayStyleItem, PageStyle(settings.m_crAirplane));
    attr.SetItemStyle(2, PageStyle(settings.m_crAirplane));
    attr.SetItemStyle(7, PageStyle(0x000000));
}

std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// The date and time in the locale's own form; the C locale when the name is not known.
std::string FormatDateTime(const std::tm& time, const std::string& localeName) {
    locale_t locale = newlocale(LC_ALL_MASK, localeName.c_str(), static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) {
        locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    }
    char text[128] = {};
    if (locale != static_cast<locale_t>(nullptr)) {
        strftime_l(text, sizeof text, "%x %X", &time, locale);
        freelocale(locale);
    }
    return text;
}

std::string BuiltInVersionText() {
    return CModuleVersion().GetVersionText() + "/" + GetLibraryVersionText();
}

std::int32_t TextHeight(printengine::PrintDocument& doc, const std::string& text) {
    return doc.Measure(KeptPos::kLeftMargin, KeptPos::kTopMargin, Coord::Auto(), Coord::Auto(), text).height;
}

// Whether the sheet's blocks show every column of the table.
bool ShowsEveryColumn(const SSheetPlan& sheet, const CVpeTable& table) {
    std::vector<bool> shown(table.CellCount(0), false);
    for (const STableBlock& block : sheet.blocks) {
        for (const std::size_t column : block.columns) {
            if (column < shown.size()) {
                shown[column] = true;
            }
        }
    }
    return std::find(shown.begin(), shown.end(), false) == shown.end();
}

// A comparison's key: the names of the table's heading row (the compared airplanes), each in its
// colour, as the title line prints them.
std::vector<std::string> CompareKey(CVpeTable& table) {
    std::vector<std::string> key;
    for (std::size_t c = table.HeadingColumns(); c < table.CellCount(0); ++c) {
        const SVpeTableCell& head = table.Cell(0, static_cast<int>(c));
        std::string name = head.text;
        std::replace(name.begin(), name.end(), '\n', ' ');
        key.push_back("[N B S12 RGB " + std::to_string(head.red) + " " + std::to_string(head.green) + " " +
                      std::to_string(head.blue) + "]" + name);
    }
    return key;
}

// Whether the text is a callout number: the number of a disc that a row of the table names.
bool IsCalloutNumber(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

// The heights of the drawing's texts that show something and grow with its scale (a height in drawing
// units, not in points), each once: its callout numbers, or with `labels` its other texts.
std::vector<double> GrowingTextHeights(const CBlockDescriptor& drawing, bool labels) {
    std::vector<double> heights;
    for (const CCadEntity& entity : drawing.GetEntities()) {
        if (entity.GetKind() != eText) {
            continue;
        }
        const double height = entity.GetGeometry().text.height;
        const std::string& text = entity.GetText();
        if (height > 0.0 && std::isfinite(height) && text.find_first_not_of(' ') != std::string::npos &&
            IsCalloutNumber(text) != labels &&
            std::find(heights.begin(), heights.end(), height) == heights.end()) {
            heights.push_back(height);
        }
    }
    return heights;
}

}  // namespace

std::string CZephraDoc::GetPageName(int pageId) {
    switch (pageId) {
        case PAGE_GENERAL:
        case PAGE_HELICOPTER:
            return "General";
        case PAGE_JET_BLAST:
            return "Jet blast impact length";
        case PAGE_DOORS:
            return "Doors";
        case PAGE_SERVICE_POINTS:
            return "Service points";
        case PAGE_SERVICE_ARRANGEMENT:
            return "Service arrangement";
        default:
            return std::string();
    }
}

void CZephraDoc::SetPageBuilder(int pageId, PageBuilder builder) {
    if (builder) {
        m_pageBuilders[pageId] = std::move(builder);
    } else {
        m_pageBuilders.erase(pageId);
    }
}

std::string CZephraDoc::GetLibraryProperty(const std::string& key) {
    const auto known = m_libraryProperties.find(key);
    if (known != m_libraryProperties.end()) {
        return known->second;
    }
    std::string value = CSODefDBReader::Instance().GetProperty(key);
    m_libraryProperties.emplace(key, value);
    return value;
}

bool CZephraDoc::BuildPage(int pageId, CBlockDescriptor& page, CVpeTable& table, std::string& pageName) {
    if (!HasSelection()) {
        return false;
    }
    if (pageId == 0) {
        pageId = m_nCurrentPage;
    }
    pageName = pageId == PAGE_COMPARE ? std::string("Compare Aircraft") : GetPageName(pageId);
    const auto builder = m_pageBuilders.find(pageId);
    if (builder == m_pageBuilders.end() || !builder->second) {
        return false;
    }
    return builder->second(page, table);
}

void CZephraDoc::BuildPages(const SPageMargins& margins) {
    if (m_hVpeDoc == nullptr) {
        return;
    }
    printengine::PrintDocument& doc = *m_hVpeDoc;
    if (!m_layoutCache || &m_layoutCache->Fonts() != &doc.Fonts()) {
        m_layoutCache = std::make_shared<printengine::TextLayoutCache>(doc.Fonts());
    }
    doc.ShareLayoutCache(m_layoutCache);
    CVpeDocumentEngine engine(doc);
    m_libraryProperties.clear();  // a new library may have been installed since the last rebuild
    LoadPrinterSetup();           // a missing setup leaves the default paper
    m_builtPages.clear();

    const auto buildOne = [&](int pageId, bool withNotesAndOutline) {
        CBlockDescriptor drawing;
        drawing.AppendMoved(std::move(m_spareDrawing));  // takes the spare storage; it holds nothing
        CVpeTable table(engine);
        std::string name;
        m_drawingBox.reset();
        m_redrawMarks = nullptr;
        const bool built = BuildPage(pageId, drawing, table, name);
        if (built) {
            m_builtPages.push_back({pageId, name});
            std::vector<std::string> notes;
            if (withNotesAndOutline) {
                CollectPageNotes(pageId, notes);
            }
            StartPage(margins);
            const int firstSheet = doc.CurrentPage();
            // The outline leads to the page's first sheet; the page may continue on further ones.
            if (withNotesAndOutline) {
                doc.AddOutline(name);
            }
            LayoutPageBody(drawing, table, notes);
            m_builtPages.back().firstSheet = firstSheet;
            m_builtPages.back().sheets = doc.CurrentPage() - firstSheet + 1;
        }
        return built;
    };

    // The wait cursor stands while the pages are built: set once for all of them, since each set
    // and restore reaches the window system.
    const bool anyPage = !m_airplanes.empty() || m_helicopter != nullptr;
    if (anyPage && m_hooks.waitCursor) {
        m_hooks.waitCursor(true);
    }
    if (m_nMode == MODE_COMPARE) {
        if (!m_airplanes.empty()) {
            buildOne(PAGE_COMPARE, false);
        }
    } else if (!m_airplanes.empty()) {
        for (const int pageId : m_pageOrder) {
            if (!buildOne(pageId, true) && pageId == m_nCurrentPage) {
                m_nCurrentPage = PAGE_GENERAL;
            }
        }
        // Also a current page no airplane has (the helicopter's, after a helicopter) falls back.
        if (!IsPageBuilt(m_nCurrentPage)) {
            m_nCurrentPage = PAGE_GENERAL;
        }
        GoToPage(m_nCurrentPage);
    } else if (m_helicopter) {
        buildOne(PAGE_HELICOPTER, true);
        GoToPage(PAGE_HELICOPTER);
    }

    if (anyPage && m_hooks.waitCursor) {
        m_hooks.waitCursor(false);
    }

    if (!m_builtPages.empty()) {
        doc.SetAutoPageBreak(false);
        const int count = doc.PageCount();
        for (int n = 1; n <= count; ++n) {
            doc.SetCurrentPage(n);
            char text[64];
            std::snprintf(text, sizeof text, "[N R]Page %d of %d", n, count);
            doc.WriteBox(KeptPos::kLeftMargin, KeptPos::kTopMargin, KeptPos::kRightMargin, Coord::Auto(),
                         text);
        }
        doc.SetAutoPageBreak(true);
    }
    if (m_hooks.updateTopBar) {
        m_hooks.updateTopBar();
    }
}

void CZephraDoc::StartPage(const SPageMargins& margins) {
    printengine::PrintDocument& doc = *m_hVpeDoc;
    m_pageMargins = margins;
    if (m_builtPages.size() > 1) {
        doc.NewPage();
    }
    WritePageFrame();
}

void CZephraDoc::WritePageFrame() {
    printengine::PrintDocument& doc = *m_hVpeDoc;
    const SPageMargins& margins = m_pageMargins;
    doc.SetPenWidth(1);
    doc.Set(KeptPos::kLeftMargin, margins.left);
    doc.Set(KeptPos::kRightMargin, doc.PageWidth() - margins.right);
    doc.Set(KeptPos::kTopMargin, margins.top);
    doc.Set(KeptPos::kBottomMargin, doc.PageHeight() - margins.bottom);
    doc.Set(KeptPos::kLastBottom, margins.top);
    doc.SetAutoPageBreak(false);
    const std::string name = m_builtPages.empty() ? std::string() : m_builtPages.back().name;
    doc.WriteBox(KeptPos::kLeftMargin, KeptPos::kTopMargin, KeptPos::kRightMargin, Coord::Auto(),
                 "Zephra 3 - " + name);
    doc.SetPenWidth(1);
    doc.Line(KeptPos::kLeftMargin, KeptPos::kLastBottom, KeptPos::kRightMargin, KeptPos::kLastBottom);
    doc.Print(KeptPos::kLeftMargin, KeptPos::kLastBottom, " ");
    doc.SetAutoPageBreak(true);
}

std::int32_t CZephraDoc::FooterRule() const {
    printengine::PrintDocument& doc = *m_hVpeDoc;
    return doc.Get(KeptPos::kBottomMargin) - 3 * TextHeight(doc, "Xq");
}

// The drawing is handed over to the painter: it is left empty. A page whose parts do not fit its
// sheet continues on further sheets (PlanPageBody), each with the page's frame and footer.
void CZephraDoc::LayoutPageBody(CBlockDescriptor& drawing, CVpeTable& table,
                                const std::vector<std::string>& notes) {
    printengine::PrintDocument& doc = *m_hVpeDoc;
    CVpeDocumentEngine engine(doc);
    SPageBodyParts parts;
    parts.sheetWidth = doc.PageWidth();
    parts.sheetHeight = doc.PageHeight();
    parts.body = CVpePainter::SRect{doc.Get(KeptPos::kLeftMargin), doc.Get(KeptPos::kLastBottom),
                                    doc.Get(KeptPos::kRightMargin), FooterRule() - kFooterGap};
    parts.bottomMargin = doc.Get(KeptPos::kBottomMargin);
    parts.pageReserve = table.GetHeight() + kReserveBelowDrawing;
    // The line under the drawing that names the object.
    const std::vector<std::string> title =
        GetSelectionCount() == 1
            ? std::vector<std::string>{"[N B S12]" + GetSecondDesignation() + " - " + GetFirstDesignation()}
            : std::vector<std::string>();
    const auto measureTitle = [&](const std::vector<std::string>& texts) {
        std::int32_t width = 0;
        std::int32_t height = 0;
        for (const std::string& text : texts) {
            const printengine::TextSize size =
                doc.Measure(KeptPos::kLeftMargin, KeptPos::kTopMargin, Coord::Auto(), Coord::Auto(), text);
            width += (width > 0 ? kKeyGap : 0) + size.width;
            height = std::max(height, size.height);
        }
        parts.titleLineWidth = texts.empty() ? 0 : std::max<std::int32_t>(width, 1);
        parts.titleLineHeight = height;
    };
    measureTitle(title);
    const std::string notesHeading = "[N B S10]Notes:";
    if (!notes.empty()) {
        parts.pageReserve += kNotesReserve + static_cast<std::int32_t>(notes.size()) * TextHeight(doc, "Xq");
        for (const std::string& line : notes) {
            const printengine::TextSize size = doc.Measure(KeptPos::kLeftMargin, KeptPos::kTopMargin,
                                                           Coord::Auto(), Coord::Auto(), "  - " + line);
            parts.notesHeight += size.height;
            parts.notesWidth = std::max(parts.notesWidth, size.width);
        }
        const printengine::TextSize heading = doc.Measure(KeptPos::kLeftMargin, KeptPos::kTopMargin,
                                                          Coord::Auto(), Coord::Auto(), notesHeading);
        parts.notesHeight += heading.height;
        parts.notesWidth = std::max(parts.notesWidth, heading.width);
    }
    if (table.RowCount() > 0) {
        parts.rowHeights = table.RowHeights();
        parts.columnWidths = table.ColumnWidths();
        parts.headingRows = table.HeadingRows();
        parts.headingColumns = table.HeadingColumns();
        for (std::size_t r = 0; r < parts.rowHeights.size(); ++r) {
            parts.groupLevels.push_back(table.GroupLevel(r));
            parts.unitNotesHeight += table.IsUnitNote(r) ? parts.rowHeights[r] : 0;
        }
    }
    parts.calloutHeights = GrowingTextHeights(drawing, false);
    parts.labelHeights = GrowingTextHeights(drawing, true);
    const auto fit = [&](const CVpePainter::SRect& area) {
        CVpePainter painter(engine);
        painter.SetArea(area);
        if (m_drawingBox && m_drawingBox->entities == drawing.GetCount()) {
            painter.Fit(CBlockDescriptor(drawing), m_drawingBox->minimum, m_drawingBox->maximum);
        } else {
            painter.Fit(drawing);
        }
        return SDrawingFit{painter.GetScale(), painter.GetFitHeight()};
    };
    std::vector<SSheetPlan> sheets = PlanPageBody(parts, fit);
    // Numbered discs that would print smaller than legible at the scale the first sheet gives the
    // drawing are drawn again larger, as often as the larger discs make the drawing smaller.
    double growth = 1.0;
    for (int pass = 0; m_redrawMarks && pass < kMarkRedraws && !parts.calloutHeights.empty(); ++pass) {
        const double least = *std::min_element(parts.calloutHeights.begin(), parts.calloutHeights.end());
        const double printed = fit(*sheets.front().drawing).scale * least;  // 0.1 mm
        if (printed >= kLegibleTenths) {
            break;
        }
        growth *= kLegibleTenths / printed * kMarkMargin;
        m_redrawMarks(growth, drawing);
        m_builtPages.back().markGrowth = growth;
        m_drawingBox.reset();
        parts.calloutHeights = GrowingTextHeights(drawing, false);
        parts.labelHeights = GrowingTextHeights(drawing, true);
        sheets = PlanPageBody(parts, fit);
    }
    m_redrawMarks = nullptr;
    // A comparison whose first sheet does not show every airplane's column names them under its
    // drawing, each in its colour, so that sheet still tells which outline is which.
    std::vector<std::string> titleTexts = title;
    if (m_nMode == MODE_COMPARE && title.empty() && !ShowsEveryColumn(sheets.front(), table)) {
        titleTexts = CompareKey(table);
        measureTitle(titleTexts);
        parts.titleLineOnFurtherSheets = false;
        sheets = PlanPageBody(parts, fit);
    }
    // The drawing goes on one sheet, the first: the page's drawing is not used after painting.
    const auto paint = [&](const CVpePainter::SRect& area) {
        CVpePainter painter(engine);
        painter.SetArea(area);
        if (m_drawingBox && m_drawingBox->entities == drawing.GetCount()) {
            painter.Fit(std::move(drawing), m_drawingBox->minimum, m_drawingBox->maximum);
        } else {
            painter.Fit(std::move(drawing));
        }
        m_drawingBox.reset();
        doc.Set(KeptPos::kLastBottom, parts.body.top);
        painter.Paint();
        m_spareDrawing = painter.TakeDrawing();
        m_spareDrawing.Clear(0);  // keeps the storage
    };

    for (std::size_t s = 0; s < sheets.size(); ++s) {
        const SSheetPlan& sheet = sheets[s];
        if (s > 0) {
            WriteFooter();
            doc.NewPage();
            WritePageFrame();
        }
        if (sheet.drawing) {
            paint(*sheet.drawing);
        }
        std::int32_t y = sheet.underDrawing ? doc.Get(KeptPos::kLastBottom) : sheet.partsTop;
        if (sheet.titleLine) {
            const std::int32_t top = y + kTitleLineGap;
            std::int32_t x = sheet.partsLeft;
            for (const std::string& text : titleTexts) {
                y = std::max(y, doc.Print(x, top, sheet.continuation ? text + kContinued : text));
                x = doc.LastObject().right + kKeyGap;
            }
        }
        if (!sheet.blocks.empty()) {
            const std::int32_t top = y + kTableGap;
            for (const STableBlock& block : sheet.blocks) {
                const bool whole =
                    block.rows.size() == table.RowCount() && block.columns.size() == table.CellCount(0);
                const std::int32_t blockTop = (block.besideDrawing ? parts.body.top : top) + block.y;
                y = std::max(y, whole ? table.Render(block.x, blockTop)
                                      : table.RenderPart(block.x, blockTop, block.rows, block.columns,
                                                         block.continued));
            }
            doc.Set(KeptPos::kLastBottom, y);
        }
        if (sheet.notes) {
            doc.Print(sheet.notesLeft, y + kNotesGap, notesHeading);
            for (const std::string& note : notes) {
                doc.Print(sheet.notesLeft, KeptPos::kLastBottom, "  - " + note);
            }
        }
    }
    WriteFooter();
}

void CZephraDoc::KeepDrawingBox(const CBlockDescriptor& drawing, const CQM2DPoint& minimum,
                                const CQM2DPoint& maximum) {
    m_drawingBox = SDrawingBox{minimum, maximum, drawing.GetCount()};
}

void CZephraDoc::WriteFooter() {
    printengine::PrintDocument& doc = *m_hVpeDoc;
    doc.SetAutoPageBreak(false);
    const std::int32_t rule = FooterRule();
    doc.Line(KeptPos::kLeftMargin, rule, KeptPos::kRightMargin, rule);
    const int points = doc.FontSize();
    doc.SetFontSize(kFooterPoints);

    const std::tm now = m_footerSource.now ? m_footerSource.now() : LocalNow();
    const std::string version = m_footerSource.version ? m_footerSource.version() : BuiltInVersionText();
    const std::int32_t left = doc.Get(KeptPos::kLeftMargin) + 5;
    const std::int32_t right = doc.Get(KeptPos::kRightMargin) - 400;
    doc.WriteBox(
        left, doc.Get(KeptPos::kLastBottom) + 10, right, Coord::Auto(),
        "[N]Printed: " + FormatDateTime(now, m_footerSource.localeName) + "     Version: " + version);
    doc.WriteBox(left, KeptPos::kLastBottom, right, Coord::Auto(),
                 "[N S7]Dimensions and weights are for airport planning only; check them against the "
                 "manufacturer's current documents before use.\n(c) " +
                     std::to_string(now.tm_year + 1900) + " " + GetCopyrightHolder() +
                     ". All rights reserved.");

    if (doc.FindPicture(kLogoPictureId) == nullptr) {
        // Drawn once per run: every rebuild starts a fresh print-engine document.
        doc.RegisterPicture(kLogoPictureId, LogoPicture());
    }
    doc.PlacePicture(doc.Get(KeptPos::kRightMargin) - 380, rule + 15, Coord::Extent(380), Coord::Auto(),
                     kLogoPictureId);
    doc.SetFontSize(points);
    doc.SetAutoPageBreak(true);
}

void CZephraDoc::CollectPageNotes(int pageId, std::vector<std::string>& notes) const {
    notes.clear();
    if (m_nMode != MODE_OVERVIEW || !HasSelection()) {
        return;
    }
    // The library's definitions carry no note entries, so the list of entries is empty.
    const std::vector<std::uint32_t> entries;
    notes = CollectNotes(pageId, entries, [](int textId) { return GetLibraryText(textId); });
}

bool CZephraDoc::GoToPage(int pageId) {
    m_nCurrentPage = pageId;
    for (const SBuiltPage& page : m_builtPages) {
        if (page.id == pageId) {
            if (m_hooks.showPage) {
                m_hooks.showPage(page.firstSheet);
            }
            return true;
        }
    }
    return false;
}

const SBuiltPage* CZephraDoc::BuiltPageOfSheet(int sheet) const {
    for (const SBuiltPage& page : m_builtPages) {
        if (sheet >= page.firstSheet && sheet < page.firstSheet + page.sheets) {
            return &page;
        }
    }
    return nullptr;
}

void CZephraDoc::ApplyAirplaneStyles(CSODefCalcAirplane& calc) {
    CSODefAttrAirplane* attr = calc.GetModifiableAirplaneAttributes();
    if (attr == nullptr) {
        return;
    }
    ApplyVehicleItemStyles(*attr, m_settings);
    ResetJetBlastContourStyles(*attr);
    attr->m_styleSet.m_value = 0;
    SetLayerStyleInAll(attr->m_gadgets, 3, PageStyle(kGadgetOutline));
    SetLayerStyleInAll(attr->m_gadgets, 2, PageStyle(kGadgetDetails));
    SetLayerStyleInAll(attr->m_gadgets, 1, PageStyle(kGadgetOutline));
}

void CZephraDoc::ApplyHelicopterStyles(CSODefCalcHelicopter& calc) {
    auto* attr = dynamic_cast<CSODefAttrHelicopter*>(calc.GetModifiableAttributes());
    if (attr == nullptr) {
        return;
    }
    ApplyVehicleItemStyles(*attr, m_settings);
}
