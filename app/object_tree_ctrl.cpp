#include "app/object_tree_ctrl.h"

#include <QMouseEvent>
#include <algorithm>
#include <climits>
#include <cmath>

#include "document/zephra_doc.h"
#include "geometry/unit_client.h"
#include "geometry/unit_server.h"
#include "vehicles/library/aerodrome_codes.h"
#include "vehicles/library/db_reader.h"

namespace {

constexpr unsigned kFirstNonLibraryTreeId = 1000000;

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
}

int ClampToInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

}  // namespace

// --- Library source ------------------------------------------------------------------------------

void CLibraryObjectTreeSource::Build(const CSODefObjectFilter& filter) {
    BuildObjectTree(CSODefDBReader::Instance(), filter);
    IndexTable();
}

void CLibraryObjectTreeSource::IndexTable() {
    const std::vector<SObjTreeItem>& items = SObjTreeTable::Instance().Items();
    m_children.clear();
    for (std::size_t i = 0; i < items.size(); ++i) {
        m_children[items[i].parentId].push_back(static_cast<int>(i));
    }
    m_indexedData = items.data();
    m_indexedSize = items.size();
    m_indexedLastId = items.empty() ? -1 : items.back().id;
}

bool CLibraryObjectTreeSource::Next(int& cursor, int parentTreeId, const CSODefObjectFilter& filter,
                                    STreeControlItem& out) {
    const std::vector<SObjTreeItem>& items = SObjTreeTable::Instance().Items();
    if (items.data() != m_indexedData || items.size() != m_indexedSize ||
        (items.empty() ? -1 : items.back().id) != m_indexedLastId) {
        IndexTable();  // the table was built elsewhere since
    }
    const auto it = m_children.find(parentTreeId);
    if (it == m_children.end()) {
        return false;
    }
    const std::vector<int>& children = it->second;
    for (auto pos = static_cast<std::size_t>(std::max(cursor, 0)); pos < children.size(); ++pos) {
        // The table's reader starts at that position and, for an entry the filter refuses, would go
        // on to a later one: only an answer for exactly this entry counts.
        int tableCursor = children[pos];
        if (NextMatchingTreeItem(tableCursor, parentTreeId, filter, out) &&
            tableCursor == children[pos] + 1) {
            cursor = static_cast<int>(pos + 1);
            return true;
        }
    }
    cursor = static_cast<int>(children.size());
    return false;
}

bool CLibraryObjectTreeSource::GetPaths(unsigned objectId, std::vector<std::vector<std::string>>& paths) {
    return GetObjectTreePath(CSODefDBReader::Instance(), CVehHandle(objectId), paths);
}

// --- Model ---------------------------------------------------------------------------------------

CObjectTreeModel::CObjectTreeModel(CSelectObjectTreeCtrl& owner, QObject* parent)
    : QAbstractItemModel(parent), m_owner(owner), m_root(std::make_unique<SNode>()) {}

CObjectTreeModel::~CObjectTreeModel() = default;

CObjectTreeModel::SNode* CObjectTreeModel::Node(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) {
        return m_root.get();
    }
    return static_cast<SNode*>(index.internalPointer());
}

QModelIndex CObjectTreeModel::IndexOf(SNode* node) const {
    if (node == nullptr || node == m_root.get()) {
        return {};
    }
    return createIndex(node->row, 0, node);
}

QModelIndex CObjectTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const SNode* node = Node(parent);
    if (column != 0 || row < 0 || static_cast<std::size_t>(row) >= node->children.size()) {
        return {};
    }
    return createIndex(row, 0, node->children[static_cast<std::size_t>(row)].get());
}

QModelIndex CObjectTreeModel::parent(const QModelIndex& child) const {
    const SNode* node = Node(child);
    return node == m_root.get() ? QModelIndex() : IndexOf(node->parent);
}

int CObjectTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0) {
        return 0;
    }
    return static_cast<int>(Node(parent)->children.size());
}

int CObjectTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

const SSelectTreeItem* CObjectTreeModel::Record(const QModelIndex& index) const {
    const SNode* node = Node(index);
    if (node->record < 0 || static_cast<std::size_t>(node->record) >= m_owner.m_records.size()) {
        return nullptr;
    }
    return &m_owner.m_records[static_cast<std::size_t>(node->record)];
}

QVariant CObjectTreeModel::data(const QModelIndex& index, int role) const {
    const SSelectTreeItem* record = Record(index);
    if (record == nullptr || role != Qt::DisplayRole) {
        return {};
    }
    return QString::fromStdString(record->text);
}

bool CObjectTreeModel::hasChildren(const QModelIndex& parent) const {
    const SNode* node = Node(parent);
    if (node == m_root.get()) {
        return !node->children.empty();
    }
    const SSelectTreeItem* record = Record(parent);
    if (record == nullptr || record->objectId != 0) {
        return false;
    }
    // A folder shows its expander until reading it found nothing.
    return !node->filled || !node->children.empty();
}

bool CObjectTreeModel::canFetchMore(const QModelIndex& parent) const {
    const SNode* node = Node(parent);
    if (node->filled) {
        return false;
    }
    const SSelectTreeItem* record = Record(parent);
    return node == m_root.get() || (record != nullptr && record->objectId == 0);
}

void CObjectTreeModel::fetchMore(const QModelIndex& parent) {
    EnsureFilled(parent);
}

void CObjectTreeModel::EnsureFilled(const QModelIndex& parent) {
    SNode* node = Node(parent);
    if (!node->filled) {
        Fill(node, parent);
    }
}

void CObjectTreeModel::Fill(SNode* node, const QModelIndex& parentIndex) {
    node->filled = true;
    const SSelectTreeItem* record = Record(parentIndex);
    const int parentTreeId = record == nullptr ? -1 : record->treeId;
    const std::vector<int> records = m_owner.ReadLevel(parentTreeId);
    if (records.empty()) {
        // The expander goes away: the folder turned out empty.
        if (node != m_root.get()) {
            emit dataChanged(parentIndex, parentIndex);
        }
        return;
    }
    const int first = static_cast<int>(node->children.size());
    beginInsertRows(parentIndex, first, first + static_cast<int>(records.size()) - 1);
    for (const int r : records) {
        auto child = std::make_unique<SNode>();
        child->record = r;
        child->parent = node;
        child->row = static_cast<int>(node->children.size());
        node->children.push_back(std::move(child));
    }
    endInsertRows();
}

void CObjectTreeModel::Reset(bool dropRecords, const std::function<void()>& rebuild) {
    beginResetModel();
    m_root = std::make_unique<SNode>();
    if (dropRecords) {
        m_owner.m_records.clear();
    }
    rebuild();
    endResetModel();
    EnsureFilled({});
}

// --- Tree control --------------------------------------------------------------------------------

CSelectObjectTreeCtrl::CSelectObjectTreeCtrl(QWidget* parent, std::shared_ptr<IObjectTreeSource> source)
    : QTreeView(parent), m_source(source ? std::move(source) : std::make_shared<CLibraryObjectTreeSource>()) {
    m_model = new CObjectTreeModel(*this, this);
    setModel(m_model);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_selectionTimer.setSingleShot(true);
    m_selectionTimer.setInterval(kSelectionDelayMs);
    connect(&m_selectionTimer, &QTimer::timeout, this, &CSelectObjectTreeCtrl::ReportSelection);
    // The view fetches on its next layout only; an expansion asked for by code reads the level now.
    connect(this, &QTreeView::expanded, m_model, &CObjectTreeModel::EnsureFilled);
}

CSelectObjectTreeCtrl::~CSelectObjectTreeCtrl() = default;

void CSelectObjectTreeCtrl::SetDisplayFilter(const CSODefObjectFilter& filter) {
    m_displayFilter = filter;
    Refill(false);
}

void CSelectObjectTreeCtrl::SetTextSource(CSelectObjectTreeCtrlDataCallback* source) {
    m_textSource = source;
    Refill(true);
}

bool CSelectObjectTreeCtrl::MakeRecord(const STreeControlItem& entry, SSelectTreeItem& record) const {
    record.kind = entry.kind;
    record.treeId = entry.id;
    if (!entry.isFolder && entry.handle != 0) {
        record.objectId = static_cast<int>(entry.handle);
        const std::string& name = entry.displayText;
        if (entry.rankingKey == 0) {
            record.sortKey = SSelectTreeItem::kNoSortKey;
            record.text = name;
        } else {
            // A key of exactly "none" would read as unkeyed; one step below keeps the place.
            record.sortKey = std::min(ClampToInt(entry.rankingKey), SSelectTreeItem::kNoSortKey - 1);
            const double metres = std::fabs(static_cast<double>(entry.rankingKey)) / 1000.0;
            record.text = "[" + FormatLength(kUnitFlagNoUnitText, metres) + "] " + name;
        }
        return true;
    }
    if (!m_folderKinds.empty() && m_folderKinds.count(entry.kind) == 0) {
        return false;
    }
    record.objectId = 0;
    record.sortKey = SSelectTreeItem::kNoSortKey;
    record.text = entry.displayText;
    if (record.text.empty() && m_textSource != nullptr) {
        record.text = m_textSource->GetTreeText(static_cast<unsigned>(entry.id));
    }
    if (record.text.empty() || record.text == "Ulmera Design") {
        return false;
    }
    if (ClassificationCode == regulation::kEasa) {
        ReplaceAll(record.text, "ICAO", "EASA");
    }
    ApplyKeyPrefix(record.text, record.sortKey);
    return true;
}

std::vector<int> CSelectObjectTreeCtrl::ReadLevel(int parentTreeId) {
    ++m_fillCount;
    std::vector<SSelectTreeItem> level;
    int cursor = -1;
    STreeControlItem entry;
    while (m_source->Next(cursor, parentTreeId, m_displayFilter, entry)) {
        SSelectTreeItem record;
        if (MakeRecord(entry, record)) {
            level.push_back(std::move(record));
        }
    }
    std::stable_sort(level.begin(), level.end(), [](const SSelectTreeItem& a, const SSelectTreeItem& b) {
        return CompareTreeItems(a, b) < 0;
    });
    std::vector<int> indexes;
    indexes.reserve(level.size());
    for (SSelectTreeItem& record : level) {
        record.index = static_cast<int>(m_records.size());
        indexes.push_back(record.index);
        m_records.push_back(std::move(record));
    }
    return indexes;
}

bool CSelectObjectTreeCtrl::Refill(bool rebuildTable) {
    const int remembered = GetSelectedObjectId();
    m_selectionTimer.stop();
    m_model->Reset(rebuildTable, [this] {
        if (m_records.empty()) {
            m_source->Build(m_buildFilter);
        }
    });
    if (remembered > 0 && static_cast<unsigned>(remembered) < kFirstNonLibraryTreeId &&
        SelectObject(static_cast<unsigned>(remembered))) {
        return true;
    }
    const QModelIndex first = m_model->index(0, 0);
    if (first.isValid()) {
        m_model->EnsureFilled(first);
        expand(first);
    }
    return true;
}

const SSelectTreeItem* CSelectObjectTreeCtrl::SelectedRecord() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? m_model->Record(current) : nullptr;
}

int CSelectObjectTreeCtrl::GetSelectedObjectId() const {
    const SSelectTreeItem* record = SelectedRecord();
    return record == nullptr ? 0 : record->objectId;
}

bool CSelectObjectTreeCtrl::SelectObject(unsigned objectId) {
    std::vector<std::vector<std::string>> paths;
    if (!m_source->GetPaths(objectId, paths) || paths.empty()) {
        return false;
    }
    for (const std::vector<std::string>& path : paths) {
        QModelIndex current;
        bool found = !path.empty();
        for (const std::string& text : path) {
            m_model->EnsureFilled(current);
            const QString wanted = QString::fromStdString(text);
            QModelIndex match;
            for (int row = 0; row < m_model->rowCount(current); ++row) {
                const QModelIndex child = m_model->index(row, 0, current);
                const SSelectTreeItem* record = m_model->Record(child);
                if (record != nullptr &&
                    QString::fromStdString(record->text).compare(wanted, Qt::CaseInsensitive) == 0) {
                    match = child;
                    break;
                }
            }
            if (!match.isValid()) {
                found = false;
                break;
            }
            current = match;
        }
        if (!found) {
            continue;
        }
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
        scrollTo(current);
        return true;
    }
    return false;
}

void CSelectObjectTreeCtrl::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    m_selectionTimer.stop();
    if (m_sink != nullptr) {
        m_selectionTimer.start();
    }
}

void CSelectObjectTreeCtrl::ReportSelection() {
    const SSelectTreeItem* record = SelectedRecord();
    if (record == nullptr || m_sink == nullptr) {
        return;
    }
    m_sink->OnObjectEvent({0, record->objectId, record->text});
}

void CSelectObjectTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    m_selectionTimer.stop();
    QTreeView::mouseDoubleClickEvent(event);
    const SSelectTreeItem* record = SelectedRecord();
    if (m_sink != nullptr && record != nullptr && record->objectId != 0) {
        const SObjTreeEvent report{1, record->objectId, record->text};
        m_sink->OnObjectEvent(report);
    }
}

void CSelectObjectTreeCtrl::mouseMoveEvent(QMouseEvent* event) {
    if (m_sink != nullptr) {
        m_sink->OnTreeMouseOver();
    }
    QTreeView::mouseMoveEvent(event);
}
