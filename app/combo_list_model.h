// The list behind a tooltip combo box: entries kept in short blocks, so that inserting in the
// middle of a long list (a sorted list filled in random order) moves only one block's entries, and
// finding a row is a binary search over the blocks' first rows. Each entry has a text (display and
// edit role), item data (user role) and any other roles a caller sets.
//
// For sorted inserts every entry also keeps its case-folded text and, beside it in its block, the
// first four characters of that text packed into one number: most comparisons of a search are
// decided by those numbers, which lie together in memory, without reading the texts.
#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <vector>

class CComboListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit CComboListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

    // Inserts one entry with its text and item data in one step (the views hear of one new row).
    void InsertEntry(int row, const QString& text, const QVariant& userData);
    // The first row whose text sorts after `text`, case-insensitively (rowCount() when none does).
    // The rows must be in that order already.
    int UpperBound(const QString& text) const;

private:
    struct SEntry {
        QString text;
        QString sortKey;  // the case-folded text
        QVariant userData;
        QHash<int, QVariant> otherRoles;
    };
    struct SBlock {
        std::vector<std::unique_ptr<SEntry>> entries;  // pointers: an insert moves only pointers
        std::vector<std::uint64_t> prefixes;           // SortPrefix of each entry's sortKey
    };
    // Blocks hold at most 2 * kBlockSize entries; a fuller block is cut into blocks of kBlockSize.
    static constexpr std::size_t kBlockSize = 64;

    static std::uint64_t SortPrefix(const QString& key);
    static void SetText(SBlock& block, std::size_t offset, const QString& text);
    void InsertBlank(int row, int count);
    std::size_t BlockOf(int row) const;
    std::size_t OffsetOf(int row, std::size_t block) const {
        return static_cast<std::size_t>(row - m_starts[block]);
    }
    const SEntry& At(int row) const;
    void RebuildStarts();

    std::vector<SBlock> m_blocks;
    std::vector<int> m_starts;  // first row of each block
    int m_rows = 0;
};
