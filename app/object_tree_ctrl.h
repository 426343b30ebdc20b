// The library browser of the left pane: groups, ranking folders and, as leaves, the library
// objects. A level is read from the library's object-tree table the first time it is expanded, its
// entries labelled and sorted once; a settled selection reaches the event sink 200 ms after the last
// change, a double click on an object at once.
#pragma once

#include <QAbstractItemModel>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/tree_item_order.h"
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
    virtual void Build(const CSODefObjectFilter& filter) = 0;
    virtual bool Next(int& cursor, int parentTreeId, const CSODefObjectFilter& filter,
                      STreeControlItem& out) = 0;
    virtual bool GetPaths(unsigned objectId, std::vector<std::vector<std::string>>& paths) = 0;
};

// Reads the library's object-tree table. The table is scanned once per build into lists of
// children, so reading a level costs its own entries, not the whole table.
class CLibraryObjectTreeSource : public IObjectTreeSource {
public:
    void Build(const CSODefObjectFilter& filter) override;
    // `cursor` counts the parent's children read so far (-1 or 0 to start).
    bool Next(int& cursor, int parentTreeId, const CSODefObjectFilter& filter,
              STreeControlItem& out) override;
    bool GetPaths(unsigned objectId, std::vector<std::vector<std::string>>& paths) override;

private:
    void IndexTable();

    std::unordered_map<int, std::vector<int>> m_children;  // parent id -> table positions
    const SObjTreeItem* m_indexedData = nullptr;
    std::size_t m_indexedSize = 0;
    int m_indexedLastId = -1;  // ids only grow, so a rebuilt table ends in a new id
};

class CSelectObjectTreeCtrl;

// The items of the tree over the record table. Each node knows its record; a folder's children are
// read on the first fetchMore and never again until the next refill.
class CObjectTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit CObjectTreeModel(CSelectObjectTreeCtrl& owner, QObject* parent = nullptr);
    ~CObjectTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // The record of an index; null for the root or an index of another model.
    const SSelectTreeItem* Record(const QModelIndex& index) const;
    // Fills the parent's level when it has not been read yet.
    void EnsureFilled(const QModelIndex& parent);
    // Drops every item (and, asked to, every record), runs `rebuild`, then reads the top level again.
    void Reset(bool dropRecords, const std::function<void()>& rebuild);

private:
    struct SNode {
        int record = -1;  // -1 for the root
        SNode* parent = nullptr;
        int row = 0;
        bool filled = false;
        std::vector<std::unique_ptr<SNode>> children;
    };
    SNode* Node(const QModelIndex& index) const;
    QModelIndex IndexOf(SNode* node) const;
    void Fill(SNode* node, const QModelIndex& parentIndex);

    CSelectObjectTreeCtrl& m_owner;
    std::unique_ptr<SNode> m_root;
};

class CSelectObjectTreeCtrl : public QTreeView {
    Q_OBJECT
public:
    // How long a selection must stay before it is reported.
    static constexpr int kSelectionDelayMs = 200;

    explicit CSelectObjectTreeCtrl(QWidget* parent = nullptr, std::shared_ptr<IObjectTreeSource> source = {});
    ~CSelectObjectTreeCtrl() override;

    void SetBuildFilter(const CSODefObjectFilter& filter) { m_buildFilter = filter; }
    void SetDisplayFilter(const CSODefObjectFilter& filter);
    void SetTextSource(CSelectObjectTreeCtrlDataCallback* source);
    void SetEventSink(CSelectObjectTreeCtrlEvent* sink) { m_sink = sink; }
    void SetFolderKinds(const std::set<int>& kinds) { m_folderKinds = kinds; }

    bool Refill(bool rebuildTable);
    int GetSelectedObjectId() const;
    bool SelectObject(unsigned objectId);

    const std::vector<SSelectTreeItem>& Records() const { return m_records; }
    CObjectTreeModel& Model() { return *m_model; }
    // How many levels were read from the source since construction (a level is read once).
    int FillCount() const { return m_fillCount; }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    friend class CObjectTreeModel;
    // Reads the children of the entry with that tree id (-1 for the top level), labelled and sorted;
    // appends their records and returns their indexes.
    std::vector<int> ReadLevel(int parentTreeId);
    bool MakeRecord(const STreeControlItem& entry, SSelectTreeItem& record) const;
    const SSelectTreeItem* SelectedRecord() const;
    void ReportSelection();

    std::shared_ptr<IObjectTreeSource> m_source;
    CObjectTreeModel* m_model = nullptr;
    CSelectObjectTreeCtrlDataCallback* m_textSource = nullptr;
    CSelectObjectTreeCtrlEvent* m_sink = nullptr;
    CSODefObjectFilter m_buildFilter;
    CSODefObjectFilter m_displayFilter;
    std::set<int> m_folderKinds;
    std::vector<SSelectTreeItem> m_records;
    QTimer m_selectionTimer;
    int m_fillCount = 0;
};
