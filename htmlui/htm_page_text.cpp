#include "htmlui/htm_page_text.h"

#include "htmlui/htm_resources.h"
#include "platform/paths/ascii_text.h"

namespace {

void RemoveAll(std::string& text, const std::string& what) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
        text.erase(at, what.size());
    }
}

}  // namespace

HtmDialogStyles StylesFromPage(const std::string& pageText, uint32_t extraStyle, bool child) {
    auto has = [&](const char* word) { return pageText.find(word) != std::string::npos; };
    HtmDialogStyles s;
    s.resizeable = has("qmresizeable");
    s.dontMonitor = has("hvdontmonitor");
    s.splash = has("qmsplash");
    s.child = child || has("qmchild");
    if (s.child) {
        s.style = kStyleChild;
    } else if (s.resizeable) {
        s.style = extraStyle | kStylePopup | kStyleCaption | kStyleSystemMenu | kStyleSizingFrame;
    } else if (s.splash) {
        s.style = extraStyle | kStylePopup;
    } else if (has("noclosebutton")) {
        s.style = extraStyle | kStylePopup | kStyleCaption;
    } else {
        s.style = extraStyle | kStylePopup | kStyleCaption | kStyleSystemMenu;
    }
    if (s.splash) {
        s.exStyle = kExStyleTopmost;
    } else if (s.child) {
        s.exStyle = 0;
    } else {
        s.exStyle = kExStyleDialogFrame | kExStyleWindowEdge;
    }
    return s;
}

Qt::WindowFlags QtFlagsForStyle(uint32_t style, uint32_t exStyle) {
    if (style & kStyleChild) {
        return Qt::Widget;
    }
    Qt::WindowFlags flags;
    if ((style & kStyleCaption) == kStyleCaption) {
        flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (style & kStyleSystemMenu) {
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        }
    } else {
        flags = Qt::Window | Qt::FramelessWindowHint;
    }
    if (exStyle & kExStyleTopmost) {
        flags |= Qt::WindowStaysOnTopHint;
    }
    return flags;
}

std::string PageTextFromBytes(const std::string& bytes) {
    std::string text = bytes.substr(0, bytes.find('\0'));
    static const std::string kEnd = "</html>";
    size_t end = text.find(kEnd);
    if (end != std::string::npos) {
        text.resize(end + kEnd.size());
    }
    return text;
}

std::string ExpandPlaceholders(std::string text,
                               const std::function<std::string(const std::string&)>& value) {
    int replacements = 0;
    for (;;) {
        size_t open = text.find("<[");
        if (open == std::string::npos) {
            return text;
        }
        size_t close = text.find("]>", open + 2);
        if (close == std::string::npos) {
            return text;
        }
        const std::string placeholder = text.substr(open, close + 2 - open);
        const std::string replacement = value(text.substr(open + 2, close - open - 2));
        // Every occurrence is replaced in this pass; count them first so the bounds hold.
        std::string next;
        size_t from = 0;
        for (size_t at = open; at != std::string::npos; at = text.find(placeholder, from)) {
            if (replacements == kMaxPlaceholderReplacements ||
                next.size() + (at - from) + replacement.size() > kMaxExpandedPageSize) {
                return text;
            }
            next.append(text, from, at - from);
            next += replacement;
            from = at + placeholder.size();
            ++replacements;
        }
        next.append(text, from, std::string::npos);
        if (next.size() > kMaxExpandedPageSize) {
            return text;
        }
        text = std::move(next);
    }
}

std::string DataRequestKey(const std::string& url) {
    return url.substr(0, url.find('#'));
}

HtmResourceRequest ParseResourceRequest(const std::string& key) {
    HtmResourceRequest request;
    std::string rest = key;
    RemoveAll(rest, "file://");
    RemoveAll(rest, "file:");
    if (rest.empty()) {
        request.kind = HtmResourceRequest::Kind::Discard;
        return request;
    }
    if (rest.size() > 259 || rest.find_first_of("/\\:") != std::string::npos ||
        rest.find("..") != std::string::npos) {
        return request;  // another scheme or a path: only program resources are served
    }
    size_t dot = rest.rfind('.');
    request.kind = HtmResourceRequest::Kind::Resource;
    request.name = rest.substr(0, dot);
    request.type = dot == std::string::npos ? std::string() : rest.substr(dot + 1);
    if (request.type.empty() || paths::EqualsIgnoringAsciiCase(request.type, "HTML")) {
        request.type = kHtmlResourceType;
    }
    return request;
}
