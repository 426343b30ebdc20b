// The document's numbered commands: page choice, zoom mode, compare style, printing and F1 help.
// No menu offers them; they take effect when a command of their number reaches the document (the
// F1 key, the File tab's print buttons, the page keys of the view). Each does what the top bar's
// control for the same effect does, through the same operation.
#include <algorithm>
#include <array>
#include <utility>

#include "document/zephra_doc.h"
#include "services/help.h"

namespace {

// The page commands and their pages.
constexpr std::array<std::pair<int, int>, 5> kPageCommands{{
    {CZephraDoc::ID_PAGE_GENERAL, PAGE_GENERAL},
    {CZephraDoc::ID_PAGE_JET_BLAST, PAGE_JET_BLAST},
    {CZephraDoc::ID_PAGE_DOORS, PAGE_DOORS},
    {CZephraDoc::ID_PAGE_SERVICE_POINTS, PAGE_SERVICE_POINTS},
    {CZephraDoc::ID_PAGE_SERVICE_ARRANGEMENT, PAGE_SERVICE_ARRANGEMENT},
}};

constexpr int kZoomToWidth = 0;
constexpr int kZoomToHeight = 1;
constexpr int kAlignOnNose = 0;
constexpr int kAlignOnNoseGear = 1;
constexpr int kAlignOnMainGear = 2;

int PageOfCommand(int id) {
    const auto it = std::find_if(kPageCommands.begin(), kPageCommands.end(),
                                 [id](const auto& entry) { return entry.first == id; });
    return it == kPageCommands.end() ? 0 : it->second;
}

}  // namespace

int CZephraDoc::PageCommandOf(int pageId) {
    const auto it = std::find_if(kPageCommands.begin(), kPageCommands.end(),
                                 [pageId](const auto& entry) { return entry.second == pageId; });
    return it == kPageCommands.end() ? 0 : it->first;
}

std::optional<SCommandState> CZephraDoc::GetCommandState(int id) const {
    if (const int page = PageOfCommand(id); page != 0) {
        const bool shown = m_nMode == MODE_OVERVIEW && IsPageBuilt(page);
        return SCommandState{shown, shown && m_nCurrentPage == page};
    }
    switch (id) {
        case ID_ZOOM_WIDTH:
            return SCommandState{true, m_nZoomMode == kZoomToWidth};
        case ID_ZOOM_HEIGHT:
            return SCommandState{true, m_nZoomMode == kZoomToHeight};
        case ID_FILE_PRINT:
        case ID_FILE_PRINT_SETUP:
        case ID_HELP:
            return SCommandState{};
        default:
            break;
    }
    // One handler serves the whole compare range, the numbers that do nothing included.
    if (id >= ID_COMPARE_FIRST && id <= ID_COMPARE_LAST) {
        return SCommandState{};
    }
    return std::nullopt;
}

bool CZephraDoc::OnCommand(int id) {
    const std::optional<SCommandState> state = GetCommandState(id);
    if (!state) {
        return false;
    }
    if (!state->enabled) {
        return true;  // answered: a disabled command does nothing
    }
    if (const int page = PageOfCommand(id); page != 0) {
        GoToPage(page);
        UpdateAllViews(HINT_PAGE_CHANGED);
        return true;
    }
    switch (id) {
        case ID_ZOOM_WIDTH:
            SetZoomMode(kZoomToWidth);
            break;
        case ID_ZOOM_HEIGHT:
            SetZoomMode(kZoomToHeight);
            break;
        // The compare style is sent as changed also when it stays as it was.
        case ID_COMPARE_FILLED:
            SetCompareFilled(!m_settings.m_bCompareFilled);
            break;
        case ID_COMPARE_ALIGN_MAIN_GEAR:
            SetCompareAlign(kAlignOnMainGear);
            break;
        case ID_COMPARE_ALIGN_NOSE:
            SetCompareAlign(kAlignOnNose);
            break;
        case ID_COMPARE_ALIGN_NOSE_GEAR:
            SetCompareAlign(kAlignOnNoseGear);
            break;
        case ID_FILE_PRINT:
            OnFilePrint();
            break;
        case ID_FILE_PRINT_SETUP:
            OnFilePrintSetup();
            break;
        case ID_HELP:
            OnHelp();
            break;
        default:
            break;  // the rest of the compare range
    }
    return true;
}

void CZephraDoc::SetZoomMode(int mode) {
    m_nZoomMode = mode;
    UpdateAllViews(HINT_ZOOM_CHANGED);
}

void CZephraDoc::SetCompareFilled(bool filled) {
    m_settings.m_bCompareFilled = filled;
    StoreSettings();
    UpdateAllViews(HINT_COMPARE_STYLE_CHANGED);
}

void CZephraDoc::SetCompareAlign(int align) {
    m_nCompareAlign = align;
    UpdateAllViews(HINT_COMPARE_STYLE_CHANGED);
}

std::optional<int> CZephraDoc::GetHelpTopic() const {
    if (m_bFileTab) {
        return 102;
    }
    if (m_nMode == MODE_COMPARE) {
        return 100;
    }
    if (m_bMouseOverTree) {
        return 101;
    }
    if (!m_airplanes.empty()) {
        switch (m_nCurrentPage) {
            case PAGE_JET_BLAST:
                return 105;
            case PAGE_DOORS:
                return 106;
            case PAGE_SERVICE_POINTS:
                return 104;
            case PAGE_SERVICE_ARRANGEMENT:
                return 107;
            default:
                return 103;
        }
    }
    if (m_helicopter) {
        return 103;
    }
    return std::nullopt;
}

void CZephraDoc::OnHelp() {
    // A key held down or pressed twice opens the help once, as every other way to open it does.
    if (!TakeHelpRequest()) {
        return;
    }
    if (const std::optional<int> topic = GetHelpTopic()) {
        if (m_helpShower) {
            m_helpShower(*topic);
        } else {
            ShowHelpTopic(*topic);
        }
    }
}
