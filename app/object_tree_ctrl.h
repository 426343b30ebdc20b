// The library browser of the left pane: groups, ranking folders and, as leaves, the library
// objects. The object-tree table is built from the library, and each level read from it, the first
// time it is needed, while the tree shows "Loading..." and the event loop keeps turning; a level's
// entries are labelled and sorted once. A settled selection reaches the event sink 200 ms after the
// last change, a double click on an object at once.
#pragma once

#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/tree_item_order.h"
#include "app/waiting_tree_ctrl.h"
#include "geometry/list_walk.h"
#include "vehicles/library/object_filter.h"
#include "vehicles/library/object_tree.h"

class CSelectObjectTreeCtrlDataCallback;

// What the tree reports: kind 0 = the selection settled, 1 = double click on an object.
struct SObjTreeEvent {
    int kind = 0;
    int objectId = 0;  // 0 for a folder
    std::string text;
};

class CSelectObjectTreeCtrlEvent {
public:
    virtual ~CSelectObjectTreeCtrlEvent() = default;
    virtual void OnObjectEvent(const SObjTreeEvent& event) = 0;
    virtual void OnTreeMouseOver() = 0;
};

// Where the tree's entries come from; the library's object-tree table unless a test gives another.
class IObjectTreeSource {
public:
    virtual ~IObjectTreeSource() = default;
    // Starts building the table anew with the filter; BuildStep builds it.
    virtual void StartBuild(const CSODefObjectFilter& filter) = 0;
    // Builds until `stop` answers true (asked between library rows); true once the table is whole.
    // While the groups are built, `read` and `total` count library rows; then the airplanes filed
    // under the ranked folders.
    virtual bool BuildStep(const std::function<bool()>& stop, int& read, int& total) = 0;
    // Every entry outside the ranked folders is in (the ranked entries may still be built).
    virtual bool GroupsBuilt() = 0;
    // How many entries of the table have that parent (-1: the top level).
    virtual int ChildCount(int parentTreeId) = 0;
    virtual bool Next(int& cursor, int parentTreeId, const CSODefObjectFilter& filter,
                      STreeControlItem& out) = 0;
    virtual bool GetPaths(unsigned objectId, std::vector<std::vector<std::string>>& paths) = 0;
    // Reads the object ahead of its pick, so that its pages build at once when it is reported.
    virtual void ReadAhead(unsigned objectId) = 0;
};

// Reads the library's object-tree table. The table is scanned once per build into lists of
// children, so reading a level costs its own entries, not the whole table.
class CLibraryObjectTreeSource : public IObjectTreeSource {
public:
    CLibraryObjectTreeSource();
    ~CLibraryObjectTreeSource() override;

    // Starts the build before there is a tree to show it (while start-up waits anyway). The first
    // StartBuild with the same filter goes on from what was built, unless the library has been
    // opened again since.
    void BuildAhead(const CSODefObjectFilter& filter);
    void StartBuild(const CSODefObjectFilter& filter) override;
    bool BuildStep(const std::function<bool()>& stop, int& read, int& total) override;
    bool GroupsBuilt() override;
    int ChildCount(int parentTreeId) override;
    // `cursor` counts the parent's children read so far (-1 or 0 to start).
    bool Next(int& cursor, int parentTreeId, const CSODefObjectFilter& filter,
              STreeControlItem& out) override;
    bool GetPaths(unsigned objectId, std::vector<std::vector<std::string>>& paths) override;
    // Loads the object into the run's object cache.
    void ReadAhead(unsigned objectId) override;

private:
    // The children of a parent; indexes what the table gained since, all of it anew when it was
    // built again.
    const std::vector<int>* Children(int parentTreeId);

    std::unique_ptr<CObjectTreeBuild> m_build;             // while the table is being built
    std::optional<CSODefObjectFilter> m_aheadFilter;       // of a build ahead no StartBuild took yet
    std::uint64_t m_aheadOpenCount = 0;                    // the library's open it read
    std::unordered_map<int, std::vector<int>> m_children;  // parent id -> table positions
    std::size_t m_indexedSize = 0;
    int m_indexedFirstId = -1;  // ids only grow, so a table built again starts with a new id
};

class CSelectObjectTreeCtrl : public CWaitingTreeCtrl {
    Q_OBJECT
public:
    // How long a selection must stay before it is reported.
    static constexpr int kSelectionDelayMs = 200;
    // How long a selected object must stay before it is read ahead of its report: a selection
    // moved on by a held key reads nothing.
    static constexpr int kReadAheadDelayMs = 50;
    // How often the waiting animation steps while a level fills.
    static constexpr int kAnimationPeriodMs = 100;

    explicit CSelectObjectTreeCtrl(QWidget* parent = nullptr, std::shared_ptr<IObjectTreeSource> source = {});
    ~CSelectObjectTreeCtrl() override;

    void SetBuildFilter(const CSODefObjectFilter& filter) { m_buildFilter = filter; }
    void SetDisplayFilter(const CSODefObjectFilter& filter);
    void SetTextSource(CSelectObjectTreeCtrlDataCallback* source);
    void SetEventSink(CSelectObjectTreeCtrlEvent* sink) { m_sink = sink; }
    void SetFolderKinds(const std::set<int>& kinds) { m_folderKinds = kinds; }

    // Empties the tree (and, asked to, the records and the table) and fills the top level anew;
    // the object selected before is selected again once the top level is in, else the first
    // top-level item opens.
    bool Refill(bool rebuildTable);
    int GetSelectedObjectId() const;
    // Selects the object, filling the levels on its way. While the top level still loads the
    // object is selected once it is in, and the answer is false.
    bool SelectObject(unsigned objectId);

    const std::vector<SSelectTreeItem>& Records() const { return m_records; }
    // The record of a tree item; null for the placeholder.
    const SSelectTreeItem* RecordOf(const QTreeWidgetItem* item) const;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

    void OnAnimationStart(QTreeWidgetItem* placeholder) override;
    void OnAnimationStep(bool timerFired, int total, int count) override;
    void OnAnimationStop() override;
    void BeginReading(QTreeWidgetItem* item) override;
    bool ReadChildren(QTreeWidgetItem* item, const QDeadlineTimer& slice) override;
    bool PopulateItem(QTreeWidgetItem* item) override;
    void OnFillEnded(QTreeWidgetItem* item) override;

private:
    friend struct SObjectTreePeer;  // the tests' view (app/testing/peers.h)
    bool MakeRecord(const STreeControlItem& entry, SSelectTreeItem& record) const;
    const SSelectTreeItem* SelectedRecord() const;
    void ReportSelection();
    void ReadSelectionAhead();
    // Builds the table for a slice, until the groups are in when `groupsEnough`; whether the part
    // asked for is in.
    bool StepBuild(const QDeadlineTimer& slice, bool groupsEnough);
    // The ranked entries are built at the event loop's turns once the top level is in.
    void BuildInBackground();
    // Whether the item's children are among the entries built after the groups.
    bool WaitsForRankedEntries(const QTreeWidgetItem* item) const;
    // A walk over a level's entries, as ReadChildren takes it.
    static CListWalk LevelWalk() {
        return {"CSelectObjectTreeCtrl::ReadChildren", "the entries of a tree level"};
    }

    std::shared_ptr<IObjectTreeSource> m_source;
    CSelectObjectTreeCtrlDataCallback* m_textSource = nullptr;
    CSelectObjectTreeCtrlEvent* m_sink = nullptr;
    CSODefObjectFilter m_buildFilter;
    CSODefObjectFilter m_displayFilter;
    std::set<int> m_folderKinds;
    std::vector<SSelectTreeItem> m_records;
    bool m_building = false;  // the table is being built (the top level fills)
    int m_buildRead = 0;      // of its library rows, those read and all to read
    int m_buildTotal = 1;
    unsigned m_rememberedObject = 0;  // selected again once the top level is in; 0: none
    int m_levelParent = -1;           // tree id of the level being read
    int m_levelCursor = -1;
    CListWalk m_levelWalk = LevelWalk();       // over its entries, from slice to slice
    std::vector<SSelectTreeItem> m_level;      // its entries read so far
    QTreeWidgetItem* m_placeholder = nullptr;  // while the waiting animation runs
    QTimer m_selectionTimer;
    QTimer m_readAheadTimer;
    QTimer m_buildTimer;  // the next background slice of the build
};
