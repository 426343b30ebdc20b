#include "widgets/combo_list_model.h"

#include <algorithm>
#include <iterator>

namespace {

using SEntry = CComboEntryList::SEntry;
using SKey = CComboEntryList::SKey;

char16_t Lowered(char16_t unit, bool lowerAscii) {
    return lowerAscii && unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit;
}

bool IsPlainAscii(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// The first of n sorted prefixes above `prefix` (n when none is), and the first not below it. The
// halving picks its side with a conditional move rather than a jump the processor cannot foresee.
std::size_t FirstAbove(const std::uint64_t* prefixes, std::size_t n, std::uint64_t prefix) {
    if (n == 0) {
        return 0;
    }
    const std::uint64_t* base = prefixes;
    while (n > 1) {
        const std::size_t half = n / 2;
        base = base[half] <= prefix ? base + half : base;
        n -= half;
    }
    return static_cast<std::size_t>(base - prefixes) + (*base <= prefix ? 1 : 0);
}

std::size_t FirstNotBelow(const std::uint64_t* prefixes, std::size_t n, std::uint64_t prefix) {
    if (n == 0) {
        return 0;
    }
    const std::uint64_t* base = prefixes;
    while (n > 1) {
        const std::size_t half = n / 2;
        base = base[half] < prefix ? base + half : base;
        n -= half;
    }
    return static_cast<std::size_t>(base - prefixes) + (*base < prefix ? 1 : 0);
}

// The first of n sorted keys (their prefixes side by side, each key through keyAt) that sorts
// after `key`: the prefixes decide, and only keys with the same prefix as `key` are read.
template <typename KeyAt>
std::size_t FirstAfter(const std::uint64_t* prefixes, std::size_t n, const SKey& key, std::uint64_t prefix,
                       KeyAt keyAt) {
    std::size_t low = FirstNotBelow(prefixes, n, prefix);
    std::size_t high = FirstAbove(prefixes, n, prefix);
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (CComboEntryList::CompareKeys(key, keyAt(middle)) < 0) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

}  // namespace

// --- CComboEntryList ------------------------------------------------------------------------------

void CComboEntryList::SetEntryText(SEntry& entry, const QString& text) {
    entry.text = text;
    // Folding plain ASCII is lowering A-Z, done while comparing: no copy, and no trip through the
    // general folding tables (a large share of a sorted insert otherwise).
    entry.foldedText = IsPlainAscii(text) ? QString() : text.toCaseFolded();
}

SKey CComboEntryList::KeyOf(const SEntry& entry) {
    const QString& key = entry.foldedText.isNull() ? entry.text : entry.foldedText;
    return {reinterpret_cast<const char16_t*>(key.constData()), key.size(), entry.foldedText.isNull()};
}

int CComboEntryList::CompareKeys(const SKey& a, const SKey& b) {
    const qsizetype common = std::min(a.size, b.size);
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t ua = Lowered(a.units[i], a.lowerAscii);
        const char16_t ub = Lowered(b.units[i], b.lowerAscii);
        if (ua != ub) {
            return ua < ub ? -1 : 1;
        }
    }
    return a.size < b.size ? -1 : (a.size > b.size ? 1 : 0);
}

std::uint64_t CComboEntryList::SortPrefix(const SKey& key) {
    // Four UTF-16 units, the first in the highest bits; a shorter key is padded with zeros, so the
    // numbers order as the keys do wherever they differ.
    std::uint64_t prefix = 0;
    for (qsizetype i = 0; i < 4; ++i) {
        prefix = (prefix << 16) | (i < key.size ? Lowered(key.units[i], key.lowerAscii) : 0u);
    }
    return prefix;
}

std::size_t CComboEntryList::BlockOf(int row) const {
    // The last block that starts at or before the row.
    const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), row);
    return static_cast<std::size_t>(std::distance(m_starts.begin(), after) - 1);
}

const SEntry& CComboEntryList::At(int row) const {
    const std::size_t block = BlockOf(row);
    return *m_blocks[block].entries[OffsetOf(row, block)];
}

SEntry& CComboEntryList::At(int row) {
    const std::size_t block = BlockOf(row);
    return *m_blocks[block].entries[OffsetOf(row, block)];
}

void CComboEntryList::SetText(int row, const QString& text) {
    const std::size_t block = BlockOf(row);
    const std::size_t offset = OffsetOf(row, block);
    SEntry& entry = *m_blocks[block].entries[offset];
    SetEntryText(entry, text);
    m_blocks[block].prefixes[offset] = SortPrefix(KeyOf(entry));
    if (offset == 0) {
        m_firstPrefixes[block] = m_blocks[block].prefixes[0];
    }
}

void CComboEntryList::Insert(int row, std::unique_ptr<SEntry> entry) {
    if (m_blocks.empty()) {
        InsertInBlock(0, 0, std::move(entry));
        return;
    }
    // A row at the end goes into the last block; any other into the block that holds it now.
    const std::size_t index = row == m_rows ? m_blocks.size() - 1 : BlockOf(row);
    InsertInBlock(index, OffsetOf(row, index), std::move(entry));
}

void CComboEntryList::InsertAt(const SPlace& place, std::unique_ptr<SEntry> entry) {
    InsertInBlock(place.block, place.offset, std::move(entry));
}

void CComboEntryList::InsertInBlock(std::size_t index, std::size_t offset, std::unique_ptr<SEntry> entry) {
    if (m_blocks.empty()) {
        m_blocks.emplace_back();
        m_starts.push_back(0);
        m_firstPrefixes.push_back(0);
    }
    SBlock& block = m_blocks[index];
    const std::uint64_t prefix = SortPrefix(KeyOf(*entry));
    const auto at = static_cast<std::ptrdiff_t>(offset);
    block.entries.insert(block.entries.begin() + at, std::move(entry));
    block.prefixes.insert(block.prefixes.begin() + at, prefix);
    if (offset == 0) {
        m_firstPrefixes[index] = prefix;
    }
    ++m_rows;
    for (std::size_t later = index + 1; later < m_starts.size(); ++later) {
        ++m_starts[later];
    }
    SplitIfFull(index);
}

void CComboEntryList::SplitIfFull(std::size_t index) {
    SBlock& block = m_blocks[index];
    if (block.entries.size() <= 2 * kBlockSize) {
        return;
    }
    std::vector<SBlock> pieces;
    for (std::size_t first = 0; first < block.entries.size(); first += kBlockSize) {
        const auto from = static_cast<std::ptrdiff_t>(first);
        const auto to = static_cast<std::ptrdiff_t>(std::min(block.entries.size(), first + kBlockSize));
        SBlock piece;
        piece.entries.assign(std::make_move_iterator(block.entries.begin() + from),
                             std::make_move_iterator(block.entries.begin() + to));
        piece.prefixes.assign(block.prefixes.begin() + from, block.prefixes.begin() + to);
        pieces.push_back(std::move(piece));
    }
    const auto at = m_blocks.erase(m_blocks.begin() + static_cast<std::ptrdiff_t>(index));
    m_blocks.insert(at, std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end()));
    RebuildStarts();
}

void CComboEntryList::Remove(int row, int count) {
    if (count == m_rows) {
        m_blocks.clear();
        m_starts.clear();
        m_firstPrefixes.clear();
        m_rows = 0;
        return;
    }
    // Rare (removing single entries); emptied blocks go.
    for (int removed = 0; removed < count; ++removed) {
        const std::size_t index = BlockOf(row);
        SBlock& block = m_blocks[index];
        const auto offset = static_cast<std::ptrdiff_t>(OffsetOf(row, index));
        block.entries.erase(block.entries.begin() + offset);
        block.prefixes.erase(block.prefixes.begin() + offset);
        if (block.entries.empty()) {
            m_blocks.erase(m_blocks.begin() + static_cast<std::ptrdiff_t>(index));
        }
        --m_rows;
        RebuildStarts();
    }
}

std::vector<std::unique_ptr<SEntry>> CComboEntryList::TakeAll() {
    std::vector<std::unique_ptr<SEntry>> all;
    all.reserve(static_cast<std::size_t>(m_rows));
    for (SBlock& block : m_blocks) {
        std::move(block.entries.begin(), block.entries.end(), std::back_inserter(all));
    }
    m_blocks.clear();
    m_starts.clear();
    m_firstPrefixes.clear();
    m_rows = 0;
    return all;
}

void CComboEntryList::RebuildStarts() {
    m_starts.clear();
    m_firstPrefixes.clear();
    int start = 0;
    for (const SBlock& block : m_blocks) {
        m_starts.push_back(start);
        m_firstPrefixes.push_back(block.prefixes.front());
        start += static_cast<int>(block.entries.size());
    }
}

CComboEntryList::SPlace CComboEntryList::UpperPlace(const SKey& key, std::uint64_t prefix) const {
    if (m_blocks.empty()) {
        return {};
    }
    // The first block whose first key sorts after `key`; the place is in the block before it.
    const std::size_t next =
        FirstAfter(m_firstPrefixes.data(), m_blocks.size(), key, prefix,
                   [this](std::size_t b) { return KeyOf(*m_blocks[b].entries.front()); });
    if (next == 0) {
        return {0, 0, 0};
    }
    const std::size_t index = next - 1;
    const SBlock& block = m_blocks[index];
    const std::size_t offset = FirstAfter(block.prefixes.data(), block.entries.size(), key, prefix,
                                          [&block](std::size_t e) { return KeyOf(*block.entries[e]); });
    return {index, offset, m_starts[index] + static_cast<int>(offset)};
}

// --- CComboListModel ------------------------------------------------------------------------------

int CComboListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_entries.Size();
}

QVariant CComboListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_entries.Size() || index.column() != 0) {
        return {};
    }
    const SEntry& entry = m_entries.At(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return entry.text;
        case Qt::UserRole:
            return entry.userData;
        default:
            return entry.otherRoles.value(role);
    }
}

bool CComboListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= m_entries.Size() || index.column() != 0) {
        return false;
    }
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            m_entries.SetText(index.row(), value.toString());
            break;
        case Qt::UserRole:
            m_entries.At(index.row()).userData = value;
            break;
        default:
            m_entries.At(index.row()).otherRoles.insert(role, value);
            break;
    }
    emit dataChanged(index, index, {role});
    return true;
}

Qt::ItemFlags CComboListModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                           : Qt::NoItemFlags;
}

bool CComboListModel::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || count <= 0 || row + count > m_entries.Size()) {
        return false;
    }
    beginRemoveRows(parent, row, row + count - 1);
    m_entries.Remove(row, count);
    endRemoveRows();
    return true;
}

int CComboListModel::AddEntry(const QString& text, const QVariant& userData, bool sorted) {
    if (IsFilling() && !m_waiting.Empty() && sorted != m_waitingSorted) {
        // Waiting entries are all placed one way; a change of way hands them over first.
        InsertWaitingEntries();
    }
    auto entry = std::make_unique<SEntry>();
    CComboEntryList::SetEntryText(*entry, text);
    entry->userData = userData;
    const SKey key = CComboEntryList::KeyOf(*entry);
    const std::uint64_t prefix = CComboEntryList::SortPrefix(key);
    const CComboEntryList::SPlace place =
        sorted ? m_entries.UpperPlace(key, prefix) : CComboEntryList::SPlace{0, 0, m_entries.Size()};
    const int listed = place.row;
    if (!IsFilling()) {
        beginInsertRows(QModelIndex(), listed, listed);
        if (sorted) {
            m_entries.InsertAt(place, std::move(entry));
        } else {
            m_entries.Insert(listed, std::move(entry));
        }
        endInsertRows();
        return listed;
    }
    m_waitingSorted = sorted;
    if (!sorted) {
        const int waiting = m_waiting.Size();
        m_waiting.Insert(waiting, std::move(entry));
        return listed + waiting;
    }
    const CComboEntryList::SPlace waitingPlace = m_waiting.UpperPlace(key, prefix);
    m_waiting.InsertAt(waitingPlace, std::move(entry));
    return listed + waitingPlace.row;
}

void CComboListModel::EndFill() {
    if (m_fillDepth == 0) {
        return;
    }
    if (--m_fillDepth == 0) {
        InsertWaitingEntries();
    }
}

void CComboListModel::InsertWaitingEntries() {
    if (m_waiting.Empty()) {
        return;
    }
    if (m_entries.Empty()) {
        // The usual fill of an emptied list: the waiting list becomes the list.
        beginInsertRows(QModelIndex(), 0, m_waiting.Size() - 1);
        std::swap(m_entries, m_waiting);
        endInsertRows();
        return;
    }
    // Each waiting entry goes before the listed rows that sort after it (after all of them when
    // appended); entries with the same place form one run and one announcement.
    std::vector<int> places;
    places.reserve(static_cast<std::size_t>(m_waiting.Size()));
    for (int i = 0; i < m_waiting.Size(); ++i) {
        const SKey key = CComboEntryList::KeyOf(m_waiting.At(i));
        places.push_back(m_waitingSorted ? m_entries.UpperBound(key, CComboEntryList::SortPrefix(key))
                                         : m_entries.Size());
    }
    std::vector<std::unique_ptr<SEntry>> waiting = m_waiting.TakeAll();
    int inserted = 0;
    for (std::size_t first = 0; first < waiting.size();) {
        std::size_t last = first + 1;
        while (last < waiting.size() && places[last] == places[first]) {
            ++last;
        }
        const int row = places[first] + inserted;
        const int count = static_cast<int>(last - first);
        beginInsertRows(QModelIndex(), row, row + count - 1);
        for (std::size_t i = first; i < last; ++i) {
            m_entries.Insert(row + static_cast<int>(i - first), std::move(waiting[i]));
        }
        endInsertRows();
        inserted += count;
        first = last;
    }
}
