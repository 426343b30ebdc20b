#include "document/zephra_doc.h"

#include <algorithm>

#include "document/object_use.h"
#include "geometry/unit_client.h"
#include "services/app_environment.h"
#include "vehicles/cad/cad_helicopter.h"
#include "vehicles/library/aerodrome_codes.h"
#include "vehicles/library/data_helicopter.h"
#include "vehicles/library/library_texts.h"
#include "vehicles/library/object_repository.h"
#include "vehicles/library/object_tree.h"

namespace {

constexpr unsigned kFirstNonLibraryId = CVehHandle::kFirstGuidId;
constexpr unsigned kNoDecimals = 0x200;
constexpr double kJetVelocity1 = 15.6;  // m/s, shown for "<<jv1>>"
constexpr double kJetVelocity2 = 22.2;  // m/s, shown for "<<jv2>>"

// The library handle of an object id; the empty handle for ids that name no library object.
CVehHandle LibraryHandle(unsigned objectId) {
    CVehHandle handle;
    handle.SetLibraryId(objectId);  // refused beyond the library ids: the handle stays empty
    return handle;
}

unsigned ObjectIdOf(const CSODefDataBase& data) {
    return data.m_objectInfo.Handle.GetId();
}

// "The airplane "B737-800" (object 1008) cannot be shown: <why>." from the object's header and the
// repository's reason ("object 1008: <why>").
std::string SelectionFailureText(CVehHandle handle, const CSODefObjectInfo& header,
                                 const std::string& reason) {
    const std::string prefix = "object " + handle.ToString() + ": ";
    const std::string why = reason.rfind(prefix, 0) == 0 ? reason.substr(prefix.size()) : reason;
    std::string what = "object " + handle.ToString();
    if (!header.Name.empty()) {
        const char* kind = (header.Flags & object_flags::kHelicopter) != 0 ? "helicopter"
                           : (header.Flags & object_flags::kAirplane) != 0 ? "airplane"
                                                                           : "object";
        what = std::string(kind) + " \"" + header.Name + "\" (" + what + ")";
    }
    return "The " + what + " cannot be shown: " + (why.empty() ? "it does not load" : why) + ".";
}

void ReplaceAll(std::string& text, const std::string& placeholder, double metresPerSecond) {
    std::size_t at = text.find(placeholder);
    if (at == std::string::npos) {
        return;
    }
    const std::string speed = FormatSpeed(kNoDecimals, metresPerSecond);
    for (; at != std::string::npos; at = text.find(placeholder, at + speed.size())) {
        text.replace(at, placeholder.size(), speed);
    }
}

}  // namespace

CZephraDoc::CZephraDoc(settings::Hive& userHive) {
    g_pUnitServerCallback = this;
    m_colorTable = {0xFFFFFF, 0xE6E6E6};
    userHive.CreateKey(GetAppRegistryKey(), m_settingsKey);
    m_settings = ReadDocSettings(m_settingsKey);
    ApplyRegulationSetting(m_settings.m_nRegulation);
    m_pageBuilders[PAGE_GENERAL] = [this](CBlockDescriptor& page, CVpeTable& table) {
        return BuildGeneralPage(page, table);
    };
    m_pageBuilders[PAGE_JET_BLAST] = [this](CBlockDescriptor& page, CVpeTable& table) {
        return BuildJetBlastPage(page, table);
    };
    m_pageBuilders[PAGE_DOORS] = [this](CBlockDescriptor& page, CVpeTable& table) {
        return BuildDoorsPage(page, table);
    };
    m_pageBuilders[PAGE_SERVICE_POINTS] = [this](CBlockDescriptor& page, CVpeTable& table) {
        return BuildServicePointsPage(page, table);
    };
    m_pageBuilders[PAGE_SERVICE_ARRANGEMENT] = [this](CBlockDescriptor& page, CVpeTable& table) {
        return BuildServiceArrangementPage(page, table);
    };
    m_pageBuilders[PAGE_COMPARE] = [this](CBlockDescriptor& page, CVpeTable& table) {
        return BuildComparePage(page, table);
    };
    m_pageBuilders[PAGE_HELICOPTER] = [this](CBlockDescriptor& page, CVpeTable& table) {
        return BuildHelicopterPage(page, table);
    };
    m_helicopterDrawer = [](CSODefCalcHelicopter& calc, CBlockDescriptor& block) {
        (void)CSODefCadHelicopter(calc).DrawAllLayers(block, true);
    };
}

CZephraDoc::~CZephraDoc() {
    if (g_pUnitServerCallback == this) {
        g_pUnitServerCallback = nullptr;
    }
}

void CZephraDoc::StoreSettings() {
    WriteDocSettings(m_settingsKey, m_settings);
}

void CZephraDoc::AddObserver(CZephraDocObserver* observer) {
    if (observer != nullptr &&
        std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end()) {
        m_observers.push_back(observer);
    }
}

void CZephraDoc::RemoveObserver(CZephraDocObserver* observer) {
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

void CZephraDoc::UpdateAllViews(int hint) {
    // A copy: an observer may leave while it is told.
    const std::vector<CZephraDocObserver*> observers = m_observers;
    for (CZephraDocObserver* observer : observers) {
        observer->OnDocumentUpdate(hint);
    }
}

bool CZephraDoc::SelectObject(unsigned objectId, bool add) {
    if (LibraryHandle(objectId).IsNone()) {
        return false;
    }
    return m_nMode == MODE_COMPARE ? SelectInCompare(objectId, add) : SelectInOverview(objectId);
}

bool CZephraDoc::SelectInCompare(unsigned objectId, bool add) {
    m_helicopter.reset();
    if (add) {
        const auto selected = std::find_if(m_airplanes.begin(), m_airplanes.end(),
                                           [&](const auto& data) { return ObjectIdOf(*data) == objectId; });
        if (selected != m_airplanes.end()) {
            m_airplanes.erase(selected);
            UpdateAllViews(HINT_SELECTION_CHANGED);
            return true;
        }
        if (m_airplanes.size() < kMaxCompared) {
            std::shared_ptr<CSODefDataBase> data = LoadSelected(objectId);
            if (!data) {
                return false;
            }
            m_airplanes.push_back(std::move(data));
            UpdateAllViews(HINT_SELECTION_CHANGED);
        }
    }
    return CountUse(objectId);
}

std::shared_ptr<CSODefDataBase> CZephraDoc::LoadSelected(unsigned objectId) {
    const CVehHandle handle = LibraryHandle(objectId);
    std::string reason;
    std::shared_ptr<CSODefDataBase> data = GetDataByHandle(handle, reason);
    CSODefObjectInfo header;
    if (data) {
        m_selectionFailure.reset();
    } else if (GetObjectInfoByHandle(handle, header)) {
        // The library lists the object, but its definition does not load: a failure to tell. An id
        // the library does not know at all is no pick of the user's and changes nothing.
        m_selectionFailure = SSelectionFailure{objectId, SelectionFailureText(handle, header, reason)};
    }
    return data;
}

bool CZephraDoc::SelectInOverview(unsigned objectId) {
    std::shared_ptr<CSODefDataBase> data = LoadSelected(objectId);
    if (!data) {
        if (m_selectionFailure && m_selectionFailure->objectId == objectId) {
            // The pane shows that the picked object cannot be shown, not the one picked before.
            m_helicopter.reset();
            m_airplanes.clear();
            UpdateAllViews(HINT_SELECTION_CHANGED);
        }
        return false;
    }
    if (auto helicopter = std::dynamic_pointer_cast<CSODefDataHelicopter>(data)) {
        // Also when the same helicopter was shown: picking it again rebuilds its pages.
        m_helicopter = std::move(helicopter);
        m_airplanes.clear();
        UpdateAllViews(HINT_SELECTION_CHANGED);
    } else {
        m_helicopter.reset();
        if (m_airplanes.empty() || ObjectIdOf(*m_airplanes.front()) != objectId) {
            m_airplanes.clear();
            m_airplanes.push_back(std::move(data));
            UpdateAllViews(HINT_SELECTION_CHANGED);
        }
    }
    CountUse(objectId);
    return true;
}

bool CZephraDoc::CountUse(unsigned objectId) const {
    CSODefObjectInfo header;
    if (!GetObjectInfoByHandle(LibraryHandle(objectId), header)) {
        return false;
    }
    CountObjectUse(header);
    return true;
}

bool CZephraDoc::IsSelected(unsigned objectId) const {
    if (m_helicopter && ObjectIdOf(*m_helicopter) == objectId) {
        return true;
    }
    return std::any_of(m_airplanes.begin(), m_airplanes.end(),
                       [&](const auto& data) { return ObjectIdOf(*data) == objectId; });
}

std::string CZephraDoc::GetFirstDesignation() const {
    if (m_helicopter) {
        return m_helicopter->m_objectInfo.Name;
    }
    return m_airplanes.empty() ? std::string() : m_airplanes.front()->m_objectInfo.Name;
}

std::vector<std::shared_ptr<CSODefDataBase>> CZephraDoc::GetSelectedObjects() const {
    if (m_helicopter) {
        return {m_helicopter};
    }
    return m_airplanes;
}

std::string CZephraDoc::GetSecondDesignation() const {
    if (m_helicopter) {
        return m_helicopter->m_objectInfo.Title;
    }
    return m_airplanes.empty() ? std::string() : m_airplanes.front()->m_objectInfo.Title;
}

void CZephraDoc::SelectTab(int tab) {
    if (tab == TAB_FILE) {
        m_bFileTab = true;
        UpdateAllViews(HINT_FILE_TAB_SHOWN);
        return;
    }
    const int mode = tab == TAB_COMPARE ? MODE_COMPARE : MODE_OVERVIEW;
    if (tab != TAB_OVERVIEW && tab != TAB_COMPARE) {
        return;
    }
    if (m_nMode == mode && !m_bFileTab) {
        return;
    }
    if (m_bFileTab) {
        UpdateAllViews(HINT_FILE_TAB_LEFT);
    }
    m_bFileTab = false;
    const bool modeKept = m_nMode == mode;
    m_nMode = mode;
    if (!modeKept) {
        m_selectionFailure.reset();  // it spoke of the other mode's pick
    }
    if (mode == MODE_OVERVIEW) {
        if (m_airplanes.size() > 1) {
            m_airplanes.resize(1);
        }
        m_nCurrentPage = PAGE_GENERAL;
    } else {
        m_helicopter.reset();
    }
    UpdateAllViews(modeKept ? HINT_PAGE_CHANGED : HINT_MODE_CHANGED);
}

std::string CZephraDoc::GetTreeText(unsigned textId) {
    std::string text = textId < kFirstNonLibraryId ? GetLibraryText(static_cast<int>(textId)) : std::string();
    if (text.empty()) {
        text = "Unknown id:" + std::to_string(textId);
    }
    ReplaceAll(text, "<<jv1>>", kJetVelocity1);
    ReplaceAll(text, "<<jv2>>", kJetVelocity2);
    return text;
}

int CZephraDoc::GetCurrentUnit(int category) const {
    switch (category) {
        case kUnitCategoryLength:
            return m_settings.m_nDistUnit;
        case kUnitCategoryAngle:
            return kUnitDegree;
        case kUnitCategorySpeed:
            return m_settings.m_nVelUnit;
        case kUnitCategoryAngularSpeed:
            return kUnitDegreesPerSecond;
        default:
            return kUnitMeter;
    }
}

double CZephraDoc::GetCustomUnitFactor(int /*unit*/) const {
    return 1.0;
}

std::string CZephraDoc::GetCustomUnitName(int /*unit*/) const {
    return "1";
}

std::uint16_t CZephraDoc::ColorIndex(COLORREF color) {
    const auto found = std::find(m_colorTable.begin(), m_colorTable.end(), color);
    if (found != m_colorTable.end()) {
        return static_cast<std::uint16_t>(found - m_colorTable.begin());
    }
    m_colorTable.push_back(color);
    return static_cast<std::uint16_t>(m_colorTable.size() - 1);
}

bool CZephraDoc::IsPageBuilt(int pageId) const {
    return std::any_of(m_builtPages.begin(), m_builtPages.end(),
                       [&](const SBuiltPage& page) { return page.id == pageId; });
}
