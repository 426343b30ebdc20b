// The tests' view of what a page keeps for itself: its view size, whether a change waits for layout,
// whether the page names the pages' common script, and its element timers.
#pragma once

#include <algorithm>

#include "platform/htmlengine/html_page.h"

namespace htmlengine {

struct SHtmlPagePeer {
    static int ViewWidth(const HtmlPage& o) { return o.viewWidth_; }
    static int ViewHeight(const HtmlPage& o) { return o.viewHeight_; }
    static bool NeedsLayout(const HtmlPage& o) { return o.changed_; }
    // The page text names the context-menu script of the pages; its work is done by the engine.
    static bool UsesCommonScript(const HtmlPage& o) { return o.usesCommonScript_; }
    // A timer of that id runs for the element.
    static bool HasTimer(const HtmlPage& o, const Node& element, int id) {
        return std::any_of(o.timers_.begin(), o.timers_.end(), [&](const HtmlPage::Timer& t) {
            return t.id == id && t.element.lock().get() == &element;
        });
    }
};

}  // namespace htmlengine
