#include "document/view/view_commands.h"

#include "document/view/view_output.h"
#include "document/zephra_doc.h"
#include "services/help.h"

CDocumentCommands::CDocumentCommands(CZephraDoc& doc, CDocumentOutput* output)
    : m_doc(doc), m_output(output), m_showHelp([](int topic) { ShowHelpTopic(topic); }) {}

int CDocumentCommands::PageOfCommand(int command) {
    switch (command) {
        case ID_PAGE_GENERAL:
            return PAGE_GENERAL;
        case ID_PAGE_JET_BLAST:
            return PAGE_JET_BLAST;
        case ID_PAGE_DOORS:
            return PAGE_DOORS;
        case ID_PAGE_SERVICE_POINTS:
            return PAGE_SERVICE_POINTS;
        case ID_PAGE_SERVICE_ARRANGEMENT:
            return PAGE_SERVICE_ARRANGEMENT;
        default:
            return 0;
    }
}

bool CDocumentCommands::Execute(int command) {
    if (const int page = PageOfCommand(command); page != 0) {
        // The document makes the page current and the preview shows it when it is built.
        m_doc.GoToPage(page);
        m_doc.UpdateAllViews(HINT_PAGE_CHANGED);
        return true;
    }
    switch (command) {
        case ID_ZOOM_WIDTH:
        case ID_ZOOM_HEIGHT:
            m_doc.m_nZoomMode = command == ID_ZOOM_WIDTH ? 0 : 1;
            m_doc.UpdateAllViews(HINT_ZOOM_CHANGED);
            return true;
        case ID_FILE_PRINT:
            if (m_output != nullptr) {
                m_output->OnFilePrint();
            }
            return true;
        case ID_FILE_PRINT_SETUP:
            if (m_output != nullptr) {
                m_output->OnFilePrintSetup();
            }
            return true;
        case ID_HELP:
            OnHelp();
            return true;
        default:
            break;
    }
    if (command >= ID_COMPARE_FILL_TOGGLE && command <= ID_ALIGN_NOSE_GEAR) {
        // One handler serves the range; the numbers without a style change do nothing.
        switch (command) {
            case ID_COMPARE_FILL_TOGGLE:
                m_doc.Settings().m_bCompareFilled = !m_doc.Settings().m_bCompareFilled;
                m_doc.StoreSettings();
                break;
            case ID_ALIGN_MAIN_GEAR:
                m_doc.m_nCompareAlign = 2;
                break;
            case ID_ALIGN_NOSE:
                m_doc.m_nCompareAlign = 0;
                break;
            case ID_ALIGN_NOSE_GEAR:
                m_doc.m_nCompareAlign = 1;
                break;
            default:
                return true;
        }
        m_doc.UpdateAllViews(HINT_COMPARE_STYLE_CHANGED);
        return true;
    }
    return false;
}

SCommandState CDocumentCommands::GetState(int command) const {
    SCommandState state;
    if (const int page = PageOfCommand(command); page != 0) {
        state.known = true;
        state.enabled = m_doc.GetMode() == CZephraDoc::MODE_OVERVIEW && m_doc.IsPageBuilt(page);
        state.checked = state.enabled && m_doc.m_nCurrentPage == page;
        return state;
    }
    if (command == ID_ZOOM_WIDTH || command == ID_ZOOM_HEIGHT) {
        state.known = true;
        state.checked = m_doc.m_nZoomMode == (command == ID_ZOOM_WIDTH ? 0 : 1);
        return state;
    }
    state.known = (command >= ID_COMPARE_FILL_TOGGLE && command <= ID_ALIGN_NOSE_GEAR) ||
                  command == ID_FILE_PRINT || command == ID_FILE_PRINT_SETUP || command == ID_HELP;
    return state;
}

std::optional<int> CDocumentCommands::HelpTopic(const CZephraDoc& doc) {
    if (doc.IsFileTabShown()) {
        return 102;
    }
    if (doc.GetMode() == CZephraDoc::MODE_COMPARE) {
        return 100;
    }
    if (doc.m_bMouseOverTree) {
        return 101;
    }
    if (!doc.GetAirplanes().empty()) {
        switch (doc.m_nCurrentPage) {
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
    if (doc.GetHelicopter()) {
        return 103;
    }
    return std::nullopt;
}

void CDocumentCommands::OnHelp() {
    // A steady clock: a key held down or pressed twice opens the help once.
    const auto now = m_clock();
    if (m_lastHelp && now - *m_lastHelp < kHelpRepeatGuard) {
        return;
    }
    m_lastHelp = now;
    if (const std::optional<int> topic = HelpTopic(m_doc); topic && m_showHelp) {
        m_showHelp(*topic);
    }
}
