/*
 * Builds and edits the page tree: each node holds its parent by raw pointer and its children by
 * shared pointer, and every edit that changes what a page shows ends in Changed(), which reaches
 * the page through the shared PageLink only while that page still exists. Insert and Detach keep
 * the parent pointer and the parent's child list in step, and Insert hands the new parent's link
 * to the whole moved subtree. Attribute and style names are compared without ASCII case; values,
 * class words and text are kept as given.
 */
#include "platform/htmlengine/html_node.h"

#include <algorithm>

#include "platform/htmlengine/html_page.h"
#include "platform/paths/ascii_text.h"

namespace htmlengine {

// Element tags are stored lower-cased ("DIV" becomes "div"); text content is kept byte for byte.
Node::Node(Kind kind, std::string tagOrText, std::shared_ptr<PageLink> link)
    : kind_(kind), link_(std::move(link)) {
    if (kind == Kind::Element) {
        tag_ = paths::AsciiLowered(tagOrText);
    } else {
        text_ = std::move(tagOrText);
    }
}

// The constructor is private, so the node is built with new rather than make_shared; every node
// therefore lives in a shared_ptr, which shared_from_this below relies on.
NodePtr Node::MakeElement(std::string tag, std::shared_ptr<PageLink> link) {
    return NodePtr(new Node(Kind::Element, std::move(tag), std::move(link)));
}

NodePtr Node::MakeText(std::string text, std::shared_ptr<PageLink> link) {
    return NodePtr(new Node(Kind::Text, std::move(text), std::move(link)));
}

Node::~Node() {
    // Children held elsewhere outlive this node: they must not point back at it.
    for (auto& child : children_) {
        child->parent_ = nullptr;
    }
}

void Node::Changed() const {
    if (HtmlPage* page = Page()) {
        page->MarkChanged();
    }
}

// Linear scan in document order; the first name that matches without case wins.
const std::string* Node::FindAttribute(std::string_view name) const {
    for (const auto& [n, v] : attributes_) {
        if (paths::EqualsIgnoringAsciiCase(n, name)) {
            return &v;
        }
    }
    return nullptr;
}

std::string Node::GetAttribute(std::string_view name) const {
    // A missing attribute and an empty one both give ""; HasAttribute or FindAttribute tell them
    // apart.
    const std::string* v = FindAttribute(name);
    return v ? *v : std::string();
}

// An existing attribute keeps its place and its name as first written, so `SetAttribute("ID",
// "x")` on `id="a"` leaves the name "id". The page is told even when the value does not change.
void Node::SetAttribute(std::string_view name, std::string value) {
    if (name.empty()) {
        return;
    }
    for (auto& [n, v] : attributes_) {
        if (paths::EqualsIgnoringAsciiCase(n, name)) {
            v = std::move(value);
            Changed();
            return;
        }
    }
    attributes_.emplace_back(std::string(name), std::move(value));
    Changed();
}

bool Node::RemoveAttribute(std::string_view name) {
    // Only the first attribute of that name is removed.
    auto it = std::find_if(attributes_.begin(), attributes_.end(),
                           [&](const Attribute& a) { return paths::EqualsIgnoringAsciiCase(a.first, name); });
    if (it == attributes_.end()) {
        return false;
    }
    attributes_.erase(it);
    Changed();
    return true;
}

bool Node::HasClass(std::string_view name) const {
    const std::string* cls = FindAttribute("class");
    if (!cls || name.empty()) {
        return false;
    }
    // Splits the class on HTML whitespace and compares each word with case: for class="menu
    // open", "menu" is skipped, two spaces are stepped over and "open" matches.
    std::string_view rest(*cls);
    while (!rest.empty()) {
        size_t start = rest.find_first_not_of(" \t\r\n\f");
        if (start == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(start);
        size_t end = rest.find_first_of(" \t\r\n\f");
        std::string_view word = rest.substr(0, end);
        if (word == name) {
            return true;
        }
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end);
    }
    return false;
}

// The program's styles are checked first, so they hide any declaration of the same name in the
// "style" attribute.
std::string Node::GetStyle(std::string_view name) const {
    for (const auto& [n, v] : styles_) {
        if (paths::EqualsIgnoringAsciiCase(n, name)) {
            return v;
        }
    }
    // The page's own declaration: "a: b; c: d".
    const std::string* style = FindAttribute("style");
    if (!style) {
        return {};
    }
    std::string found;
    std::string_view rest(*style);
    auto trim = [](std::string_view s) {
        size_t b = s.find_first_not_of(" \t\r\n");
        if (b == std::string_view::npos) {
            return std::string_view();
        }
        size_t e = s.find_last_not_of(" \t\r\n");
        return s.substr(b, e - b + 1);
    };
    // Declarations are split on ';' and names on the first ':'; for "color: red; color:blue",
    // "color" gives "blue". A name not found gives "".
    while (!rest.empty()) {
        size_t semi = rest.find(';');
        std::string_view decl = rest.substr(0, semi);
        size_t colon = decl.find(':');
        if (colon != std::string_view::npos &&
            paths::EqualsIgnoringAsciiCase(trim(decl.substr(0, colon)), name)) {
            found = std::string(trim(decl.substr(colon + 1)));  // the last declaration wins
        }
        if (semi == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(semi + 1);
    }
    return found;
}

void Node::SetStyle(std::string_view name, std::string value) {
    auto it = std::find_if(styles_.begin(), styles_.end(),
                           [&](const Attribute& a) { return paths::EqualsIgnoringAsciiCase(a.first, name); });
    if (value.empty()) {
        if (it != styles_.end()) {
            styles_.erase(it);
            Changed();
        }
        return;
    }
    // An existing style keeps its place and name; a new one is appended under its lower-cased
    // name.
    if (it != styles_.end()) {
        it->second = std::move(value);
    } else {
        styles_.emplace_back(paths::AsciiLowered(name), std::move(value));
    }
    Changed();
}

void Node::ChangeState(uint32_t set, uint32_t clear) {
    // Clear wins over set: passing the same bit in both leaves it cleared. The page is told only
    // when the bits really change.
    uint32_t next = (state_ | set) & ~clear;
    if (next != state_) {
        state_ = next;
        Changed();
    }
}

std::string Node::EditText() const {
    // Once set, the edited text replaces the attribute for good, even when it is empty.
    return editText_ ? *editText_ : GetAttribute("value");
}

void Node::SetEditText(std::string text) {
    editText_ = std::move(text);
    Changed();
}

NodePtr Node::ParentPtr() const {
    return parent_ ? parent_->shared_from_this() : nullptr;
}

int Node::IndexInParent() const {
    if (!parent_) {
        return -1;
    }
    const auto& siblings = parent_->children_;
    // Linear scan of the siblings; texts count as children.
    for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void Node::Insert(const NodePtr& child, size_t index) {
    // IsInside(child) is true when child is this node or one of its ancestors, which would make a
    // cycle.
    if (!child || child.get() == this || IsInside(child.get())) {
        return;  // a node cannot hold itself or an ancestor
    }
    // The copy keeps the node alive, and stays valid, while Detach erases it from the old parent's
    // list, which `child` may refer into.
    NodePtr keep = child;
    keep->Detach();
    // The index is taken after the detach: moving a in [a, b, c] to index 2 gives [b, c, a].
    index = std::min(index, children_.size());
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), keep);
    keep->parent_ = this;
    if (keep->link_ != link_) {
        keep->SetLink(link_);
    }
    Changed();
}

void Node::Detach() {
    if (!parent_) {
        return;
    }
    Node* parent = parent_;
    // Holding self keeps the node alive while the parent's list drops its reference; the old
    // parent, not this node, tells the page.
    NodePtr self = shared_from_this();
    auto& siblings = parent->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
    parent_ = nullptr;
    parent->Changed();
}

void Node::RemoveAllChildren() {
    // Children that no one else holds are freed with the list; the page is told even if there were
    // none.
    for (auto& child : children_) {
        child->parent_ = nullptr;
    }
    children_.clear();
    Changed();
}

Node* Node::Root() {
    Node* n = this;
    while (n->parent_) {
        n = n->parent_;
    }
    return n;
}

bool Node::IsInside(const Node* ancestor) const {
    for (const Node* n = this; n; n = n->parent_) {
        if (n == ancestor) {
            return true;
        }
    }
    return false;
}

std::string Node::Text() const {
    if (kind_ == Kind::Text) {
        return text_;
    }
    std::string out;
    for (const auto& child : children_) {
        out += child->Text();
    }
    return out;
}

// Null and handlers already attached are ignored; OnAttached runs after the handler is in the
// list.
void Node::AttachHandler(EventHandler* handler) {
    if (!handler || std::find(handlers_.begin(), handlers_.end(), handler) != handlers_.end()) {
        return;
    }
    handlers_.push_back(handler);
    handler->OnAttached(shared_from_this());
}

void Node::DetachHandler(EventHandler* handler) {
    auto it = std::find(handlers_.begin(), handlers_.end(), handler);
    if (it == handlers_.end()) {
        return;
    }
    handlers_.erase(it);
    handler->OnDetached(shared_from_this());
}

void Node::SetPopup(std::optional<PopupPlace> place) {
    popup_ = place;
    Changed();
}

// Recursive; it does not tell the page, Insert does that.
void Node::SetLink(const std::shared_ptr<PageLink>& link) {
    link_ = link;
    for (auto& child : children_) {
        child->SetLink(link);
    }
}

}  // namespace htmlengine
