#include <QColor>
#include <QSignalSpy>
#include <algorithm>
#include <random>
#include <vector>

#include "widgets/combo_list_model.h"
#include "widgets/testing/peers.h"
#include "widgets/testing/widget_test_support.h"

namespace {

using widget_test::WidgetTest;
using ComboListModelTest = WidgetTest;

std::vector<QString> Texts(const CComboListModel& model) {
    std::vector<QString> texts;
    for (int row = 0; row < model.rowCount(); ++row) {
        texts.push_back(model.data(model.index(row)).toString());
    }
    return texts;
}

bool CaseInsensitiveLess(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

// Seeded random inserts and removals against a plain vector: the blocks must split and empty
// without losing or reordering an entry. `sorted`: inserts at the sorted place, else at the end.
void CompareWithPlainList(bool sorted) {
    std::mt19937 random(34);
    const auto below = [&random](std::size_t bound) { return static_cast<int>(random() % bound); };
    CComboListModel model;
    std::vector<QString> expected;
    for (int step = 0; step < 3000; ++step) {
        const QString text = QStringLiteral("%1-%2").arg(QChar('a' + below(3))).arg(below(50));
        if (below(10) < 7 || expected.empty()) {
            const int row = sorted ? static_cast<int>(std::upper_bound(expected.begin(), expected.end(), text,
                                                                       CaseInsensitiveLess) -
                                                      expected.begin())
                                   : static_cast<int>(expected.size());
            ASSERT_EQ(model.AddEntry(text, step, sorted), row) << step;
            expected.insert(expected.begin() + row, text);
        } else {
            const int row = below(expected.size());
            ASSERT_TRUE(model.removeRows(row, 1));
            expected.erase(expected.begin() + row);
        }
        ASSERT_EQ(model.rowCount(), static_cast<int>(expected.size())) << step;
    }
    EXPECT_EQ(Texts(model), expected);
}

TEST_F(ComboListModelTest, SortedInsertsKeepTheOrderOfAPlainList) {
    CompareWithPlainList(true);
}

TEST_F(ComboListModelTest, AppendsKeepTheOrderOfAPlainList) {
    CompareWithPlainList(false);
}

TEST_F(ComboListModelTest, RolesAndRefusedRows) {
    CComboListModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.AddEntry("Boeing", 7, false);
    model.AddEntry("Airbus", 8, false);
    EXPECT_EQ(inserted.count(), 2);
    EXPECT_EQ(model.data(model.index(1), Qt::EditRole).toString(), "Airbus");
    EXPECT_EQ(model.data(model.index(1), Qt::UserRole).toInt(), 8);
    EXPECT_TRUE(model.setData(model.index(0), QColor(Qt::red), Qt::ForegroundRole));
    EXPECT_EQ(model.data(model.index(0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(model.removeRows(1, 2));
    EXPECT_FALSE(model.setData(model.index(2), "x"));
    EXPECT_FALSE(model.data(model.index(2)).isValid());
    EXPECT_TRUE(model.removeRows(0, 2));
    EXPECT_EQ(model.rowCount(), 0);
}

// Seeded random texts (ASCII and not) added sorted, partly inside fills of random length: every
// returned index must be the entry's place in the whole list at that moment, and after each fill
// the model must hold exactly the reference list, ordered by the case-folded texts.
TEST_F(ComboListModelTest, FillsKeepIndexesAndOrderOfAPlainList) {
    std::mt19937 random(3434);
    const auto below = [&random](int bound) {
        return static_cast<int>(random() % static_cast<unsigned>(bound));
    };
    static const char16_t kLetters[] = u"aAbBzZ\u00e4\u00c4\u00df\u0130-";
    CComboListModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    std::vector<QString> reference;
    const auto placeOf = [&reference](const QString& text) {
        const QString key = text.toCaseFolded();
        return static_cast<int>(
            std::upper_bound(reference.begin(), reference.end(), key,
                             [](const QString& k, const QString& e) { return k < e.toCaseFolded(); }) -
            reference.begin());
    };
    for (int round = 0; round < 40; ++round) {
        const bool fill = round % 4 != 3;
        const int listedBefore = model.rowCount();
        const qsizetype announcedBefore = inserted.count();
        if (fill) {
            model.BeginFill();
        }
        const int count = 1 + below(120);
        for (int i = 0; i < count; ++i) {
            QString text;
            for (int n = 1 + below(6); n > 0; --n) {
                text += QChar(kLetters[below(static_cast<int>(std::size(kLetters)) - 1)]);
            }
            const int expected = placeOf(text);
            ASSERT_EQ(model.AddEntry(text, i, true), expected) << round << " " << text.toStdString();
            reference.insert(reference.begin() + expected, text);
        }
        if (fill) {
            EXPECT_EQ(model.rowCount(), listedBefore);
            EXPECT_EQ(SComboListModelPeer::WaitingCount(model), count);
            model.EndFill();
            EXPECT_FALSE(model.IsFilling());
            if (listedBefore == 0) {
                EXPECT_EQ(inserted.count() - announcedBefore, 1);
            }
        } else {
            EXPECT_EQ(inserted.count() - announcedBefore, count);
        }
        ASSERT_EQ(Texts(model), reference) << round;
        if (round % 10 == 9) {
            ASSERT_TRUE(model.removeRows(0, model.rowCount()));
            reference.clear();
        }
    }
}

TEST_F(ComboListModelTest, FillAnnouncesOneRunPerGapAndNests) {
    CComboListModel model;
    model.AddEntry("b", 1, true);
    model.AddEntry("d", 2, true);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.BeginFill();
    model.BeginFill();
    EXPECT_EQ(model.AddEntry("c", 3, true), 1);
    EXPECT_EQ(model.AddEntry("a", 4, true), 0);
    EXPECT_EQ(model.AddEntry("E", 5, true), 4);
    EXPECT_EQ(model.AddEntry("C", 6, true), 3);  // after the equal "c"
    EXPECT_EQ(model.AddEntry("A", 7, true), 1);
    model.EndFill();
    EXPECT_EQ(inserted.count(), 0);  // the outer fill is still open
    EXPECT_EQ(model.rowCount(), 2);
    model.EndFill();
    model.EndFill();  // one too many: nothing happens
    EXPECT_EQ(Texts(model), (std::vector<QString>{"a", "A", "b", "c", "C", "d", "E"}));
    EXPECT_EQ(model.data(model.index(4), Qt::UserRole).toInt(), 6);
    // Runs before "b", between "b" and "d", after "d": rows 0-1, 3-4, 6.
    ASSERT_EQ(inserted.count(), 3);
    const std::pair<int, int> runs[] = {{0, 1}, {3, 4}, {6, 6}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(inserted[i][1].toInt(), runs[i].first) << i;
        EXPECT_EQ(inserted[i][2].toInt(), runs[i].second) << i;
    }

    // Unsorted entries wait in their order and go to the end.
    model.BeginFill();
    EXPECT_EQ(model.AddEntry("z", 8, false), 7);
    EXPECT_EQ(model.AddEntry("0", 9, false), 8);
    model.EndFill();
    EXPECT_EQ(Texts(model).back(), "0");
    EXPECT_EQ(inserted.count(), 4);
}

}  // namespace
