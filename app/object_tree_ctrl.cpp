/*
 * Builds the library's object-tree table in steps, indexes it by parent, and shows it as a tree
 * whose levels fill in time slices. Refill clears the tree, starts a build through the source when
 * one is needed, and refills the top level. The level overrides then take over: BeginReading
 * resets the level state, ReadChildren steps the build for the top level and the ranked folders
 * and then walks the parent's children through Next and MakeRecord, and PopulateItem sorts the
 * level and makes its items. Each item stores its record's index in m_records under kRecordRole.
 * After any fill, m_buildTimer lets BuildInBackground finish the ranked entries one slice per
 * event-loop turn, and two single-shot timers turn a settled selection into a read-ahead and a
 * report to the sink.
 */
#include "app/object_tree_ctrl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include "document/zephra_doc.h"
#include "geometry/unit_client.h"
#include "geometry/unit_server.h"
#include "vehicles/library/aerodrome_codes.h"
#include "vehicles/library/data_airplane.h"
#include "vehicles/library/db_reader.h"
#include "vehicles/library/object_repository.h"
#include "vehicles/library/service_vehicles_read_ahead.h"

namespace {

// Refill remembers a selected object for reselection only when its id is above zero and below this
// bound.
constexpr unsigned kFirstNonLibraryTreeId = 1000000;

// The search goes on after the inserted text, so a replacement that contains `from` is not
// replaced again: "ICAO/ICAO" becomes "EASA/EASA" in two replacements.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
}

// Saturates instead of wrapping: 3,000,000,000 becomes INT_MAX and -3,000,000,000 becomes INT_MIN.
int ClampToInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

// The item data that holds a tree item's record index.
constexpr int kRecordRole = Qt::UserRole;

// The text a tree item shows for its record.
QString DisplayText(const SSelectTreeItem& record) {
    return QString::fromStdString(record.text);
}

// The waiting animation's picture: a disc filled as far as the level has been read.
QIcon ProgressIcon(const QPalette& palette, int total, int count) {
    constexpr int kSize = 16;
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(1.5, 1.5, kSize - 3, kSize - 3);
    painter.setPen(QPen(palette.color(QPalette::Text), 1.0));
    painter.setBrush(palette.color(QPalette::Base));
    painter.drawEllipse(disc);
    // The total is taken as at least 1, so a zero total gives an empty disc instead of a division
    // by zero; total 40 with count 10 gives 0.25.
    const double share = std::clamp(static_cast<double>(count) / std::max(total, 1), 0.0, 1.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.color(QPalette::Highlight));
    // Qt counts angles in sixteenths of a degree, and 90*16 is twelve o'clock; the negative span
    // runs clockwise, so 0.25 gives -1440, a quarter disc.
    painter.drawPie(disc, 90 * 16, -static_cast<int>(share * 360 * 16));
    painter.end();
    // The placeholder is no choice and shows greyed; the disc keeps its colours.
    QIcon icon(pixmap);
    icon.addPixmap(pixmap, QIcon::Disabled);
    return icon;
}

}  // namespace

// --- Library source ------------------------------------------------------------------------------

CLibraryObjectTreeSource::CLibraryObjectTreeSource() = default;
CLibraryObjectTreeSource::~CLibraryObjectTreeSource() = default;

// Records the filter and the reader's open count, which StartBuild compares before reusing this
// build.
void CLibraryObjectTreeSource::BuildAhead(const CSODefObjectFilter& filter) {
    CSODefDBReader& reader = CSODefDBReader::Instance();
    m_build = std::make_unique<CObjectTreeBuild>(reader, filter);
    m_aheadFilter = filter;
    m_aheadOpenCount = reader.OpenCount();
}

void CLibraryObjectTreeSource::StartBuild(const CSODefObjectFilter& filter) {
    CSODefDBReader& reader = CSODefDBReader::Instance();
    // Exchanging clears the ahead filter, so only the first StartBuild after BuildAhead can reuse
    // it; every later call starts a new build.
    const std::optional<CSODefObjectFilter> ahead = std::exchange(m_aheadFilter, std::nullopt);
    if (ahead && *ahead == filter && m_aheadOpenCount == reader.OpenCount()) {
        return;  // built ahead, or still building: nothing read is read again
    }
    m_build = std::make_unique<CObjectTreeBuild>(reader, filter);
}

// With no build under way it answers true at once and leaves `read` and `total` untouched. The
// counters switch from library rows to ranked airplanes once the groups are built.
bool CLibraryObjectTreeSource::BuildStep(const std::function<bool()>& stop, int& read, int& total) {
    if (!m_build) {
        return true;
    }
    const bool built = m_build->Step(stop);
    if (m_build->GroupsBuilt()) {
        read = m_build->AirplanesRanked();
        total = m_build->AirplanesToRank();
    } else {
        read = m_build->RowsRead();
        total = m_build->RowsTotal();
    }
    // Dropping the finished build makes GroupsBuilt answer true and later BuildStep calls return
    // true at once.
    if (built) {
        m_build.reset();
    }
    return built;
}

bool CLibraryObjectTreeSource::GroupsBuilt() {
    return !m_build || m_build->GroupsBuilt();
}

// Indexes the shared table lazily into parent-to-position lists. A changed first id or a shrunk
// table means the table was built again, so the whole index is redone. Otherwise, for example, 5
// indexed rows and a table of 8 add only positions 5 to 7.
const std::vector<int>* CLibraryObjectTreeSource::Children(int parentTreeId) {
    const std::deque<SObjTreeItem>& items = SObjTreeTable::Instance().Items();
    const int firstId = items.empty() ? -1 : items.front().id;
    if (firstId != m_indexedFirstId || items.size() < m_indexedSize) {
        m_children.clear();  // built again since
        m_indexedSize = 0;
        m_indexedFirstId = firstId;
    }
    // The table only grows while it is built: what was indexed stays.
    for (; m_indexedSize < items.size(); ++m_indexedSize) {
        m_children[items[m_indexedSize].parentId].push_back(static_cast<int>(m_indexedSize));
    }
    const auto it = m_children.find(parentTreeId);
    return it != m_children.end() ? &it->second : nullptr;
}

int CLibraryObjectTreeSource::ChildCount(int parentTreeId) {
    const std::vector<int>* children = Children(parentTreeId);
    return children != nullptr ? static_cast<int>(children->size()) : 0;
}

// `cursor` is a position in the parent's child list; each child's table position is handed to the
// table reader. For children {4, 9} and cursor 0, the reader starts at 4, and its answer counts
// only if it leaves its cursor at 5; otherwise 9 is tried next.
bool CLibraryObjectTreeSource::Next(int& cursor, int parentTreeId, const CSODefObjectFilter& filter,
                                    STreeControlItem& out) {
    const std::vector<int>* children = Children(parentTreeId);
    if (children == nullptr) {
        return false;
    }
    for (auto pos = static_cast<std::size_t>(std::max(cursor, 0)); pos < children->size(); ++pos) {
        // The table's reader starts at that position and, for an entry the filter refuses, would go
        // on to a later one: only an answer for exactly this entry counts.
        int tableCursor = (*children)[pos];
        if (NextMatchingTreeItem(tableCursor, parentTreeId, filter, out) &&
            tableCursor == (*children)[pos] + 1) {
            cursor = static_cast<int>(pos + 1);
            return true;
        }
    }
    // The cursor is left at the end, so a further call with it skips the loop and answers false.
    cursor = static_cast<int>(children->size());
    return false;
}

bool CLibraryObjectTreeSource::GetPaths(unsigned objectId, std::vector<std::vector<std::string>>& paths) {
    return GetObjectTreePath(CSODefDBReader::Instance(), CVehHandle(objectId), paths);
}

void CLibraryObjectTreeSource::ReadAhead(unsigned objectId) {
    // The pick asks the cache for it again; a definition that does not load is told then.
    const std::shared_ptr<CSODefDataBase> data = GetDataByHandle(CVehHandle(objectId));
    // Only airplane definitions have their service vehicles read ahead; other definitions, and a
    // null pointer, fail the cast and read nothing more.
    if (const auto* airplane = dynamic_cast<const CSODefDataAirplane*>(data.get())) {
        ReadServiceVehiclesAhead(*airplane);
    }
}

// --- Tree control --------------------------------------------------------------------------------

CSelectObjectTreeCtrl::CSelectObjectTreeCtrl(QWidget* parent, std::shared_ptr<IObjectTreeSource> source)
    : CWaitingTreeCtrl(parent),
      m_source(source ? std::move(source) : std::make_shared<CLibraryObjectTreeSource>()) {
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    SetAnimationPeriod(kAnimationPeriodMs);
    // Both delay timers are single-shot and restarted on each change, so only a selection that
    // stays for the whole interval fires them. The build timer, at interval 0, fires at the next
    // turn of the event loop.
    m_selectionTimer.setSingleShot(true);
    m_selectionTimer.setInterval(kSelectionDelayMs);
    connect(&m_selectionTimer, &QTimer::timeout, this, &CSelectObjectTreeCtrl::ReportSelection);
    m_readAheadTimer.setSingleShot(true);
    m_readAheadTimer.setInterval(kReadAheadDelayMs);
    connect(&m_readAheadTimer, &QTimer::timeout, this, &CSelectObjectTreeCtrl::ReadSelectionAhead);
    m_buildTimer.setSingleShot(true);
    m_buildTimer.setInterval(0);
    connect(&m_buildTimer, &QTimer::timeout, this, &CSelectObjectTreeCtrl::BuildInBackground);
}

CSelectObjectTreeCtrl::~CSelectObjectTreeCtrl() = default;

// The display filter is applied while levels are read, so the table is not rebuilt.
void CSelectObjectTreeCtrl::SetDisplayFilter(const CSODefObjectFilter& filter) {
    m_displayFilter = filter;
    Refill(false);
}

// Folder texts may come from the text source and are copied into the records, so both the records
// and the table are rebuilt.
void CSelectObjectTreeCtrl::SetTextSource(CSelectObjectTreeCtrlDataCallback* source) {
    m_textSource = source;
    Refill(true);
}

// An item with no integer under kRecordRole, such as the placeholder, or with an index outside
// m_records gives null.
const SSelectTreeItem* CSelectObjectTreeCtrl::RecordOf(const QTreeWidgetItem* item) const {
    if (item == nullptr) {
        return nullptr;
    }
    bool isRecord = false;
    const int index = item->data(0, kRecordRole).toInt(&isRecord);
    if (!isRecord || index < 0 || static_cast<std::size_t>(index) >= m_records.size()) {
        return nullptr;
    }
    return &m_records[static_cast<std::size_t>(index)];
}

// An entry that is not a folder and has a handle is always kept as an object. Folders are dropped
// when m_folderKinds is non-empty and lacks their kind, when they have no text, or when their text
// equals one fixed excluded name.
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
            // The key's magnitude is divided by 1000 for the shown length, so a key of -2500 shows
            // 2.5 in brackets before the name.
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
    // The text source is asked only when the entry carries no text of its own.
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

bool CSelectObjectTreeCtrl::WaitsForRankedEntries(const QTreeWidgetItem* item) const {
    const SSelectTreeItem* record = RecordOf(item);
    return record != nullptr && record->kind == SObjTreeItem::kRankedFolder;
}

// Resets the cursor, the walk and the gathered entries for the new level. A level that depends on
// the running build starts its progress from the rows the build has already read.
void CSelectObjectTreeCtrl::BeginReading(QTreeWidgetItem* item) {
    m_level.clear();
    m_levelCursor = -1;
    m_levelWalk = LevelWalk();
    const SSelectTreeItem* record = RecordOf(item);
    m_levelParent = record == nullptr ? -1 : record->treeId;
    if (m_building && (item == invisibleRootItem() || WaitsForRankedEntries(item))) {
        // A refill while the table is built goes on from the rows read so far.
        SetProgressTotal(m_buildTotal);
        AddProgress(m_buildRead);
    } else {
        SetProgressTotal(m_source->ChildCount(m_levelParent));
    }
}

// The stop test runs between library rows. With `groupsEnough`, it also stops once the groups are
// in, so the top level can show before the ranked entries exist.
bool CSelectObjectTreeCtrl::StepBuild(const QDeadlineTimer& slice, bool groupsEnough) {
    int read = 0;
    int total = 0;
    const bool built = m_source->BuildStep(
        [&] { return slice.hasExpired() || (groupsEnough && m_source->GroupsBuilt()); }, read, total);
    m_buildRead = read;
    m_buildTotal = total;
    if (built) {
        // m_building is cleared only when the whole table is built, not when only the groups are
        // in.
        m_building = false;
    }
    return built || (groupsEnough && m_source->GroupsBuilt());
}

void CSelectObjectTreeCtrl::BuildInBackground() {
    // A level filling meanwhile takes the turn (the top level and the ranked folders build the table
    // themselves): one slice of work per turn of the event loop, so a quit is never kept waiting for
    // two. The build goes on when the level is in.
    if (!m_building || IsFilling()) {
        return;
    }
    StepBuild(QDeadlineTimer(kSliceMs), false);
    if (m_building) {
        // Re-arming the zero-interval timer gives one slice per event-loop turn until the build
        // ends.
        m_buildTimer.start();
    }
}

// Answers false when its slice runs out, to be called again. The build's progress is synced by
// adding the difference to the current count. Once the needed part is in, the total becomes the
// rows read plus the level's entries: 300 rows and 12 children give 312.
bool CSelectObjectTreeCtrl::ReadChildren(QTreeWidgetItem* item, const QDeadlineTimer& slice) {
    const bool isRoot = item == invisibleRootItem();
    if (m_building && (isRoot || WaitsForRankedEntries(item))) {
        const bool ready = StepBuild(slice, isRoot);
        SetProgressTotal(m_buildTotal);
        AddProgress(m_buildRead - ProgressCount());
        if (!ready) {
            return false;
        }
        SetProgressTotal(m_buildRead + m_source->ChildCount(m_levelParent));
    }
    STreeControlItem entry;
    while (!slice.hasExpired()) {
        if (m_levelWalk.Step(static_cast<std::size_t>(m_source->ChildCount(m_levelParent))) &&
            !m_source->Next(m_levelCursor, m_levelParent, m_displayFilter, entry)) {
            return true;
        }
        SSelectTreeItem record;
        if (MakeRecord(entry, record)) {
            m_level.push_back(std::move(record));
        }
        // Each entry read advances the progress by one, whether it was kept or dropped.
        AddProgress(1);
    }
    return false;
}

// The stable sort keeps the reading order among entries that compare equal. Indexes are assigned
// after sorting so that each item's data points at its own record. Folders show an expand
// indicator before their children are read.
bool CSelectObjectTreeCtrl::PopulateItem(QTreeWidgetItem* item) {
    std::stable_sort(m_level.begin(), m_level.end(), [](const SSelectTreeItem& a, const SSelectTreeItem& b) {
        return CompareTreeItems(a, b) < 0;
    });
    QList<QTreeWidgetItem*> children;
    children.reserve(static_cast<qsizetype>(m_level.size()));
    for (SSelectTreeItem& record : m_level) {
        record.index = static_cast<int>(m_records.size());
        auto* child = new QTreeWidgetItem(QStringList(DisplayText(record)));
        child->setData(0, kRecordRole, record.index);
        if (record.objectId == 0) {
            child->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        }
        children.push_back(child);
        m_records.push_back(std::move(record));
    }
    m_level.clear();
    item->addChildren(children);
    return true;
}

// The build timer is restarted after any fill, because BuildInBackground returns at once while a
// level fills.
void CSelectObjectTreeCtrl::OnFillEnded(QTreeWidgetItem* item) {
    if (m_building) {
        m_buildTimer.start();
    }
    if (item != invisibleRootItem()) {
        return;
    }
    // The remembered object is cleared before SelectObject, so it is used once. Only when none was
    // remembered does the first top-level item open.
    if (const unsigned remembered = std::exchange(m_rememberedObject, 0); remembered != 0) {
        SelectObject(remembered);
    } else if (topLevelItemCount() > 0) {
        topLevelItem(0)->setExpanded(true);
    }
}

void CSelectObjectTreeCtrl::OnAnimationStart(QTreeWidgetItem* placeholder) {
    m_placeholder = placeholder;
    OnAnimationStep(false, ProgressTotal(), ProgressCount());
}

// The icon is redrawn at every step from the current total and count.
void CSelectObjectTreeCtrl::OnAnimationStep(bool, int total, int count) {
    if (m_placeholder != nullptr) {
        m_placeholder->setIcon(0, ProgressIcon(palette(), total, count));
    }
}

void CSelectObjectTreeCtrl::OnAnimationStop() {
    m_placeholder = nullptr;
}

// Keeps the current selection when it is a library object, else any object remembered earlier. A
// build starts when a rebuild is asked for, or when there are no records and no build is under
// way.
bool CSelectObjectTreeCtrl::Refill(bool rebuildTable) {
    const int selected = GetSelectedObjectId();
    // A selection asked for while the top level loads is still to be made.
    unsigned remembered = m_rememberedObject;
    if (selected > 0 && static_cast<unsigned>(selected) < kFirstNonLibraryTreeId) {
        remembered = static_cast<unsigned>(selected);
    }
    m_selectionTimer.stop();
    CancelFills();
    clear();
    if (rebuildTable) {
        m_records.clear();
    }
    // A build under way serves a refill without a rebuild (a new display filter, another mode): the
    // rows it has read stay.
    if (rebuildTable || (m_records.empty() && !m_building)) {
        m_source->StartBuild(m_buildFilter);
        m_building = true;
        m_buildRead = 0;
        m_buildTotal = 1;
    }
    m_rememberedObject = remembered;
    RefillRoot();
    return true;
}

const SSelectTreeItem* CSelectObjectTreeCtrl::SelectedRecord() const {
    return RecordOf(currentItem());
}

int CSelectObjectTreeCtrl::GetSelectedObjectId() const {
    const SSelectTreeItem* record = SelectedRecord();
    return record == nullptr ? 0 : record->objectId;
}

// Tries each path the source gives; each part of a path fills its level at once with FillNow and
// is matched case-insensitively against the records' texts. The first path that matches in full is
// selected; a path with an unmatched part falls through to the next.
bool CSelectObjectTreeCtrl::SelectObject(unsigned objectId) {
    if (IsLoading(invisibleRootItem())) {
        m_rememberedObject = objectId;
        return false;
    }
    std::vector<std::vector<std::string>> paths;
    if (!m_source->GetPaths(objectId, paths) || paths.empty()) {
        return false;
    }
    for (const std::vector<std::string>& path : paths) {
        QTreeWidgetItem* current = invisibleRootItem();
        for (const std::string& text : path) {
            FillNow(current);
            const QString wanted = QString::fromStdString(text);
            QTreeWidgetItem* match = nullptr;
            for (int row = 0; row < current->childCount() && match == nullptr; ++row) {
                const SSelectTreeItem* record = RecordOf(current->child(row));
                if (record != nullptr &&
                    QString::fromStdString(record->text).compare(wanted, Qt::CaseInsensitive) == 0) {
                    match = current->child(row);
                }
            }
            current = match;
            if (current == nullptr) {
                break;
            }
        }
        // A path that was empty leaves `current` at the root and is skipped like an unmatched one.
        if (current == nullptr || current == invisibleRootItem()) {
            continue;
        }
        setCurrentItem(current, 0, QItemSelectionModel::ClearAndSelect);
        scrollToItem(current);
        return true;
    }
    return false;
}

// Both timers restart only when a sink is set, so with no sink nothing is read ahead or reported.
void CSelectObjectTreeCtrl::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    CWaitingTreeCtrl::currentChanged(current, previous);
    m_selectionTimer.stop();
    if (m_sink != nullptr) {
        m_selectionTimer.start();
        m_readAheadTimer.start();
    }
}

// Runs 50 ms after a change and reads ahead only while the 200 ms report is still pending, and
// only for objects: a change at 0 reads at 50 and reports at 200.
void CSelectObjectTreeCtrl::ReadSelectionAhead() {
    const SSelectTreeItem* record = SelectedRecord();
    if (record != nullptr && record->objectId > 0 && m_selectionTimer.isActive()) {
        m_source->ReadAhead(static_cast<unsigned>(record->objectId));
    }
}

// The settled selection is reported as kind 0, with objectId 0 for a folder.
void CSelectObjectTreeCtrl::ReportSelection() {
    const SSelectTreeItem* record = SelectedRecord();
    if (record == nullptr || m_sink == nullptr) {
        return;
    }
    m_sink->OnObjectEvent({0, record->objectId, record->text});
}

// Stopping the timer first keeps a pending settled report from reaching the sink. A double click
// reports kind 1 only for objects.
void CSelectObjectTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    m_selectionTimer.stop();
    CWaitingTreeCtrl::mouseDoubleClickEvent(event);
    const SSelectTreeItem* record = SelectedRecord();
    if (m_sink != nullptr && record != nullptr && record->objectId != 0) {
        const SObjTreeEvent report{1, record->objectId, record->text};
        m_sink->OnObjectEvent(report);
    }
}

// The sink hears of the mouse move before the base control handles it.
void CSelectObjectTreeCtrl::mouseMoveEvent(QMouseEvent* event) {
    if (m_sink != nullptr) {
        m_sink->OnTreeMouseOver();
    }
    CWaitingTreeCtrl::mouseMoveEvent(event);
}
