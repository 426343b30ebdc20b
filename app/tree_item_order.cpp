/*
 * Orders object-tree entries: CompareNatural compares lowered texts position by position, reading
 * digit runs as numbers, and CompareTreeItems falls back on it when both keys are absent or equal.
 * ApplyKeyPrefix turns an "@NN" text prefix into a sort key.
 */
#include "app/tree_item_order.h"

#include "platform/paths/ascii_text.h"
#include "vehicles/library/sqlite_table.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

int CompareNatural(const std::string& first, const std::string& second) {
    const std::string a = paths::AsciiLowered(first);
    const std::string b = paths::AsciiLowered(second);
    if (a.empty()) {
        return b.empty() ? 0 : -1;
    }
    std::size_t i = 0;
    for (; i < a.size(); ++i) {
        if (i >= b.size()) {
            return 1;
        }
        // When both sides hold a digit, the numbers read from here decide. On a tie, only one
        // character is consumed, so the rest of each run is compared again as a shorter number.
        if (IsDigit(a[i]) && IsDigit(b[i])) {
            const int na = qm_sqlite::ParseLeadingInt(a.c_str() + i);
            const int nb = qm_sqlite::ParseLeadingInt(b.c_str() + i);
            if (na != nb) {
                return na < nb ? -1 : 1;
            }
            continue;
        }
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    // Here a has run out; if b is longer, a is its prefix and sorts first, so "item" comes before
    // "items".
    return i == b.size() ? 0 : -1;
}

int CompareTreeItems(const SSelectTreeItem& first, const SSelectTreeItem& second) {
    const bool firstKeyed = first.sortKey != SSelectTreeItem::kNoSortKey;
    const bool secondKeyed = second.sortKey != SSelectTreeItem::kNoSortKey;
    if (!firstKeyed && !secondKeyed) {
        return CompareNatural(first.text, second.text);
    }
    if (!firstKeyed) {
        return -1;
    }
    if (!secondKeyed) {
        return 1;
    }
    if (first.sortKey != second.sortKey) {
        return first.sortKey < second.sortKey ? -1 : 1;
    }
    return CompareNatural(first.text, second.text);
}

void ApplyKeyPrefix(std::string& text, int& sortKey) {
    if (text.empty() || text[0] != '@') {
        return;
    }
    sortKey = qm_sqlite::ParseLeadingInt(text.c_str() + 1);
    // Drops the at sign and the two key characters.
    text = text.size() > 3 ? text.substr(3) : std::string();
}
