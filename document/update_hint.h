// The hint numbers the document sends with UpdateAllViews, and the observer interface through which
// the view and the left form receive them.
#pragma once

enum UpdateHint : int {
    HINT_SELECTION_CHANGED = 0,
    HINT_PAGE_CHANGED = 1,
    HINT_ZOOM_CHANGED = 2,
    HINT_PRINTER_SETUP_CHANGED = 3,
    HINT_SETTINGS_CHANGED = 4,
    HINT_COMPARE_STYLE_CHANGED = 5,
    HINT_MODE_CHANGED = 6,
    HINT_FILE_TAB_SHOWN = 7,
    HINT_FILE_TAB_LEFT = 8,
    HINT_COMPARED_OBJECT = 9,  // 9 to 13: the compared airplane hint - 9 was clicked
    HINT_SEARCH_PICK = 14,
};

// The hints after which the view rebuilds the pages: the page assembly ends every rebuild by
// refreshing the top bar, so observers that only refresh it can leave these to it.
inline bool HintRebuildsPages(int hint) {
    return hint == HINT_SELECTION_CHANGED || hint == HINT_PRINTER_SETUP_CHANGED ||
           hint == HINT_SETTINGS_CHANGED || hint == HINT_COMPARE_STYLE_CHANGED || hint == HINT_MODE_CHANGED;
}

class CZephraDocObserver {
public:
    virtual ~CZephraDocObserver() = default;
    virtual void OnDocumentUpdate(int hint) = 0;
};
