#include "document/view/view_top_bar_logic.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "document/object_use.h"
#include "document/zephra_doc.h"
#include "geometry/unit_server.h"
#include "vehicles/library/db_reader.h"

namespace {

constexpr int kZoomWidth = 0;
constexpr int kZoomHeight = 1;
constexpr int kZoomPercent = 2;

// Overview page list order: the helicopter's general page, then the airplane's pages.
constexpr std::array<std::pair<int, const char*>, 6> kPageEntries{{
    {PAGE_HELICOPTER, "General"},
    {PAGE_GENERAL, "General"},
    {PAGE_DOORS, "Doors"},
    {PAGE_SERVICE_POINTS, "Service points"},
    {PAGE_SERVICE_ARRANGEMENT, "Service arrangement"},
    {PAGE_JET_BLAST, "Jet blast"},
}};

constexpr std::array<const char*, 3> kAlignments{"Align nose", "Align nose gear", "Align main gear center"};

std::string UnitLongName(int category, int unit) {
    SUnitRequest request;
    request.request = kUnitRequestLongName + category;
    request.unit = unit;
    return GetUnitServer().Request(request).text;
}

}  // namespace

std::string GetLengthUnitLongName(int unit) {
    return UnitLongName(kUnitCategoryLength, unit);
}

std::string GetSpeedUnitLongName(int unit) {
    return UnitLongName(kUnitCategorySpeed, unit);
}

CTopBarLogic::CTopBarLogic(CZephraDoc& doc, ITopBarControls& controls, ISearchTimer& timer)
    : m_doc(doc), m_controls(controls), m_timer(timer) {
    m_doc.Hooks().updateTopBar = [this] { UpdateTopBar(); };
}

CTopBarLogic::~CTopBarLogic() {
    m_doc.Hooks().updateTopBar = nullptr;
}

void CTopBarLogic::UpdateTopBar() {
    if (m_controls.TabCount() == 0) {
        m_controls.InsertTabs({"   File   ", "   Overview   ", "   Compare   "}, CZephraDoc::TAB_OVERVIEW);
    }
    const bool fileTab = m_doc.IsFileTabShown();
    const bool selected = m_doc.HasSelection();
    const bool compare = m_doc.GetMode() == CZephraDoc::MODE_COMPARE;

    m_controls.Show(IDC_TOPBAR_PAGE, !fileTab);
    if (!fileTab) {
        if (!selected) {
            m_controls.Enable(IDC_TOPBAR_PAGE, false);
        } else {
            m_controls.ClearList(IDC_TOPBAR_PAGE);
            int selectedIndex = -1;
            if (compare) {
                for (std::size_t i = 0; i < kAlignments.size(); ++i) {
                    m_controls.AddEntry(IDC_TOPBAR_PAGE, kAlignments[i], static_cast<int>(i));
                }
                if (m_doc.m_nCompareAlign >= 0 &&
                    m_doc.m_nCompareAlign < static_cast<int>(kAlignments.size())) {
                    selectedIndex = m_doc.m_nCompareAlign;
                }
            } else {
                int current = -1;
                int general = -1;
                int helicopter = -1;
                int index = 0;
                for (const auto& [pageId, name] : kPageEntries) {
                    if (!m_doc.IsPageBuilt(pageId)) {
                        continue;
                    }
                    m_controls.AddEntry(IDC_TOPBAR_PAGE, name, pageId);
                    if (pageId == m_doc.m_nCurrentPage) {
                        current = index;
                    }
                    if (pageId == PAGE_GENERAL) {
                        general = index;
                    }
                    if (pageId == PAGE_HELICOPTER) {
                        helicopter = index;
                    }
                    ++index;
                }
                selectedIndex = current >= 0 ? current : (general >= 0 ? general : helicopter);
            }
            m_controls.Select(IDC_TOPBAR_PAGE, selectedIndex);
            m_controls.Enable(IDC_TOPBAR_PAGE,
                              selectedIndex >= 0 && m_controls.EntryCount(IDC_TOPBAR_PAGE) > 1);
        }
    }
    RefreshSearchCombo();
    RefreshZoomCombo();
    RefreshOutlineCombo();
    m_controls.Show(IDC_TOPBAR_HISTORY, selected && !fileTab);
}

void CTopBarLogic::RefreshSearchCombo() {
    const bool shown = !m_doc.IsFileTabShown();
    m_controls.Show(IDC_TOPBAR_SEARCH, shown);
    m_controls.Show(IDC_TOPBAR_SEARCH_LABEL, shown);
    if (shown) {
        m_controls.ClearList(IDC_TOPBAR_SEARCH);
        m_controls.SetText(IDC_TOPBAR_SEARCH, "");
    }
}

void CTopBarLogic::RefreshZoomCombo() {
    if (m_doc.IsFileTabShown()) {
        m_controls.Show(IDC_TOPBAR_ZOOM, false);
        return;
    }
    m_controls.Show(IDC_TOPBAR_ZOOM, true);
    if (!m_doc.HasSelection()) {
        m_controls.Enable(IDC_TOPBAR_ZOOM, false);
        return;
    }
    m_controls.Enable(IDC_TOPBAR_ZOOM, true);
    m_controls.ClearList(IDC_TOPBAR_ZOOM);
    std::vector<int> data;
    if (m_doc.m_nZoomMode == kZoomPercent) {
        m_controls.AddEntry(IDC_TOPBAR_ZOOM, "Zoom " + std::to_string(m_doc.m_nZoomPercent) + "%",
                            kZoomPercent);
        data.push_back(kZoomPercent);
    }
    m_controls.AddEntry(IDC_TOPBAR_ZOOM, "Zoom width", kZoomWidth);
    m_controls.AddEntry(IDC_TOPBAR_ZOOM, "Zoom height", kZoomHeight);
    data.push_back(kZoomWidth);
    data.push_back(kZoomHeight);
    const auto it = std::find(data.begin(), data.end(), m_doc.m_nZoomMode);
    m_controls.Select(IDC_TOPBAR_ZOOM, it == data.end() ? -1 : static_cast<int>(it - data.begin()));
}

void CTopBarLogic::RefreshOutlineCombo() {
    if (m_doc.IsFileTabShown() || m_doc.GetMode() != CZephraDoc::MODE_COMPARE) {
        m_controls.Show(IDC_TOPBAR_FILL, false);
        return;
    }
    m_controls.Show(IDC_TOPBAR_FILL, true);
    m_controls.ClearList(IDC_TOPBAR_FILL);
    m_controls.AddEntry(IDC_TOPBAR_FILL, "Outline and fill", 1);
    m_controls.AddEntry(IDC_TOPBAR_FILL, "Outline only", 0);
    m_controls.Select(IDC_TOPBAR_FILL, m_doc.Settings().m_bCompareFilled ? 0 : 1);
    m_controls.Enable(IDC_TOPBAR_FILL, m_doc.HasSelection());
}

void CTopBarLogic::OnTabSelChange(int tab) {
    m_doc.SelectTab(tab);
    UpdateTopBar();
    RefreshOutlineCombo();
    if (m_recordViewMode) {
        m_recordViewMode(tab);
    }
}

void CTopBarLogic::OnPageComboSelect() {
    const int data = m_controls.SelectedData(IDC_TOPBAR_PAGE);
    if (data < 0) {
        return;
    }
    if (m_doc.GetMode() == CZephraDoc::MODE_COMPARE) {
        if (data != m_doc.m_nCompareAlign) {
            m_doc.SetCompareAlign(data);
        }
        return;
    }
    m_doc.GoToPage(data);
    m_doc.UpdateAllViews(HINT_PAGE_CHANGED);
}

void CTopBarLogic::OnZoomComboSelect() {
    const int data = m_controls.SelectedData(IDC_TOPBAR_ZOOM);
    if (data < 0 || data == m_doc.m_nZoomMode) {
        return;
    }
    m_doc.SetZoomMode(data);
    RefreshZoomCombo();
}

void CTopBarLogic::OnOutlineComboSelect() {
    const int data = m_controls.SelectedData(IDC_TOPBAR_FILL);
    if (data < 0) {
        return;
    }
    const bool filled = data == 1;
    if (filled != m_doc.Settings().m_bCompareFilled) {
        m_doc.SetCompareFilled(filled);
    }
}

void CTopBarLogic::OnHistoryButton() {
    if (m_openHistory) {
        m_openHistory();
    }
}

void CTopBarLogic::OnSearchEditChange() {
    m_timer.Start(kSearchDelayMs, [this] {
        m_timer.Stop();
        RunLibrarySearch();
    });
}

void CTopBarLogic::OnSearchSelect() {
    const int data = m_controls.SelectedData(IDC_TOPBAR_SEARCH);
    if (data < 0) {
        return;
    }
    const auto id = static_cast<unsigned>(data);
    m_doc.m_nSearchPickId = id >= 1000000u ? 0u : id;
    m_doc.UpdateAllViews(HINT_SEARCH_PICK);
    m_controls.ClearList(IDC_TOPBAR_SEARCH);
    m_controls.SetText(IDC_TOPBAR_SEARCH, "");
}

void CTopBarLogic::RunLibrarySearch() {
    std::string text = m_controls.Text(IDC_TOPBAR_SEARCH);
    if (text.size() > kMaxSearchText) {
        text.resize(kMaxSearchText);
    }
    m_controls.ShowDropDown(IDC_TOPBAR_SEARCH, false);
    m_controls.ClearList(IDC_TOPBAR_SEARCH);
    if (text.empty()) {
        return;
    }
    const int blank = std::max(1, m_controls.TextWidth(IDC_TOPBAR_SEARCH, " "));

    struct Row {
        int width;
        std::string second;
        std::string first;
        unsigned id;
    };
    std::vector<Row> rows;
    // Many variants of a type share its designation: each distinct text is measured once.
    std::unordered_map<std::string, int> widths;
    auto collect = [&](bool helicopters) {
        if (!m_search) {
            return;
        }
        std::vector<SSearchHit> hits = m_search(helicopters, text);
        rows.reserve(rows.size() + hits.size());
        for (SSearchHit& hit : hits) {
            std::string first = std::move(hit.first);
            if (helicopters) {
                first += " (Helicopter)";
            }
            auto [measured, isNew] = widths.try_emplace(hit.second, 0);
            if (isNew) {
                measured->second = m_controls.TextWidth(IDC_TOPBAR_SEARCH, hit.second);
            }
            rows.push_back({measured->second, std::move(hit.second), std::move(first), hit.id});
        }
    };
    collect(false);
    if (m_doc.GetMode() == CZephraDoc::MODE_OVERVIEW) {
        collect(true);
    }
    if (rows.empty()) {
        m_controls.AddEntry(IDC_TOPBAR_SEARCH, "No match found", 0);
    } else {
        int widest = 0;
        for (const Row& row : rows) {
            widest = std::max(widest, row.width);
        }
        std::vector<std::pair<std::string, int>> entries;
        entries.reserve(rows.size());
        for (const Row& row : rows) {
            // Blanks line the first designations up in a column.
            const int blanks = std::min(kMaxPadBlanks, (widest - row.width + 3) / blank + 2);
            entries.emplace_back(row.second + std::string(static_cast<std::size_t>(blanks), ' ') + row.first,
                                 static_cast<int>(row.id));
        }
        m_controls.AddEntries(IDC_TOPBAR_SEARCH, entries);
    }
    m_controls.ShowDropDown(IDC_TOPBAR_SEARCH, true);
    m_controls.SetText(IDC_TOPBAR_SEARCH, text);
    m_controls.SetArrowCursor();
}

std::vector<SSearchHit> CTopBarLogic::SearchOpenLibrary(bool helicopters, const std::string& text) {
    SLibQuery query;
    query.AttrIds = helicopters ? std::vector<int>{201, 202} : std::vector<int>{101, 102};
    query.SearchText = text;
    query.NamesOnly = true;
    SLibQueryCursor cursor;
    SLibQueryRow row;
    std::vector<SSearchHit> hits;
    while (CSODefDBReader::Instance().QueryObjects(cursor, query, row)) {
        // The next row's read clears the header: its texts can move.
        hits.push_back({row.Header.Handle.GetId(), std::move(row.Header.Name), std::move(row.Header.Title)});
    }
    return hits;
}
