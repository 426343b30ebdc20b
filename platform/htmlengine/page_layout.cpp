#include "platform/htmlengine/page_layout.h"

#include <QPainter>
#include <algorithm>
#include <charconv>

#include "platform/htmlengine/css_text.h"
#include "platform/htmlengine/form_input_element.h"
#include "platform/htmlengine/html_markup.h"
#include "platform/htmlengine/master_style.h"
#include "platform/markup/markup_escape.h"
#include "platform/paths/ascii_text.h"

namespace htmlengine {
namespace {

constexpr const char* kNodeAttribute = "zephra-node";  // hidden node index on every element

struct PseudoClass {
    uint32_t bit;
    const char* name;
};
constexpr PseudoClass kPseudoClasses[] = {{kStateChecked, "checked"},
                                          {kStateFocus, "focus"},
                                          {kStateDisabled, "disabled"},
                                          {kStateHover, "hover"},
                                          {kStateActive, "active"}};

bool IsMarkupName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_' || c == '.' || c == ':' || c == '#';
    });
}

std::optional<size_t> IndexAttribute(const char* text) {
    if (!text) {
        return std::nullopt;
    }
    size_t value = 0;
    const char* end = text + std::char_traits<char>::length(text);
    auto r = std::from_chars(text, end, value);
    if (r.ec != std::errc() || r.ptr != end) {
        return std::nullopt;
    }
    return value;
}

// Content box of an element in view pixels. litehtml's own placement adds every ancestor's
// offset, which is wrong inside a fixed element (a popup, a cover): that is placed on the view.
litehtml::position Placement(const litehtml::element::ptr& element) {
    litehtml::position pos = element->get_position();
    for (auto cur = element; cur->get_element_position() != litehtml::element_position_fixed;) {
        auto parent = cur->parent();
        if (!parent) {
            break;
        }
        pos.x += parent->get_position().x;
        pos.y += parent->get_position().y;
        cur = parent;
    }
    return pos;
}

}  // namespace

PageLayout::PageLayout() {
    container_.SetElementFactory([this](const char* tag, const litehtml::string_map& attributes,
                                        const std::shared_ptr<litehtml::document>& doc) {
        return CreateElement(tag, attributes, doc);
    });
    container_.SetViewSize(viewWidth_, viewHeight_);
}

PageLayout::~PageLayout() {
    // The document's elements refer to the container and the context: end it first.
    elements_.clear();
    doc_.reset();
}

void PageLayout::SetViewSize(int width, int height) {
    viewWidth_ = std::max(1, width);
    viewHeight_ = std::max(1, height);
    container_.SetViewSize(viewWidth_, viewHeight_);
}

litehtml::element::ptr PageLayout::CreateElement(const char* tag, const litehtml::string_map& attributes,
                                                 const std::shared_ptr<litehtml::document>& doc) {
    if (inFactory_) {
        return nullptr;  // the nested call below: litehtml makes its own element
    }
    const Node* node = nullptr;
    auto it = attributes.find(kNodeAttribute);
    if (it != attributes.end()) {
        if (auto index = IndexAttribute(it->second.c_str()); index && *index < nodes_.size()) {
            node = nodes_[*index].get();
        }
    }
    litehtml::element::ptr element;
    // Inputs, and widgets standing for a check box or radio button, are drawn by the engine.
    bool formWidget = node && node->Tag() == "widget" &&
                      (paths::EqualsIgnoringAsciiCase(node->GetAttribute("type"), "checkbox") ||
                       paths::EqualsIgnoringAsciiCase(node->GetAttribute("type"), "radio"));
    if (node && (node->Tag() == "input" || formWidget)) {
        element =
            std::make_shared<FormInputElement>(doc, FormInputElement::TypeOf(node->GetAttribute("type")),
                                               (node->State() & kStateChecked) != 0, node->EditText());
    } else {
        inFactory_ = true;
        element = doc->create_element(tag, attributes);
        inFactory_ = false;
    }
    if (node && element) {
        for (const auto& pc : kPseudoClasses) {
            if (node->State() & pc.bit) {
                element->set_pseudo_class(pc.name, true);
            }
        }
    }
    return element;
}

void PageLayout::AppendNode(std::string& out, const Node& node, bool raw) {
    if (!node.IsElement()) {
        if (raw) {
            out += node.OwnText();
        } else {
            markup::AppendEscaped(out, node.OwnText(), markup::EMarkupPlace::kText);
        }
        return;
    }
    if (node.Tag() == "script") {
        return;  // scripts never run
    }
    size_t index = nodes_.size();
    nodes_.push_back(const_cast<Node&>(node).shared_from_this());
    indexOf_[&node] = index;
    out += '<';
    out += node.Tag();
    out += ' ';
    out += kNodeAttribute;
    out += "=\"";
    out += std::to_string(index);
    out += '"';
    std::string style;
    for (const auto& [name, value] : node.Attributes()) {
        if (paths::EqualsIgnoringAsciiCase(name, "style")) {
            style = value;
            continue;
        }
        if (paths::EqualsIgnoringAsciiCase(name, kNodeAttribute) || !IsMarkupName(name)) {
            continue;  // a name that markup cannot carry stays out of the layout
        }
        out += ' ';
        out += paths::AsciiLowered(name);
        out += "=\"";
        markup::AppendEscaped(out, value, markup::EMarkupPlace::kAttributeValue);
        out += '"';
    }
    for (const auto& [name, value] : node.InlineStyles()) {
        style += ';';
        style += name;
        style += ':';
        style += value;
    }
    if (const auto& popup = node.Popup()) {
        style += ";display:block;position:fixed;z-index:1000;left:" + std::to_string(popup->x) +
                 "px;top:" + std::to_string(popup->y) + "px";
    }
    if (!style.empty()) {
        out += " style=\"";
        markup::AppendEscaped(out, DipToPx(style), markup::EMarkupPlace::kAttributeValue);
        out += '"';
    }
    out += '>';
    if (IsVoidTag(node.Tag())) {
        return;
    }
    bool rawChildren = node.Tag() == "style";
    for (const auto& child : node.Children()) {
        AppendNode(out, *child, rawChildren);
    }
    out += "</";
    out += node.Tag();
    out += '>';
}

std::string PageLayout::LayoutMarkup(const Node& root) {
    nodes_.clear();
    indexOf_.clear();
    std::string out;
    out.reserve(8192);
    AppendNode(out, root, false);
    return out;
}

void PageLayout::MapElements(const litehtml::element::ptr& element) {
    if (auto index = IndexAttribute(element->get_attr(kNodeAttribute)); index && *index < elements_.size()) {
        elements_[*index] = element;
    }
    size_t count = element->get_children_count();
    for (size_t i = 0; i < count; ++i) {
        MapElements(element->get_child(static_cast<int>(i)));
    }
}

void PageLayout::Rebuild(const Node& root) {
    elements_.clear();
    doc_.reset();
    std::string markup = LayoutMarkup(root);
    context_ = CurrentMasterContext();
    doc_ = litehtml::document::createFromUTF8(markup.c_str(), &container_, context_.get());
    if (!doc_) {
        return;
    }
    doc_->render(viewWidth_);
    elements_.assign(nodes_.size(), nullptr);
    if (doc_->root()) {
        MapElements(doc_->root());
    }
}

int PageLayout::ContentWidth() const {
    return doc_ ? doc_->width() : 0;
}
int PageLayout::ContentHeight() const {
    return doc_ ? doc_->height() : 0;
}

void PageLayout::Paint(QPainter& painter, const QRect& clip) {
    if (!doc_) {
        return;
    }
    litehtml::position area(clip.x(), clip.y(), clip.width(), clip.height());
    container_.SetPainter(&painter);
    doc_->draw(reinterpret_cast<litehtml::uint_ptr>(&painter), 0, 0, &area);
    container_.SetPainter(nullptr);
}

NodePtr PageLayout::ElementAt(int x, int y) const {
    if (!doc_ || !doc_->root()) {
        return nullptr;
    }
    for (auto el = doc_->root()->get_element_by_point(x, y, x, y); el; el = el->parent()) {
        if (auto index = IndexAttribute(el->get_attr(kNodeAttribute)); index && *index < nodes_.size()) {
            return nodes_[*index];
        }
    }
    return nullptr;
}

const litehtml::element::ptr* PageLayout::LayoutElementOf(const Node& node) const {
    auto it = indexOf_.find(&node);
    if (it == indexOf_.end() || it->second >= elements_.size() || !elements_[it->second]) {
        return nullptr;
    }
    return &elements_[it->second];
}

std::optional<QRect> PageLayout::BorderBox(const Node& node) const {
    if (!IsRendered(node)) {
        return std::nullopt;
    }
    const auto& el = *LayoutElementOf(node);
    if (el->get_display() == litehtml::display_inline) {
        // An inline element is the run of its line boxes, placed relative to the content of
        // the block that holds it.
        litehtml::position::vector boxes;
        el->get_inline_boxes(boxes);
        QRect united;
        for (const auto& b : boxes) {
            united = united.united(QRect(b.x, b.y, b.width, b.height));
        }
        auto block = el->parent();
        while (block && block->get_display() == litehtml::display_inline) {
            block = block->parent();
        }
        if (block) {
            litehtml::position origin = Placement(block);
            united.translate(origin.x, origin.y);
        }
        return united;
    }
    if (el->get_display() == litehtml::display_table_row) {
        // litehtml places a row's cells, not the row: the row is the run of its cells.
        QRect united;
        for (size_t i = 0; i < el->get_children_count(); ++i) {
            auto cell = el->get_child(static_cast<int>(i));
            litehtml::position c = Placement(cell);
            united = united.united(QRect(c.x - cell->padding_left() - cell->border_left(),
                                         c.y - cell->padding_top() - cell->border_top(),
                                         c.width + cell->padding_left() + cell->padding_right() +
                                             cell->border_left() + cell->border_right(),
                                         c.height + cell->padding_top() + cell->padding_bottom() +
                                             cell->border_top() + cell->border_bottom()));
        }
        return united;
    }
    litehtml::position p = Placement(el);
    int left = p.x - el->padding_left() - el->border_left();
    int top = p.y - el->padding_top() - el->border_top();
    int width = p.width + el->padding_left() + el->padding_right() + el->border_left() + el->border_right();
    int height = p.height + el->padding_top() + el->padding_bottom() + el->border_top() + el->border_bottom();
    return QRect(left, top, width, height);
}

std::optional<QRect> PageLayout::ShownArea(const Node& node) const {
    if (!IsRendered(node)) {
        return std::nullopt;
    }
    QRect area(0, 0, viewWidth_, viewHeight_);
    for (auto parent = (*LayoutElementOf(node))->parent(); parent; parent = parent->parent()) {
        if (parent->get_overflow() != litehtml::overflow_visible) {
            // Children are painted clipped to the content box.
            const litehtml::position box = Placement(parent);
            area &= QRect(box.x, box.y, box.width, box.height);
        }
    }
    return area;
}

bool PageLayout::IsRendered(const Node& node) const {
    const auto* found = LayoutElementOf(node);
    if (!found) {
        return false;
    }
    if ((*found)->get_visibility() != litehtml::visibility_visible) {
        return false;
    }
    for (auto el = *found; el; el = el->parent()) {
        if (el->get_display() == litehtml::display_none || el->skip()) {
            return false;
        }
    }
    return true;
}

}  // namespace htmlengine

namespace htmlengine {

bool PageLayout::IsDisplayNone(const Node& node) const {
    const auto* found = LayoutElementOf(node);
    return found && (*found)->get_display() == litehtml::display_none;
}

}  // namespace htmlengine
