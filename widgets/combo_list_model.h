// The list behind a tooltip combo box: entries kept in short blocks, so that inserting in the
// middle of a long list (a sorted list filled in random order) moves only one block's entries, and
// finding a row is a binary search over the blocks' first rows. Each entry has a text (display and
// edit role), item data (user role) and any other roles a caller sets.
//
// For sorted inserts every entry has a sort key, its case-folded text, and beside it in its block
// the first four characters of that key packed into one number: most comparisons of a search are
// decided by those numbers, which lie together in memory, without reading the texts. A plain ASCII
// text (nearly every search result) keeps no folded copy: its key is the text lowered on the fly.
//
// Filling: every row a model announces costs its views work (the combo box, its list, and the
// completer of an editable box, which filters the whole list again on each announcement). Between
// BeginFill and EndFill new entries wait aside, already in their final order, and EndFill hands them
// to the list with one announcement per run of new rows (one in all when the list was empty).
#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <vector>

// Entries in blocks, without any model notification.
class CComboEntryList {
public:
    struct SEntry {
        QString text;
        QString foldedText;  // the case-folded text; null when the text is plain ASCII
        QVariant userData;
        QHash<int, QVariant> otherRoles;
    };

    // A sort key: UTF-16 units, lowered on the fly (A-Z only) when `lowerAscii` is set.
    struct SKey {
        const char16_t* units = nullptr;
        qsizetype size = 0;
        bool lowerAscii = false;
    };

    // Sets the entry's text and its folded copy when the text needs one.
    static void SetEntryText(SEntry& entry, const QString& text);
    static SKey KeyOf(const SEntry& entry);
    // Compares two keys as their folded texts compare (negative, 0, positive).
    static int CompareKeys(const SKey& a, const SKey& b);
    // The first four units of a key packed into one number that orders as the keys do.
    static std::uint64_t SortPrefix(const SKey& key);

    int Size() const { return m_rows; }
    bool Empty() const { return m_rows == 0; }
    const SEntry& At(int row) const;
    SEntry& At(int row);
    // Where a row lies: its block, its place in the block, and its row number.
    struct SPlace {
        std::size_t block = 0;
        std::size_t offset = 0;
        int row = 0;
    };
    // The first row whose key sorts after `key` (with its prefix); Size() when none does. The rows
    // must be in that order already.
    SPlace UpperPlace(const SKey& key, std::uint64_t prefix) const;
    int UpperBound(const SKey& key, std::uint64_t prefix) const { return UpperPlace(key, prefix).row; }
    // Inserts before the place UpperPlace gave, with no change to the list in between.
    void InsertAt(const SPlace& place, std::unique_ptr<SEntry> entry);
    void Insert(int row, std::unique_ptr<SEntry> entry);
    void SetText(int row, const QString& text);
    void Remove(int row, int count);
    // Takes every entry out, in order; the list is empty after.
    std::vector<std::unique_ptr<SEntry>> TakeAll();

private:
    struct SBlock {
        std::vector<std::unique_ptr<SEntry>> entries;  // pointers: an insert moves only pointers
        std::vector<std::uint64_t> prefixes;           // SortPrefix of each entry's key
    };
    // Blocks hold at most 2 * kBlockSize entries; a fuller block is cut into blocks of kBlockSize.
    static constexpr std::size_t kBlockSize = 64;

    std::size_t BlockOf(int row) const;
    std::size_t OffsetOf(int row, std::size_t block) const {
        return static_cast<std::size_t>(row - m_starts[block]);
    }
    void InsertInBlock(std::size_t index, std::size_t offset, std::unique_ptr<SEntry> entry);
    void SplitIfFull(std::size_t index);
    void RebuildStarts();

    std::vector<SBlock> m_blocks;
    std::vector<int> m_starts;                   // first row of each block
    std::vector<std::uint64_t> m_firstPrefixes;  // prefix of each block's first entry
    int m_rows = 0;
};

class CComboListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit CComboListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // QComboBox::clear empties the list through it.
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

    // Adds an entry at its sorted place (after equal texts), or at the end when `sorted` is false,
    // and returns its index counted with every entry added so far, also those still waiting in a
    // fill. Outside a fill the views hear of the row at once.
    int AddEntry(const QString& text, const QVariant& userData, bool sorted);

    // Fills nest; the outermost EndFill hands the waiting entries to the list. While a fill is open
    // rowCount() and data() show only the entries that the list held before it (and rows inserted
    // by other means).
    void BeginFill() { ++m_fillDepth; }
    void EndFill();
    bool IsFilling() const { return m_fillDepth > 0; }

private:
    friend struct SComboListModelPeer;  // the tests' view (widgets/testing/peers.h)
    void InsertWaitingEntries();

    CComboEntryList m_entries;
    CComboEntryList m_waiting;    // added during the open fill, in their final order
    bool m_waitingSorted = true;  // how the waiting entries were placed
    int m_fillDepth = 0;
};
