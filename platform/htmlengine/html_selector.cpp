#include "platform/htmlengine/html_selector.h"

#include <cstdint>

#include "platform/paths/ascii_text.h"

namespace htmlengine {
namespace {

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Attribute names may carry characters tags do not (QMID, CONTEXT_MENU_ELEM, data-x, a:b).
bool IsAttrNameChar(char c) {
    return IsNameChar(c) || c == ':' || c == '.';
}

class Reader {
public:
    explicit Reader(std::string_view s) : s_(s) {}
    bool AtEnd() const { return i_ >= s_.size(); }
    char Peek() const { return AtEnd() ? '\0' : s_[i_]; }
    void Skip() { ++i_; }
    bool SkipBlanks() {
        size_t start = i_;
        while (!AtEnd() && IsBlank(s_[i_])) {
            ++i_;
        }
        return i_ != start;
    }
    std::string Name(bool (*accept)(char)) {
        size_t start = i_;
        while (!AtEnd() && accept(s_[i_])) {
            ++i_;
        }
        return std::string(s_.substr(start, i_ - start));
    }
    // A quoted text, the reader standing on the opening quote; nothing when unterminated.
    std::optional<std::string> Quoted() {
        char quote = s_[i_++];
        size_t end = s_.find(quote, i_);
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        std::string out(s_.substr(i_, end - i_));
        i_ = end + 1;
        return out;
    }

private:
    std::string_view s_;
    size_t i_ = 0;
};

std::optional<uint32_t> PseudoState(std::string_view name) {
    if (paths::EqualsIgnoringAsciiCase(name, "checked"))
        return kStateChecked;
    if (paths::EqualsIgnoringAsciiCase(name, "focus"))
        return kStateFocus;
    if (paths::EqualsIgnoringAsciiCase(name, "disabled"))
        return kStateDisabled;
    if (paths::EqualsIgnoringAsciiCase(name, "hover"))
        return kStateHover;
    if (paths::EqualsIgnoringAsciiCase(name, "active"))
        return kStateActive;
    return std::nullopt;
}

// One compound; false when malformed or empty.
bool ParseCompound(Reader& r, Selector::Compound& out) {
    bool any = false;
    if (r.Peek() == '*') {
        r.Skip();
        any = true;
    } else if (IsNameChar(r.Peek())) {
        out.tag = paths::AsciiLowered(r.Name(IsNameChar));
        any = true;
    }
    for (;;) {
        char c = r.Peek();
        if (c == '#' || c == '.') {
            r.Skip();
            std::string name = r.Name(IsNameChar);
            if (name.empty()) {
                return false;
            }
            (c == '#' ? out.ids : out.classes).push_back(std::move(name));
        } else if (c == '[') {
            r.Skip();
            r.SkipBlanks();
            Selector::AttributeTest test;
            test.name = r.Name(IsAttrNameChar);
            if (test.name.empty()) {
                return false;
            }
            r.SkipBlanks();
            if (r.Peek() == '=') {
                r.Skip();
                r.SkipBlanks();
                if (r.Peek() == '\'' || r.Peek() == '"') {
                    test.value = r.Quoted();
                    if (!test.value) {
                        return false;
                    }
                } else {
                    std::string bare = r.Name(IsAttrNameChar);
                    if (bare.empty()) {
                        return false;
                    }
                    test.value = std::move(bare);
                }
                r.SkipBlanks();
            }
            if (r.Peek() != ']') {
                return false;
            }
            r.Skip();
            out.attributes.push_back(std::move(test));
        } else if (c == ':') {
            r.Skip();
            auto state = PseudoState(r.Name(IsNameChar));
            if (!state) {
                return false;
            }
            out.states |= *state;
        } else {
            break;
        }
        any = true;
    }
    return any;
}

bool MatchCompound(const Node& e, const Selector::Compound& c) {
    if (!e.IsElement()) {
        return false;
    }
    if (!c.tag.empty() && c.tag != e.Tag()) {
        return false;
    }
    if ((e.State() & c.states) != c.states) {
        return false;
    }
    for (const auto& id : c.ids) {
        const std::string* v = e.FindAttribute("id");
        if (!v || *v != id) {
            return false;
        }
    }
    for (const auto& cls : c.classes) {
        if (!e.HasClass(cls)) {
            return false;
        }
    }
    for (const auto& a : c.attributes) {
        const std::string* v = e.FindAttribute(a.name);
        if (!v || (a.value && *v != *a.value)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<Selector> Selector::Parse(std::string_view text) {
    Reader r(text);
    Selector sel;
    r.SkipBlanks();
    bool childNext = false;
    while (!r.AtEnd()) {
        Compound c;
        if (!ParseCompound(r, c)) {
            return std::nullopt;
        }
        c.childOf = childNext;
        childNext = false;
        sel.parts_.push_back(std::move(c));
        bool blank = r.SkipBlanks();
        if (r.Peek() == '>') {
            r.Skip();
            r.SkipBlanks();
            childNext = true;
            if (r.AtEnd()) {
                return std::nullopt;
            }
        } else if (!blank && !r.AtEnd()) {
            return std::nullopt;  // a character no compound can start with
        }
    }
    if (sel.parts_.empty() || sel.parts_.front().childOf) {
        return std::nullopt;
    }
    return sel;
}

bool Selector::Matches(const Node& element) const {
    return MatchFrom(element, parts_.size() - 1);
}

bool Selector::MatchFrom(const Node& element, size_t index) const {
    if (!MatchCompound(element, parts_[index])) {
        return false;
    }
    if (index == 0) {
        return true;
    }
    if (parts_[index].childOf) {
        const Node* parent = element.Parent();
        return parent && MatchFrom(*parent, index - 1);
    }
    for (const Node* a = element.Parent(); a; a = a->Parent()) {
        if (MatchFrom(*a, index - 1)) {
            return true;
        }
    }
    return false;
}

NodePtr FindElement(const Node& scope, const std::function<bool(const NodePtr& element)>& found) {
    std::vector<std::pair<const Node*, size_t>> stack{{&scope, 0}};
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        if (next >= node->Children().size()) {
            stack.pop_back();
            continue;
        }
        const NodePtr& child = node->Children()[next++];
        if (!child->IsElement()) {
            continue;
        }
        if (found(child)) {
            return child;
        }
        stack.emplace_back(child.get(), 0);
    }
    return nullptr;
}

std::vector<NodePtr> SelectAll(const Node& scope, std::string_view selector, size_t limit) {
    std::vector<NodePtr> out;
    auto sel = Selector::Parse(selector);
    if (!sel || limit == 0) {
        return out;
    }
    FindElement(scope, [&](const NodePtr& element) {
        if (sel->Matches(*element)) {
            out.push_back(element);
        }
        return out.size() >= limit;
    });
    return out;
}

NodePtr SelectFirst(const Node& scope, std::string_view selector) {
    auto all = SelectAll(scope, selector, 1);
    return all.empty() ? nullptr : all.front();
}

NodePtr FindByAttribute(const Node& scope, std::string_view name, std::string_view value) {
    return FindElement(scope, [name, value](const NodePtr& element) {
        const std::string* v = element->FindAttribute(name);
        return v && *v == value;
    });
}

NodePtr Closest(const Node& element, std::string_view selector) {
    auto sel = Selector::Parse(selector);
    if (!sel) {
        return nullptr;
    }
    for (const Node* n = &element; n; n = n->Parent()) {
        if (n->IsElement() && sel->Matches(*n)) {
            return const_cast<Node*>(n)->shared_from_this();
        }
    }
    return nullptr;
}

}  // namespace htmlengine
