// For tests and benchmarks that work the object tree: levels fill while the event loop turns, so a
// caller that needs a level's children runs the loop until they are in.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>
#include <QTreeWidgetItem>
#include <functional>

#include "app/object_tree_ctrl.h"
#include "testing/test_waits.h"

namespace tree_testing {

// Runs the event loop until no level of the tree fills or waits, up to `timeoutMs`; whether it got
// there.
inline bool WaitUntilFilled(const CWaitingTreeCtrl& tree, int timeoutMs = test_waits::kWaitMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (tree.IsFilling() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return !tree.IsFilling();
}

// Expands the item and waits until its level is in.
inline bool ExpandAndWait(CWaitingTreeCtrl& tree, QTreeWidgetItem* item) {
    item->setExpanded(true);
    return WaitUntilFilled(tree);
}

// The texts of the item's children, in order.
inline QStringList Texts(const QTreeWidgetItem* parent) {
    QStringList texts;
    for (int row = 0; parent != nullptr && row < parent->childCount(); ++row) {
        texts << parent->child(row)->text(0);
    }
    return texts;
}

// The first child of `parent` showing `text`; null when none.
inline QTreeWidgetItem* Child(const QTreeWidgetItem* parent, const QString& text) {
    for (int row = 0; parent != nullptr && row < parent->childCount(); ++row) {
        if (parent->child(row)->text(0) == text) {
            return parent->child(row);
        }
    }
    return nullptr;
}

// Opens the folders depth first down to the first object whose text holds `text`; folders it opened
// on the way to other objects close again. The object's item, or null.
inline QTreeWidgetItem* OpenDownTo(CSelectObjectTreeCtrl& tree, const QString& text) {
    std::function<QTreeWidgetItem*(QTreeWidgetItem*)> find =
        [&](QTreeWidgetItem* parent) -> QTreeWidgetItem* {
        for (int row = 0; row < parent->childCount(); ++row) {
            QTreeWidgetItem* item = parent->child(row);
            const SSelectTreeItem* record = tree.RecordOf(item);
            if (record != nullptr && record->objectId != 0) {
                if (item->text(0).contains(text)) {
                    return item;
                }
                continue;
            }
            const bool wasOpen = item->isExpanded();
            if (!ExpandAndWait(tree, item)) {
                return nullptr;
            }
            if (QTreeWidgetItem* found = find(item)) {
                return found;
            }
            if (!wasOpen) {
                item->setExpanded(false);
            }
        }
        return nullptr;
    };
    return WaitUntilFilled(tree) ? find(tree.invisibleRootItem()) : nullptr;
}

}  // namespace tree_testing
