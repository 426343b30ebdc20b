// The tests' view of what the combo boxes keep for themselves: whether a list sorts, and the fill
// requests a list model holds back.
#pragma once

#include "widgets/combo_list_model.h"
#include "widgets/tt_combo_box.h"

struct STTComboBoxPeer {
    static bool IsSorted(const CTTComboBox& o) { return o.m_sorted; }
};

struct SComboListModelPeer {
    static int WaitingCount(const CComboListModel& o) { return o.m_waiting.Size(); }
};
