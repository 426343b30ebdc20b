#include "vehicles/library/object_tree.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <unordered_map>

#include "geometry/archive.h"
#include "geometry/list_walk.h"
#include "geometry/locale_text.h"
#include "platform/display_text/display_text.h"
#include "vehicles/library/aerodrome_codes.h"
#include "vehicles/library/data_base.h"
#include "vehicles/library/db_reader.h"
#include "vehicles/library/library_source.h"

int ClassificationCode = 0;

namespace {

constexpr std::uint64_t kHelicopterFlagWord = 2;
constexpr int kJetBlastCriterion = 20;
constexpr int kGroupAttribute = 134;
constexpr int kHelicopterGroupAttribute = 201;
constexpr const char* kRankedFolder = "<<Ranked By...>>";

struct SCriterionRow {
    int id;
    bool ascending;
};

constexpr SCriterionRow kAirplaneCriteria[] = {{1, false},  {2, false},  {3, false},  {4, false}, {5, false},
                                               {6, false},  {7, true},   {8, false},  {9, false}, {10, false},
                                               {11, false}, {12, false}, {20, false}, {0, false}};
constexpr SCriterionRow kJetBlastCriteria[] = {{13, false}, {14, false}, {15, false}, {16, false},
                                               {17, false}, {18, false}, {0, false}};

// The attributes of the airplane query, in column order: the group, then each criterion's value so
// that a criterion's id is the column of its value.
constexpr int kAirplaneColumns[] = {kGroupAttribute,
                                    109,
                                    113,
                                    108,
                                    112,
                                    114,
                                    110,
                                    123,
                                    124,
                                    117,
                                    116,
                                    115,
                                    122,
                                    120,
                                    121,
                                    139,
                                    140,
                                    118,
                                    119};

template <std::size_t N>
bool NextCriterion(const SCriterionRow (&table)[N], SRankCriterionCursor& cursor, bool restart,
                   SRankCriterion& out) {
    if (restart) {
        cursor.index = 0;
    }
    if (cursor.index >= N || table[cursor.index].id == 0) {
        return false;
    }
    const SCriterionRow& row = table[cursor.index++];
    out = {row.id, row.ascending, GetCriterionName(row.id)};
    return true;
}

int LabelRegulation() {
    if (ClassificationCode == regulation::kIcao)
        return regulation::kIcao;
    if (ClassificationCode == regulation::kEasa)
        return regulation::kEasa;
    return regulation::kFaa;
}

}  // namespace

// --- The table ---------------------------------------------------------------------------------

SObjTreeTable& SObjTreeTable::Instance() {
    static SObjTreeTable table;
    return table;
}

void SObjTreeTable::Init() {
    if (m_folders.size() < kReservedEntries) {
        m_folders.reserve(kReservedEntries);
    }
}

void SObjTreeTable::Release() {
    Clear();
    m_items.shrink_to_fit();
    m_folders = {};
    m_objects = {};
}

void SObjTreeTable::Clear() {
    // The next build is about as large as the last one: keep the indexes' room.
    const std::size_t folders = m_folders.size();
    const std::size_t objects = m_objects.size();
    m_items.clear();
    m_folders.clear();
    m_objects.clear();
    m_folders.reserve(folders);
    m_objects.reserve(objects);
}

const SObjTreeItem* SObjTreeTable::FindFolder(const std::string& name, int parentId) const {
    const auto it = m_folders.find({parentId, name});
    return it != m_folders.end() ? &m_items[it->second] : nullptr;
}

const SObjTreeItem* SObjTreeTable::FindObject(const CSODefObjectInfo& header, int parentId) const {
    const auto it = m_objects.find(header.Handle.GetId());
    if (it == m_objects.end()) {
        return nullptr;
    }
    for (const std::uint32_t index : it->second) {
        if (m_items[index].parentId == parentId) {
            return &m_items[index];
        }
    }
    return nullptr;
}

int SObjTreeTable::InsertFolder(const std::string& name, int kind, int parentId) {
    if (const SObjTreeItem* existing = FindFolder(name, parentId)) {
        return existing->id;
    }
    m_items.push_back({m_nextId, parentId, CTreeName(name), 0.0, 0, true, static_cast<std::uint8_t>(kind)});
    m_folders.emplace(std::make_pair(parentId, name), m_items.size() - 1);
    return m_nextId++;
}

int SObjTreeTable::InsertObject(const CSODefObjectInfo& header, int parentId, bool ascending, double value) {
    if (const SObjTreeItem* existing = FindObject(header, parentId)) {
        return existing->id;
    }
    // An object is found by its handle, never by its name, which serves display only: it is kept as
    // the tree shows it, once for all the object's entries that show the same.
    std::string shown = display_text::Shortened(header.Name, display_text::kMaxTreeCharacters);
    std::vector<std::uint32_t>& entries = m_objects[header.Handle.GetId()];
    CTreeName name = !entries.empty() && m_items[entries.front()].name == shown
                         ? m_items[entries.front()].name
                         : CTreeName(std::move(shown));
    m_items.push_back({m_nextId, parentId, std::move(name), value, header.Handle.GetId(), ascending,
                       SObjTreeItem::kObject});
    entries.push_back(static_cast<std::uint32_t>(m_items.size() - 1));
    return m_nextId++;
}

const SObjTreeItem* SObjTreeTable::NextChild(int& cursor, int parentId) const {
    if (cursor == -1) {
        cursor = 0;
    }
    if (cursor < 0) {
        return nullptr;
    }
    for (auto i = static_cast<std::size_t>(cursor); i < m_items.size(); ++i) {
        if (m_items[i].parentId == parentId) {
            cursor = static_cast<int>(i + 1);
            return &m_items[i];
        }
    }
    cursor = static_cast<int>(m_items.size());
    return nullptr;
}

// --- Criteria ----------------------------------------------------------------------------------

bool NextAirplaneCriterion(SRankCriterionCursor& cursor, bool restart, SRankCriterion& criterion) {
    return NextCriterion(kAirplaneCriteria, cursor, restart, criterion);
}

bool NextJetBlastCriterion(SRankCriterionCursor& cursor, bool restart, SRankCriterion& criterion) {
    return NextCriterion(kJetBlastCriteria, cursor, restart, criterion);
}

std::string GetCriterionName(int id) {
    switch (id) {
        case 1:
            return "Wingspan";
        case 2:
            return "Wheelbase";
        case 3:
            return "Overall length";
        case 4:
            return "Cockpit <-> Main gear";
        case 5:
            return "Outer engine span";
        case 6:
            return "Main gear wheel span";
        case 7:
            return "Door height, minimum";
        case 8:
            return "Door height, maximum";
        case 9:
            return "Turning radius, minimum";
        case 10:
            return "Outer wing radius, minimum";
        case 11:
            return "Tail height, maximum";
        case 12:
            return "Nose to forward door center";
        case 13:
            return "Break away impact length (56 km/h)";
        case 14:
            return "Break away impact length (80 km/h)";
        case 15:
            return "Take off impact length (56 km/h)";
        case 16:
            return "Take off impact length (80 km/h)";
        case 17:
            return "Idle impact length (56 km/h)";
        case 18:
            return "Idle impact length (80 km/h)";
        case 20:
            return "Jet blast";
        default:
            return "Not found";
    }
}

// --- Labels ------------------------------------------------------------------------------------

bool ReadAirplaneCodes(CVehHandle handle, SAirplaneCodes& codes, CSODefArchive& definition) {
    ISODefLibrarySource* source = GetLibrarySource();
    CSODefDataBase::PropertyTable<std::int32_t> ints;
    // The read refuses a definition of another class.
    if (source == nullptr || !source->LoadObjectArchive(handle, definition) ||
        !CSODefDataBase::ReadIntProperties(definition, sodef_class_id::kDataAirplane, ints)) {
        return false;
    }
    codes.icao = CSODefDataBase::FindIntProperty(ints, data_property::kIcaoCodeLetter, 0);
    codes.easa = CSODefDataBase::FindIntProperty(ints, data_property::kEasaCodeLetter, 0);
    codes.faaAdg = CSODefDataBase::FindIntProperty(ints, data_property::kFaaAdg, 0);
    return true;
}

std::string GetCodeLabel(const CSODefObjectInfo& header, int reg) {
    CSODefArchive scratch;
    return GetCodeLabel(header, reg, scratch);
}

std::string GetCodeLabel(const CSODefObjectInfo& header, int reg, CSODefArchive& scratch) {
    SAirplaneCodes codes;
    if (!ReadAirplaneCodes(header.Handle, codes, scratch)) {
        return {};
    }
    switch (reg) {
        case regulation::kIcao:
            return "ICAO code " + GetCodeRowText(codes.icao, regulation::kIcao);
        case regulation::kFaa:
            return "FAA ADG " + GetCodeRowText(codes.faaAdg, regulation::kFaa);
        case regulation::kEasa:
            return "EASA code " + GetCodeRowText(codes.easa, regulation::kEasa);
        default:
            return {};
    }
}

// --- Building ----------------------------------------------------------------------------------

// Named, not anonymous: the build's state, declared in the header, holds these.
namespace object_tree_build {

struct SIntPairHash {
    std::size_t operator()(const std::pair<int, int>& key) const {
        return (static_cast<std::size_t>(static_cast<std::uint32_t>(key.first)) << 32) ^
               static_cast<std::uint32_t>(key.second);
    }
};

// Every criterion in the order the folders are made: each airplane criterion, and after "Jet blast"
// its jet-blast criteria, which are filed one level below it.
struct SFiledCriterion : SRankCriterion {
    int parentIndex = -1;  // index of "Jet blast" for the jet-blast criteria
};

std::vector<SFiledCriterion> FiledCriteria() {
    std::vector<SFiledCriterion> criteria;
    SRankCriterionCursor cursor;
    SRankCriterion c;
    // The tables end with a row of id 0, which is no criterion.
    CListWalk walk("FiledCriteria", "the airplane criteria");
    for (bool restart = true;
         walk.Step(std::size(kAirplaneCriteria) - 1) && NextAirplaneCriterion(cursor, restart, c);
         restart = false) {
        criteria.push_back({c, -1});
        if (c.id == kJetBlastCriterion) {
            const int parent = static_cast<int>(criteria.size() - 1);
            SRankCriterionCursor jetCursor;
            SRankCriterion j;
            CListWalk jetWalk("FiledCriteria", "the jet-blast criteria");
            for (bool jetRestart = true; jetWalk.Step(std::size(kJetBlastCriteria) - 1) &&
                                         NextJetBlastCriterion(jetCursor, jetRestart, j);
                 jetRestart = false) {
                criteria.push_back({j, parent});
            }
        }
    }
    return criteria;
}

// The folder of criterion i under a ranked folder, made on first need (its jet-blast parent first).
int FolderOf(SObjTreeTable& table, const std::vector<SFiledCriterion>& criteria, std::vector<int>& folders,
             int rankedFolder, std::size_t i) {
    if (folders[i] < 0) {
        const SFiledCriterion& c = criteria[i];
        const int parent =
            c.parentIndex < 0 ? rankedFolder : folders[static_cast<std::size_t>(c.parentIndex)];
        folders[i] = table.InsertFolder(c.name, SObjTreeItem::kRankedFolder, parent);
    }
    return folders[i];
}

// An airplane read from its row, waiting to be filed under the ranked folders: what filing it needs
// and nothing more (its name as the tree shows it, its ranking values parsed).
struct SRankPending {
    static constexpr std::size_t kCriteria = std::size(kAirplaneCriteria) + std::size(kJetBlastCriteria) - 2;

    CVehHandle handle;
    std::string name;
    int groupRanked = -1;       // the "<<Ranked By...>>" folder of its group
    std::uint32_t present = 0;  // bit i: the filed criterion i has a value
    std::array<double, kCriteria> values{};
};

}  // namespace object_tree_build

// The walk of BuildObjectTree, kept between steps.
struct CObjectTreeBuild::SState {
    enum EPhase { kStart, kHelicopterRows, kAirplaneRows, kRanking, kDone };

    CSODefDBReader& reader;
    CSODefObjectFilter filter;
    EPhase phase = kStart;
    int rowsRead = 0;
    int rowsTotal = 0;
    SLibQuery query;  // of the phase's rows
    SLibQueryCursor cursor;
    int helicopters = -1;  // the "Helicopters" folder
    int airplanes = -1;    // the "Airplanes" folder
    int ranked = -1;       // its "<<Ranked By...>>" folder
    int labelRegulation = regulation::kIcao;
    std::vector<object_tree_build::SFiledCriterion> criteria = object_tree_build::FiledCriteria();
    std::vector<int> topFolders = std::vector<int>(criteria.size(), -1);  // criterion folders under the top
    std::unordered_map<int, std::vector<int>> groupFolders;  // group's ranked folder -> its criterion folders
    // Class labels by index, and the label folder made under each criterion folder: remembered
    // results of InsertFolder, made at the same point of the walk as without them.
    std::vector<std::string> labels;
    std::unordered_map<std::string, int> labelIndexes;
    std::unordered_map<std::pair<int, int>, int, object_tree_build::SIntPairHash> labelFolders;
    CSODefArchive labelScratch;  // every label's definition is expanded into its memory
    // The airplanes with a ranking value, in row order, until they are filed under the ranked
    // folders; released then.
    std::vector<object_tree_build::SRankPending> toRank;
    std::size_t rankedCount = 0;

    SState(CSODefDBReader& source, const CSODefObjectFilter& objects) : reader(source), filter(objects) {}
    void Start();
    void StartAirplanes();
    void FileAirplane(const SLibQueryRow& row);
    void RankAirplane(const object_tree_build::SRankPending& airplane);
};

namespace object_tree_build {

SLibQuery HelicopterQuery() {
    SLibQuery query;
    query.Columns = {{kHelicopterGroupAttribute, 1, 0, 0, ""}};
    return query;
}

SLibQuery AirplaneQuery() {
    SLibQuery query;
    for (const int attribute : kAirplaneColumns) {
        query.Columns.push_back({attribute, 1, 0, 0, ""});
    }
    return query;
}

}  // namespace object_tree_build

void CObjectTreeBuild::SState::Start() {
    SObjTreeTable& table = SObjTreeTable::Instance();
    table.Clear();
    table.Init();
    const bool withHelicopters = filter.MatchFlags(kHelicopterFlagWord);
    rowsTotal = reader.CountQueryRows(object_tree_build::AirplaneQuery()) +
                (withHelicopters ? reader.CountQueryRows(object_tree_build::HelicopterQuery()) : 0);
    if (!withHelicopters) {
        StartAirplanes();
        return;
    }
    helicopters = table.InsertFolder("Helicopters", SObjTreeItem::kHelicopterFolder, -1);
    query = object_tree_build::HelicopterQuery();
    phase = kHelicopterRows;
}

void CObjectTreeBuild::SState::StartAirplanes() {
    SObjTreeTable& table = SObjTreeTable::Instance();
    airplanes = table.InsertFolder("Airplanes", SObjTreeItem::kFolder, -1);
    labelRegulation = LabelRegulation();
    query = object_tree_build::AirplaneQuery();
    ranked = table.InsertFolder(kRankedFolder, SObjTreeItem::kRankedFolder, airplanes);
    cursor = SLibQueryCursor();
    phase = kAirplaneRows;
}

void CObjectTreeBuild::SState::FileAirplane(const SLibQueryRow& row) {
    SObjTreeTable& table = SObjTreeTable::Instance();
    const std::string& group = row.ColumnValues[0].Text;
    if (group.empty() || !filter.Match(row.Header) || row.Header.Status == 7) {
        return;
    }
    const int groupFolder = table.InsertFolder(group, SObjTreeItem::kFolder, airplanes);
    const int groupRanked = table.InsertFolder(kRankedFolder, SObjTreeItem::kRankedFolder, groupFolder);
    const int titleFolder = table.InsertFolder(row.Header.Title, SObjTreeItem::kFolder, groupFolder);
    table.InsertObject(row.Header, titleFolder, true, 0.0);

    // Each criterion's folder under the top and under the group's ranked folder is made at the same
    // point as a plain walk would make it, then remembered: later airplanes find it without a lookup.
    std::vector<int>& inGroup = groupFolders.try_emplace(groupRanked, criteria.size(), -1).first->second;
    object_tree_build::SRankPending pending;
    for (std::size_t i = 0; i < criteria.size(); ++i) {
        object_tree_build::FolderOf(table, criteria, topFolders, ranked, i);
        object_tree_build::FolderOf(table, criteria, inGroup, groupRanked, i);
        const std::string& text = criteria[i].id == kJetBlastCriterion
                                      ? std::string()
                                      : row.ColumnValues[static_cast<std::size_t>(criteria[i].id)].Text;
        if (!text.empty()) {
            pending.present |= std::uint32_t{1} << i;
            pending.values[i] = ParseLeadingDouble(text);
        }
    }
    if (pending.present != 0) {
        pending.handle = row.Header.Handle;
        pending.name = display_text::Shortened(row.Header.Name, display_text::kMaxTreeCharacters);
        pending.groupRanked = groupRanked;
        toRank.push_back(std::move(pending));
    }
}

void CObjectTreeBuild::SState::RankAirplane(const object_tree_build::SRankPending& airplane) {
    SObjTreeTable& table = SObjTreeTable::Instance();
    CSODefObjectInfo header;
    header.Handle = airplane.handle;
    header.Name = airplane.name;
    const std::string labelText = GetCodeLabel(header, labelRegulation, labelScratch);
    const auto [found, isNew] = labelIndexes.try_emplace(labelText, static_cast<int>(labels.size()));
    if (isNew) {
        labels.push_back(labelText);
    }
    const int label = found->second;
    auto labelFolder = [&](int criterionFolder) {
        const auto [it, made] = labelFolders.try_emplace({criterionFolder, label}, -1);
        if (made) {
            it->second = table.InsertFolder(labels[static_cast<std::size_t>(label)],
                                            SObjTreeItem::kRankedFolder, criterionFolder);
        }
        return it->second;
    };
    const std::vector<int>& inGroup = groupFolders.at(airplane.groupRanked);
    for (std::size_t i = 0; i < criteria.size(); ++i) {
        if ((airplane.present & (std::uint32_t{1} << i)) == 0) {
            continue;
        }
        table.InsertObject(header, labelFolder(topFolders[i]), criteria[i].ascending, airplane.values[i]);
        table.InsertObject(header, labelFolder(inGroup[i]), criteria[i].ascending, airplane.values[i]);
    }
}

CObjectTreeBuild::CObjectTreeBuild(CSODefDBReader& reader, const CSODefObjectFilter& filter)
    : m_state(std::make_unique<SState>(reader, filter)) {}

CObjectTreeBuild::~CObjectTreeBuild() = default;

bool CObjectTreeBuild::Step(const std::function<bool()>& stop) {
    SState& s = *m_state;
    if (s.phase == SState::kStart) {
        s.Start();
    }
    SLibQueryRow row;
    while (s.phase != SState::kDone && !stop()) {
        if (s.phase == SState::kRanking) {
            if (s.rankedCount < s.toRank.size()) {
                s.RankAirplane(s.toRank[s.rankedCount++]);
            } else {
                s.toRank = {};
                s.phase = SState::kDone;
            }
            continue;
        }
        if (!s.reader.QueryObjects(s.cursor, s.query, row)) {
            if (s.phase == SState::kHelicopterRows) {
                s.StartAirplanes();
            } else {
                s.cursor = SLibQueryCursor();  // the statement goes with the last row
                s.phase = SState::kRanking;
            }
            continue;
        }
        ++s.rowsRead;
        if (s.phase == SState::kHelicopterRows) {
            // Helicopter rows are not passed through the filter's match.
            SObjTreeTable& table = SObjTreeTable::Instance();
            const int folder =
                table.InsertFolder(row.Header.Title, SObjTreeItem::kHelicopterFolder, s.helicopters);
            table.InsertObject(row.Header, folder, true, 0.0);
        } else {
            s.FileAirplane(row);
        }
    }
    return s.phase == SState::kDone;
}

int CObjectTreeBuild::RowsRead() const {
    return m_state->rowsRead;
}

int CObjectTreeBuild::RowsTotal() const {
    return m_state->rowsTotal;
}

bool CObjectTreeBuild::GroupsBuilt() const {
    return m_state->phase >= SState::kRanking;
}

int CObjectTreeBuild::AirplanesRanked() const {
    return static_cast<int>(m_state->rankedCount);
}

int CObjectTreeBuild::AirplanesToRank() const {
    return static_cast<int>(m_state->phase == SState::kDone ? m_state->rankedCount : m_state->toRank.size());
}

void BuildObjectTree(CSODefDBReader& reader, const CSODefObjectFilter& filter) {
    CObjectTreeBuild build(reader, filter);
    build.Step([] { return false; });
}

// The group folder is named by the text the tree shows (the localised attribute 134), not by the
// raw "##<text id>" of the library file, so that the path leads to a folder that exists; each text
// as the tree shows it, shortened.
bool GetObjectTreePath(CSODefDBReader& reader, CVehHandle handle,
                       std::vector<std::vector<std::string>>& paths) {
    CSODefObjectInfo header;
    if (reader.ReadObjectInfo(handle, header)) {
        const auto shown = [](const std::string& text) {
            return display_text::Shortened(text, display_text::kMaxTreeCharacters);
        };
        if (header.Flags & object_flags::kHelicopter) {
            paths.push_back({"Helicopters", shown(header.Title), shown(header.Name)});
        } else {
            paths.push_back({"Airplanes", shown(reader.GetObjectAttr134(handle)), shown(header.Title),
                             shown(header.Name)});
        }
    }
    return !paths.empty();
}

bool NextMatchingTreeItem(int& cursor, int parentId, const CSODefObjectFilter& filter,
                          STreeControlItem& out) {
    out = STreeControlItem{};
    const SObjTreeTable& table = SObjTreeTable::Instance();
    CListWalk walk("NextMatchingTreeItem", "the entries of the object-tree table");
    for (const SObjTreeItem* item = table.NextChild(cursor, parentId);
         walk.Step(table.Items().size()) && item; item = table.NextChild(cursor, parentId)) {
        if (item->kind == SObjTreeItem::kHelicopterFolder && !filter.MatchFlags(kHelicopterFlagWord)) {
            continue;
        }
        out.id = item->id;
        out.secondId = item->id;
        out.isFolder = true;
        out.kind = item->kind;
        out.displayText = display_text::Shortened(item->name.str(), display_text::kMaxTreeCharacters);
        out.lastFlag = 1;
        if (item->handle != 0) {
            out.isFolder = false;
            out.handle = item->handle;
            out.objectText = item->name;
            // Keys are sorted increasing, so descending criteria negate theirs. Values beyond the
            // 64-bit range are clamped rather than converted undefined.
            const double scaled = std::trunc(item->value * 1000.0);
            constexpr double kLimit = 9.0e18;
            const auto key =
                static_cast<std::int64_t>(std::isnan(scaled) ? 0.0 : std::clamp(scaled, -kLimit, kLimit));
            out.rankingKey = item->ascending ? key : -key;
        }
        return true;
    }
    return false;
}
