// The tests' and benchmarks' view of what the application's windows keep for themselves: the
// object tree's build, the level a waiting tree fills, the splash's countdown and the application's
// shut-down, first-page work and printer.
#pragma once

#include "app/object_tree_ctrl.h"
#include "app/splash_dlg.h"
#include "app/waiting_tree_ctrl.h"
#include "app/zephra_app.h"
#include "document/view/qt_page_printer.h"

struct SObjectTreePeer {
    // The object-tree table is being built: the top level, or after it the ranked entries.
    static bool IsBuilding(const CSelectObjectTreeCtrl& o) { return o.m_building; }
};

struct SWaitingTreePeer {
    // The item whose level is filling (the invisible root item for the top level); null when none.
    static QTreeWidgetItem* ItemBeingFilled(const CWaitingTreeCtrl& o) { return o.m_filling; }
};

struct SSplashPeer {
    // Ticks left until the splash hides itself; -1 when none are counted.
    static int Countdown(const CHTMSplashDlg& o) { return o.m_countdown; }
};

struct SZephraAppPeer {
    static bool IsShutDown(const CZephraApp& o) { return o.m_shutDown; }
    // The first page's once-per-run work, from the main window's first paint after start-up until
    // shut-down; null before and after.
    static const CFirstPageWarmUp* FirstPageWarmUp(const CZephraApp& o) { return o.m_firstPageWarmUp.get(); }
    // The program's printer; null without page fonts.
    static const CQtPagePrinter* PagePrinter(const CZephraApp& o) { return o.m_pagePrinter.get(); }
};
