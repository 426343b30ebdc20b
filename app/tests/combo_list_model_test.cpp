/*
 * Checks CComboListModel against a plain std::vector of strings. A seeded run of random inserts
 * and removals goes either through the sorted InsertEntry path or through the generic insertRows
 * and setData path, and after every step the model must hold the same texts in the same order. A
 * further test covers the item roles, the rowsInserted signal and the rows the model refuses.
 */
#include <QColor>
#include <QSignalSpy>
#include <algorithm>
#include <random>
#include <vector>

#include "app/combo_list_model.h"
#include "app/tests/app_test_support.h"

namespace {

using app_test::WidgetTest;
using ComboListModelTest = WidgetTest;

// Reads each row's text in row order with the default role; an empty model gives an empty vector.
std::vector<QString> Texts(const CComboListModel& model) {
    std::vector<QString> texts;
    for (int row = 0; row < model.rowCount(); ++row) {
        texts.push_back(model.data(model.index(row)).toString());
    }
    return texts;
}

// The order UpperBound is checked against ignores case, so "A-1" and "a-1" are equal and a new
// entry goes after all its equals.
bool CaseInsensitiveLess(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

// Seeded random inserts and removals against a plain vector: the blocks must split and empty
// without losing or reordering an entry. `sorted`: inserts at the sorted place, else at any row.
void CompareWithPlainList(bool sorted) {
    // A fixed seed gives the same 3000 steps on every run, so a step number printed by a failing
    // assert can be replayed.
    std::mt19937 random(34);
    // below(n) returns 0 to n-1 and needs n above zero. Inserts draw from size()+1, and removals
    // are only drawn when expected is not empty.
    const auto below = [&random](std::size_t bound) { return static_cast<int>(random() % bound); };
    CComboListModel model;
    std::vector<QString> expected;
    for (int step = 0; step < 3000; ++step) {
        // Texts like "b-17": 3 letters times 50 numbers give 150 values, so equal texts are
        // frequent.
        const QString text = QStringLiteral("%1-%2").arg(QChar('a' + below(3))).arg(below(50));
        if (below(10) < 7 || expected.empty()) {
            int row = below(expected.size() + 1);
            if (sorted) {
                // After any equal texts: inserting "a-3" into {"a-1", "a-3", "b-2"} gives row 2.
                row = static_cast<int>(
                    std::upper_bound(expected.begin(), expected.end(), text, CaseInsensitiveLess) -
                    expected.begin());
                ASSERT_EQ(model.UpperBound(text), row) << step;
                model.InsertEntry(row, text, step);
            } else {
                // The generic path opens an empty row first and sets its text in a second call.
                ASSERT_TRUE(model.insertRows(row, 1));
                ASSERT_TRUE(model.setData(model.index(row), text));
            }
            expected.insert(expected.begin() + row, text);
        } else {
            const int row = below(expected.size());
            ASSERT_TRUE(model.removeRows(row, 1));
            expected.erase(expected.begin() + row);
        }
        // Checking the count at each step catches a lost or doubled entry at the step that caused
        // it.
        ASSERT_EQ(model.rowCount(), static_cast<int>(expected.size())) << step;
    }
    EXPECT_EQ(Texts(model), expected);
}

TEST_F(ComboListModelTest, SortedInsertsKeepTheOrderOfAPlainList) {
    CompareWithPlainList(true);
}

TEST_F(ComboListModelTest, InsertsAnywhereKeepTheOrderOfAPlainList) {
    CompareWithPlainList(false);
}

TEST_F(ComboListModelTest, RolesAndRefusedRows) {
    CComboListModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.InsertEntry(0, "Boeing", 7);
    model.InsertEntry(99, "Airbus", 8);  // beyond the end: appended
    EXPECT_EQ(inserted.count(), 2);
    EXPECT_EQ(model.data(model.index(1), Qt::EditRole).toString(), "Airbus");
    EXPECT_EQ(model.data(model.index(1), Qt::UserRole).toInt(), 8);
    EXPECT_TRUE(model.setData(model.index(0), QColor(Qt::red), Qt::ForegroundRole));
    EXPECT_EQ(model.data(model.index(0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    // With two rows, row 5 is past the end, and removing two rows from row 1 would run past it.
    EXPECT_FALSE(model.insertRows(5, 1));
    EXPECT_FALSE(model.removeRows(1, 2));
    // Row 2 is one past the last row, so setData fails and data gives an invalid QVariant.
    EXPECT_FALSE(model.setData(model.index(2), "x"));
    EXPECT_FALSE(model.data(model.index(2)).isValid());
    EXPECT_TRUE(model.removeRows(0, 2));
    EXPECT_EQ(model.rowCount(), 0);
    // On an empty model, every text's upper bound is row 0.
    EXPECT_EQ(model.UpperBound("x"), 0);
}

}  // namespace
