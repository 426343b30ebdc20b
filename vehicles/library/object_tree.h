// The model of the ranked object tree from which the user picks a vehicle: one process-wide flat
// table of entries, each knowing its parent.
//
// Shape: Helicopters / group / object; Airplanes / group / title / object;
// Airplanes / <<Ranked By...>> / criterion / class label / object (all airplanes) and
// Airplanes / group / <<Ranked By...>> / criterion / class label / object; the jet-blast criteria add
// one level below "Jet blast". Ids only grow during a run, so an id never names two entries.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vehicles/library/object_filter.h"
#include "vehicles/library/object_info.h"

class CSODefArchive;
class CSODefDBReader;

// The regulation of the tree's class labels: 0 ICAO, 1 FAA, 4 EASA. Set by the document from the
// user's setting and by the settings dialog; read by the next tree build.
extern int ClassificationCode;

// The name of a table entry, kept once for all the entries that show it: a large library files
// each airplane some forty times under the same name.
class CTreeName {
public:
    CTreeName() = default;
    explicit CTreeName(std::string text) : m_text(std::make_shared<const std::string>(std::move(text))) {}

    const std::string& str() const { return m_text ? *m_text : Empty(); }
    operator const std::string&() const { return str(); }  // NOLINT(google-explicit-constructor)
    bool operator==(std::string_view other) const { return str() == other; }

private:
    static const std::string& Empty() {
        static const std::string empty;
        return empty;
    }

    std::shared_ptr<const std::string> m_text;
};

// 40 bytes: the table of a large library holds half a million of them.
struct SObjTreeItem {
    enum EKind : std::uint8_t { kFolder = 1, kHelicopterFolder = 2, kObject = 3, kRankedFolder = 4 };

    int id = 0;
    int parentId = -1;  // -1 for the top level
    CTreeName name;
    double value = 0.0;        // ranking value; 0 for folders and plain object entries
    std::uint32_t handle = 0;  // object handle id; 0 for folders
    bool ascending = true;     // ranking direction
    std::uint8_t kind = kFolder;
};

class SObjTreeTable {
public:
    static constexpr std::size_t kReservedEntries = 700;

    static SObjTreeTable& Instance();

    // Makes room in the folder index for the entries of a small library.
    void Init();
    // Removes every entry and frees the room they took (at exit).
    void Release();
    // Removes every entry; the id counter keeps its value.
    void Clear();

    const SObjTreeItem* FindFolder(const std::string& name, int parentId) const;
    const SObjTreeItem* FindObject(const CSODefObjectInfo& header, int parentId) const;
    // The id of the folder with that name under the parent, appended when there is none.
    int InsertFolder(const std::string& name, int kind, int parentId);
    // The id of the object's entry under the parent (left as it is), appended when there is none,
    // named by the header's name as the tree shows it (shortened, display_text.h).
    int InsertObject(const CSODefObjectInfo& header, int parentId, bool ascending, double value);
    // From the cursor on, the next entry with that parent; the cursor moves past it. A cursor of -1
    // starts at the first entry, other negative cursors give false.
    const SObjTreeItem* NextChild(int& cursor, int parentId) const;

    const std::deque<SObjTreeItem>& Items() const { return m_items; }

private:
    struct SNameKeyHash {
        std::size_t operator()(const std::pair<int, std::string>& key) const {
            return std::hash<std::string>{}(key.second) * 31 + std::hash<int>{}(key.first);
        }
    };

    int m_nextId = 0;
    // Insertion order. A large library files each airplane some forty times: the entries grow in
    // blocks, never copied to a larger array, so that the table's peak is the table.
    std::deque<SObjTreeItem> m_items;
    // Indexes into m_items, so that a build stays linear: folders by (parent, name), and each
    // object's entries by its handle (an object is filed under a few dozen folders at most).
    // Objects and folders never share a parent, so a folder lookup need not see object entries.
    std::unordered_map<std::pair<int, std::string>, std::size_t, SNameKeyHash> m_folders;
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> m_objects;
};

struct SRankCriterion {
    int id = 0;  // 0 ends a table; the column of the criterion's value in the tree query
    bool ascending = false;
    std::string name;
};

// A caller-held position in a criteria table.
struct SRankCriterionCursor {
    std::size_t index = 0;
};

bool NextAirplaneCriterion(SRankCriterionCursor& cursor, bool restart, SRankCriterion& criterion);
bool NextJetBlastCriterion(SRankCriterionCursor& cursor, bool restart, SRankCriterion& criterion);
std::string GetCriterionName(int id);

// The code letters of an airplane (0 = A or I, see data_property), as its stored definition holds them.
struct SAirplaneCodes {
    int icao = 0;
    int easa = 0;
    int faaAdg = 0;
};
// Reads them from the open library without loading the airplane: the drawings are passed over, the
// rest of the definition is not read and nothing is cached, so labelling a whole library costs no
// more memory than one definition. False for an object that is no airplane or does not read. The
// definition is expanded into `scratch`, whose memory serves the next read again: labelling airplane
// after airplane touches no new memory.
bool ReadAirplaneCodes(CVehHandle handle, SAirplaneCodes& codes, CSODefArchive& scratch);
// "ICAO code C", "FAA ADG III", "EASA code C"; empty for an object that is no airplane or does not
// read, or for other regulations.
std::string GetCodeLabel(const CSODefObjectInfo& header, int regulation);
std::string GetCodeLabel(const CSODefObjectInfo& header, int regulation, CSODefArchive& scratch);

// Fills the table from the library.
void BuildObjectTree(CSODefDBReader& reader, const CSODefObjectFilter& filter);

// BuildObjectTree a part at a time, for a caller that keeps an event loop turning while a large
// library is read. The first step empties the table; the table is whole once a step answers true.
// A build dropped before that leaves the part read so far.
//
// The entries under the "<<Ranked By...>>" folders come last: they need each airplane's class label,
// read from its stored definition, which costs far more than its library row. So the groups, titles
// and objects a user opens first are all in (GroupsBuilt) once the rows are read; the ranked entries
// follow, filed in the order of the rows, so that every folder lists its children in the order a
// build in one walk gives them.
class CObjectTreeBuild {
public:
    CObjectTreeBuild(CSODefDBReader& reader, const CSODefObjectFilter& filter);
    ~CObjectTreeBuild();
    CObjectTreeBuild(const CObjectTreeBuild&) = delete;
    CObjectTreeBuild& operator=(const CObjectTreeBuild&) = delete;

    // Reads library rows until `stop` answers true (it is asked before each row) or none is left;
    // true once the table is whole.
    bool Step(const std::function<bool()>& stop);
    // The library rows read so far: helicopters and airplanes, those left out included; and how
    // many there are to read (known from the first step on).
    int RowsRead() const;
    int RowsTotal() const;
    // Every entry outside the "<<Ranked By...>>" folders is in; the ranked ones may follow.
    bool GroupsBuilt() const;
    // The airplanes filed under the ranked folders so far, and how many there are to file (known
    // once the groups are built).
    int AirplanesRanked() const;
    int AirplanesToRank() const;

private:
    struct SState;
    std::unique_ptr<SState> m_state;
};

// The path texts under which the object is filed, as the tree shows them (NextMatchingTreeItem);
// true when the list is not empty.
bool GetObjectTreePath(CSODefDBReader& reader, CVehHandle handle,
                       std::vector<std::vector<std::string>>& paths);

// The record the tree control fills for one entry.
struct STreeControlItem {
    int id = 0;
    int secondId = 0;
    bool isFolder = true;
    std::uint16_t value16 = 0;
    std::int64_t rankingKey = 0;  // trunc(value x 1000), negated for descending criteria
    std::uint8_t flagByte = 0;
    int kind = 0;
    std::string displayText;
    std::uint32_t handle = 0;
    std::string objectText;
    std::string furtherText;
    std::uint8_t lastFlag = 0;
};

// The next child of the parent that the filter lets through (helicopter folders only when it accepts
// helicopters), filled into the control's record; its display text is the entry's name shortened
// to display_text::kMaxTreeCharacters.
bool NextMatchingTreeItem(int& cursor, int parentId, const CSODefObjectFilter& filter, STreeControlItem& out);
