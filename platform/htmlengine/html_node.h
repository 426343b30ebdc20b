// One node of a page: an element or a text. Elements keep their attributes in document order
// (names as written, compared without case), inline styles set by the program, state bits, the
// value of a form element and the event handlers attached to them.
//
// Nodes are shared: a program-side holder keeps a node alive after it leaves its page. A node
// belongs to at most one parent; the parent owns its children. Every change tells the page the
// node belongs to (if it still exists), which lays out again before its next paint or query.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/htmlengine/html_events.h"

namespace htmlengine {

class HtmlPage;

// The link from nodes to their page; the page clears it when it ends, so nodes held beyond the
// page's life see no page.
struct PageLink {
    HtmlPage* page = nullptr;
};

class Node : public std::enable_shared_from_this<Node> {
public:
    enum class Kind { Element, Text };
    using Attribute = std::pair<std::string, std::string>;

    static NodePtr MakeElement(std::string tag, std::shared_ptr<PageLink> link);
    static NodePtr MakeText(std::string text, std::shared_ptr<PageLink> link);
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    Kind GetKind() const { return kind_; }
    bool IsElement() const { return kind_ == Kind::Element; }
    // Lower-case tag name of an element; empty for a text.
    const std::string& Tag() const { return tag_; }
    // The text of a text node.
    const std::string& OwnText() const { return text_; }

    // --- attributes (names compared without case, values as they are)
    const std::vector<Attribute>& Attributes() const { return attributes_; }
    const std::string* FindAttribute(std::string_view name) const;
    std::string GetAttribute(std::string_view name) const;
    bool HasAttribute(std::string_view name) const { return FindAttribute(name) != nullptr; }
    // Replaces the value of an attribute of that name, or appends the attribute.
    void SetAttribute(std::string_view name, std::string value);
    // Removes the attribute; false when there was none.
    bool RemoveAttribute(std::string_view name);
    // True when the attribute "class" holds this class name as one of its words.
    bool HasClass(std::string_view name) const;

    // --- inline styles set by the program; they come after the page's own "style" attribute
    const std::vector<Attribute>& InlineStyles() const { return styles_; }
    // The program's style of that name, else the declaration in the "style" attribute.
    std::string GetStyle(std::string_view name) const;
    // An empty value removes the program's style of that name.
    void SetStyle(std::string_view name, std::string value);

    // --- state bits (StateBit)
    uint32_t State() const { return state_; }
    // Sets and clears bits without events; the page's focus and check handling go through
    // HtmlPage::SetState.
    void ChangeState(uint32_t set, uint32_t clear);

    // --- form value of an input: the edited text (falls back to the "value" attribute)
    std::string EditText() const;
    void SetEditText(std::string text);
    std::pair<int, int> Selection() const { return selection_; }
    void SetSelection(int start, int end) { selection_ = {start, end}; }

    // --- tree
    Node* Parent() const { return parent_; }
    NodePtr ParentPtr() const;
    const std::vector<NodePtr>& Children() const { return children_; }
    // Index among the parent's children (texts counted); -1 without a parent.
    int IndexInParent() const;
    // Inserts a node (taken out of its old parent first) at index, clamped to the child count.
    void Insert(const NodePtr& child, size_t index);
    void Append(const NodePtr& child) { Insert(child, children_.size()); }
    // Takes this node out of its parent; nothing without a parent.
    void Detach();
    void RemoveAllChildren();
    // The topmost ancestor (this node when it has no parent).
    Node* Root();
    bool IsInside(const Node* ancestor) const;
    // Concatenated text of all texts below.
    std::string Text() const;

    // --- events
    const std::vector<EventHandler*>& Handlers() const { return handlers_; }
    void AttachHandler(EventHandler* handler);
    void DetachHandler(EventHandler* handler);

    // --- popup placement while shown as popup (page coordinates of its top-left corner)
    struct PopupPlace {
        int x = 0, y = 0;
    };
    const std::optional<PopupPlace>& Popup() const { return popup_; }
    void SetPopup(std::optional<PopupPlace> place);

    HtmlPage* Page() const { return link_ ? link_->page : nullptr; }
    const std::shared_ptr<PageLink>& Link() const { return link_; }
    void SetLink(const std::shared_ptr<PageLink>& link);  // this node and all below

private:
    Node(Kind kind, std::string tagOrText, std::shared_ptr<PageLink> link);
    void Changed() const;

    Kind kind_;
    std::string tag_;                    // lower-case tag name (elements)
    std::string text_;                   // text content (texts)
    std::vector<Attribute> attributes_;  // in document order, names as written
    std::vector<Attribute> styles_;      // program styles in the order first set
    uint32_t state_ = 0;                 // StateBit
    std::optional<std::string> editText_;
    std::pair<int, int> selection_{0, 0};
    Node* parent_ = nullptr;  // cleared when the parent detaches or ends
    std::vector<NodePtr> children_;
    std::vector<EventHandler*> handlers_;  // attach order
    std::optional<PopupPlace> popup_;
    std::shared_ptr<PageLink> link_;
};

}  // namespace htmlengine
