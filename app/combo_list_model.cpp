#include "app/combo_list_model.h"

#include <algorithm>
#include <iterator>

namespace {

// Whether `key` (with its prefix) sorts before the entry's key: the prefixes decide unless equal.
template <typename Entry>
bool KeyBefore(const QString& key, std::uint64_t keyPrefix, std::uint64_t entryPrefix, const Entry& entry) {
    if (keyPrefix != entryPrefix) {
        return keyPrefix < entryPrefix;
    }
    return key < entry.sortKey;
}

}  // namespace

std::uint64_t CComboListModel::SortPrefix(const QString& key) {
    // Four UTF-16 units, the first in the highest bits; a shorter key is padded with zeros, so the
    // numbers order as the texts do wherever they differ.
    std::uint64_t prefix = 0;
    for (qsizetype i = 0; i < 4; ++i) {
        prefix = (prefix << 16) | (i < key.size() ? key.at(i).unicode() : 0u);
    }
    return prefix;
}

void CComboListModel::SetText(SBlock& block, std::size_t offset, const QString& text) {
    SEntry& entry = *block.entries[offset];
    entry.text = text;
    entry.sortKey = text.toCaseFolded();
    block.prefixes[offset] = SortPrefix(entry.sortKey);
}

int CComboListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

std::size_t CComboListModel::BlockOf(int row) const {
    // The last block that starts at or before the row.
    const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), row);
    return static_cast<std::size_t>(std::distance(m_starts.begin(), after) - 1);
}

const CComboListModel::SEntry& CComboListModel::At(int row) const {
    const std::size_t block = BlockOf(row);
    return *m_blocks[block].entries[OffsetOf(row, block)];
}

QVariant CComboListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows || index.column() != 0) {
        return {};
    }
    const SEntry& entry = At(index.row());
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
    if (!index.isValid() || index.row() >= m_rows || index.column() != 0) {
        return false;
    }
    const std::size_t block = BlockOf(index.row());
    const std::size_t offset = OffsetOf(index.row(), block);
    SEntry& entry = *m_blocks[block].entries[offset];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            SetText(m_blocks[block], offset, value.toString());
            break;
        case Qt::UserRole:
            entry.userData = value;
            break;
        default:
            entry.otherRoles.insert(role, value);
            break;
    }
    emit dataChanged(index, index, {role});
    return true;
}

Qt::ItemFlags CComboListModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                           : Qt::NoItemFlags;
}

bool CComboListModel::insertRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || row > m_rows || count <= 0) {
        return false;
    }
    beginInsertRows(parent, row, row + count - 1);
    InsertBlank(row, count);
    endInsertRows();
    return true;
}

void CComboListModel::InsertEntry(int row, const QString& text, const QVariant& userData) {
    row = std::clamp(row, 0, m_rows);
    beginInsertRows(QModelIndex(), row, row);
    InsertBlank(row, 1);
    const std::size_t block = BlockOf(row);
    const std::size_t offset = OffsetOf(row, block);
    SetText(m_blocks[block], offset, text);
    m_blocks[block].entries[offset]->userData = userData;
    endInsertRows();
}

void CComboListModel::InsertBlank(int row, int count) {
    if (m_blocks.empty()) {
        m_blocks.emplace_back();
        m_starts.push_back(0);
    }
    // A row at the end goes into the last block; any other into the block that holds it now.
    const std::size_t index = row == m_rows ? m_blocks.size() - 1 : BlockOf(row);
    SBlock& block = m_blocks[index];
    const auto offset = static_cast<std::ptrdiff_t>(OffsetOf(row, index));
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        block.entries.insert(block.entries.begin() + offset + i, std::make_unique<SEntry>());
    }
    block.prefixes.insert(block.prefixes.begin() + offset, static_cast<std::size_t>(count), 0);
    m_rows += count;
    if (block.entries.size() > 2 * kBlockSize) {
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
    } else {
        for (std::size_t later = index + 1; later < m_starts.size(); ++later) {
            m_starts[later] += count;
        }
    }
}

bool CComboListModel::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || count <= 0 || row + count > m_rows) {
        return false;
    }
    beginRemoveRows(parent, row, row + count - 1);
    if (count == m_rows) {
        m_blocks.clear();
    } else {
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
            RebuildStarts();
        }
    }
    m_rows -= count;
    RebuildStarts();
    endRemoveRows();
    return true;
}

void CComboListModel::RebuildStarts() {
    m_starts.clear();
    int start = 0;
    for (const SBlock& block : m_blocks) {
        m_starts.push_back(start);
        start += static_cast<int>(block.entries.size());
    }
}

int CComboListModel::UpperBound(const QString& text) const {
    // Folded once here, so each comparison is a plain one.
    const QString key = text.toCaseFolded();
    const std::uint64_t keyPrefix = SortPrefix(key);
    // The first block whose first text sorts after `text`; the place is in the block before it.
    const auto next = std::partition_point(m_blocks.begin(), m_blocks.end(), [&](const SBlock& block) {
        return !KeyBefore(key, keyPrefix, block.prefixes.front(), *block.entries.front());
    });
    if (next == m_blocks.begin()) {
        return 0;
    }
    const SBlock& block = *std::prev(next);
    std::size_t low = 0;
    std::size_t high = block.entries.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (KeyBefore(key, keyPrefix, block.prefixes[middle], *block.entries[middle])) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    const auto index = static_cast<std::size_t>(std::distance(m_blocks.begin(), std::prev(next)));
    return m_starts[index] + static_cast<int>(low);
}
