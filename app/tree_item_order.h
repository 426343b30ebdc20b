// The records of the object tree's entries and the order of the entries within one level: entries
// without a sort key first in natural text order, then the keyed ones by ascending key.
#pragma once

#include <string>

struct SSelectTreeItem {
    enum EKind { kFolder = 1, kHelicopterGroup = 2, kObject = 3, kRankingFolder = 4 };
    static constexpr int kNoSortKey = 0x7FFFFFFF;

    int kind = kFolder;
    int treeId = 0;    // the entry's id in the library's object-tree table
    int objectId = 0;  // 0 for folders
    int sortKey = kNoSortKey;
    int index = 0;  // own index in the record table
    std::string text;
};

// -1, 0 or 1, ignoring letter case; runs of digits compare as numbers, so "Item 9" < "Item 10".
// Digit runs too long for an int saturate instead of overflowing.
int CompareNatural(const std::string& a, const std::string& b);
int CompareTreeItems(const SSelectTreeItem& first, const SSelectTreeItem& second);

// A folder text of the form "@NNrest" carries its sort key in the two digits: the key is the number
// read from the second character on and the shown text is "rest". Texts without the at sign keep
// their text and get no key. A text shorter than four characters shows empty.
void ApplyKeyPrefix(std::string& text, int& sortKey);
