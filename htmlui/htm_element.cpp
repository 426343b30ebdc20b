#include "htmlui/htm_element.h"

#include <algorithm>
#include <climits>

#include "platform/htmlengine/html_markup.h"
#include "platform/htmlengine/html_selector.h"
#include "platform/paths/ascii_text.h"

using htmlengine::NodePtr;
using htmlengine::Value;

namespace {

const char* const kActiveButtonMark = "activebutton";

}  // namespace

CHTMElement::CHTMElement(NodePtr element) : m_element(std::move(element)) {}

CHTMElement::CHTMElement(const CHTMElement& other)
    : m_element(other.m_element),
      m_handlerOwner(other.m_handlerOwner),
      m_shimIndex(other.m_shimIndex),
      m_shimParent(other.m_shimParent),
      m_shimContainer(other.m_shimContainer) {}

CHTMElement& CHTMElement::operator=(const CHTMElement& other) {
    if (this != &other) {
        if (m_attachedHere && m_element && m_handlerOwner) {
            m_element->DetachHandler(m_handlerOwner);
        }
        m_attachedHere = false;
        m_element = other.m_element;
        m_handlerOwner = other.m_handlerOwner;
        m_shimIndex = other.m_shimIndex;
        m_shimParent = other.m_shimParent;
        m_shimContainer = other.m_shimContainer;
    }
    return *this;
}

CHTMElement::~CHTMElement() {
    if (m_attachedHere && m_element && m_handlerOwner) {
        m_element->DetachHandler(m_handlerOwner);
    }
    m_shimContainer.reset();
    m_shimParent.reset();
    m_element.reset();
}

CHTMElement CHTMElement::GetRootElement(htmlengine::HtmlPage* window) {
    return window ? CHTMElement(window->Root()) : CHTMElement();
}

bool CHTMElement::FindById(const std::string& id, htmlengine::HtmlPage* window) {
    CHTMElement root = GetRootElement(window);
    *this = root.FindChildById(id);
    return !IsEmpty();
}

CHTMElement CHTMElement::FindChildById(const std::string& id) const {
    if (!m_element) {
        return {};
    }
    // The id is matched as it stands: pasted into a selector, a quote or "]" would break it.
    return CHTMElement(htmlengine::FindByAttribute(*m_element, "id", id));
}

CHTMElement CHTMElement::FindFirst(const std::string& selector) const {
    return m_element ? CHTMElement(htmlengine::SelectFirst(*m_element, selector)) : CHTMElement();
}

void CHTMElement::GetChilds(const std::string& selector, std::vector<CHTMElement>& out) const {
    out.clear();
    if (!m_element) {
        return;
    }
    for (const auto& n : htmlengine::SelectAll(*m_element, selector)) {
        out.emplace_back(n);
    }
}

CHTMElement CHTMElement::FindByQmid(const std::string& tag, const std::string& prefix, uint64_t id) const {
    if (!m_element) {
        return {};
    }
    const std::string wanted = prefix + std::to_string(id);
    const std::string lowerTag = paths::AsciiLowered(tag);
    return CHTMElement(htmlengine::FindElement(*m_element, [&wanted, &lowerTag](const NodePtr& element) {
        const std::string* qmid = element->FindAttribute("QMID");
        return qmid && *qmid == wanted && (lowerTag.empty() || element->Tag() == lowerTag);
    }));
}

CHTMElement CHTMElement::GetParent(const std::string& selector) const {
    if (!m_element) {
        return {};
    }
    if (selector.empty()) {
        return CHTMElement(m_element->ParentPtr());
    }
    return CHTMElement(htmlengine::Closest(*m_element, selector));
}

CHTMElement CHTMElement::GetRoot() const {
    return m_element ? CHTMElement(m_element->Root()->shared_from_this()) : CHTMElement();
}

CHTMElement CHTMElement::ElementAtPoint(htmlengine::HtmlPage* window, QPoint point) {
    return window ? CHTMElement(window->ElementAt(point.x(), point.y())) : CHTMElement();
}

std::string CHTMElement::GetAttribute(const std::string& name) const {
    return m_element ? m_element->GetAttribute(name) : std::string();
}

void CHTMElement::SetAttribute(const std::string& name, const std::string& value) {
    if (m_element) {
        m_element->SetAttribute(name, value);
    }
}

void CHTMElement::RemoveAttribute(const std::string& name) {
    if (m_element) {
        m_element->RemoveAttribute(name);
    }
}

bool CHTMElement::HasAttribute(const std::string& name) const {
    return m_element && m_element->HasAttribute(name);
}

int CHTMElement::GetAttributeInt(const std::string& name, int def) const {
    const std::string* text = m_element ? m_element->FindAttribute(name) : nullptr;
    if (!text || text->empty()) {
        return def;
    }
    size_t i = 0;
    while (i < text->size() && ((*text)[i] == ' ' || (*text)[i] == '\t' || (*text)[i] == '\n' ||
                                (*text)[i] == '\r' || (*text)[i] == '\v' || (*text)[i] == '\f')) {
        ++i;
    }
    bool negative = false;
    if (i < text->size() && ((*text)[i] == '-' || (*text)[i] == '+')) {
        negative = (*text)[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text->size() && (*text)[i] >= '0' && (*text)[i] <= '9'; ++i) {
        value = std::min<long long>(value * 10 + ((*text)[i] - '0'), static_cast<long long>(INT_MAX) + 1);
    }
    value = negative ? -value : value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

bool CHTMElement::AttributeEquals(const std::string& name, const std::string& value) const {
    const std::string* v = m_element ? m_element->FindAttribute(name) : nullptr;
    return v && *v == value;
}

uint64_t CHTMElement::GetQmid(const std::string& prefix) const {
    std::string text = GetAttribute("QMID");
    if (!prefix.empty()) {
        for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at)) {
            text.erase(at, prefix.size());
        }
    }
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        uint64_t digit = static_cast<uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) {
            return UINT64_MAX;
        }
        value = value * 10 + digit;
    }
    return value;
}

std::string CHTMElement::GetTooltipText() const {
    std::string alt = GetAttribute("alt");
    return alt.empty() ? GetAttribute("tooltip") : alt;
}

void CHTMElement::MarkActiveButton() {
    SetAttribute("extstate", kActiveButtonMark);
}

int CHTMElement::ClearActiveButtonMarks() {
    std::vector<CHTMElement> marked;
    GetChilds("[extstate='activebutton']", marked);
    for (auto& e : marked) {
        e.RemoveAttribute("extstate");
    }
    return static_cast<int>(marked.size());
}

void CHTMElement::SetStyle(const std::string& name, const std::string& value) {
    if (m_element) {
        m_element->SetStyle(name, value);
    }
}

void CHTMElement::SetStyleNumber(const std::string& name, int value, const std::string& unit) {
    SetStyle(name, std::to_string(value) + unit);
}

void CHTMElement::SetHeightDip(int height) {
    SetStyleNumber("height", height, "dip");
}

void CHTMElement::SetBackgroundImage(const std::string& url) {
    SetStyle("background-image", "url(" + url + ")");
}

std::string CHTMElement::GetStyle(const std::string& name) const {
    return m_element ? m_element->GetStyle(name) : std::string();
}

bool CHTMElement::StyleEquals(const std::string& name, const std::string& value) const {
    return m_element && GetStyle(name) == value;
}

void CHTMElement::SetVisible(bool visible) {
    SetStyle("visibility", visible ? "visible" : "hidden");
    Update();
}

void CHTMElement::SetDisplayed(bool displayed) {
    SetStyle("display", displayed ? "block" : "none");
    Update();
}

bool CHTMElement::IsShownByStyle() const {
    if (GetStyle("display") == "none") {
        return false;
    }
    return GetStyle("visibility") != "hidden";
}

bool CHTMElement::IsVisible() const {
    htmlengine::HtmlPage* page = Page();
    return page && page->IsVisible(*m_element);
}

bool CHTMElement::IsShown() const {
    if (!m_element) {
        return false;
    }
    return IsVisible() || (!(GetState() & htmlengine::kStateCollapsed) && IsShownByStyle());
}

void CHTMElement::ShowPopup(const CHTMElement& anchor) {
    htmlengine::HtmlPage* page = Page();
    if (!page || anchor.IsEmpty() || IsShown()) {
        return;
    }
    page->ShowPopup(m_element, *anchor.m_element, htmlengine::kPopupBelowAnchor);
}

void CHTMElement::HidePopup() {
    if (htmlengine::HtmlPage* page = Page()) {
        page->HidePopup(m_element);
    }
}

uint32_t CHTMElement::GetState() const {
    if (!m_element) {
        return 0;
    }
    htmlengine::HtmlPage* page = Page();
    return page ? page->StateOf(*m_element) : m_element->State();
}

void CHTMElement::SetState(uint32_t set, uint32_t clear) {
    if (!m_element) {
        return;
    }
    if (htmlengine::HtmlPage* page = Page()) {
        page->SetState(m_element, set, clear);
    } else {
        m_element->ChangeState(set, clear);
    }
}

void CHTMElement::SetActive() {
    if (m_element && !(m_element->State() & htmlengine::kStateActive)) {
        SetState(htmlengine::kStateActive, 0);
    }
}

void CHTMElement::SetFocus() {
    if (m_element && !(m_element->State() & htmlengine::kStateFocus)) {
        SetState(htmlengine::kStateFocus, 0);
    }
}

std::string CHTMElement::GetText() const {
    return m_element ? m_element->Text() : std::string();
}

std::string CHTMElement::GetHtml() const {
    return m_element ? htmlengine::InnerHtml(*m_element) : std::string();
}

std::string CHTMElement::GetOuterHtml() const {
    return m_element ? htmlengine::OuterHtml(*m_element) : std::string();
}

void CHTMElement::SetHtml(const std::string& html, int where) {
    htmlengine::HtmlPage* page = Page();
    if (!page) {
        return;
    }
    if (html.empty() && where == 0) {
        m_element->RemoveAllChildren();
        return;
    }
    page->SetHtml(m_element, html, where);
}

std::string CHTMElement::GetValueText() const {
    htmlengine::HtmlPage* page = Page();
    return page ? page->GetValue(*m_element).ToText() : std::string();
}

void CHTMElement::SetValue(const Value& value) {
    if (htmlengine::HtmlPage* page = Page()) {
        page->SetValue(m_element, value);
    }
}

void CHTMElement::SelectAllText() {
    CallMethod("setSelection", Value::Int(0), Value::Int(0x7FFFFFFF));
}

Value CHTMElement::CallMethod(const std::string& name, const Value& a1, const Value& a2, const Value& a3,
                              const Value& a4) {
    std::vector<Value> args{a1, a2, a3, a4};
    while (!args.empty() && args.back().IsUndefined()) {
        args.pop_back();
    }
    return CallMethod(name, args);
}

Value CHTMElement::CallMethod(const std::string& name, const std::vector<Value>& args) {
    htmlengine::HtmlPage* page = Page();
    return page ? page->CallMethod(m_element, name, args) : Value();
}

int CHTMElement::ToPixels(int value, const std::string& unit) {
    Value px = CallMethod("toPixels", Value::Text(std::to_string(value) + unit));
    auto i = px.ToInt();
    if (!i || *i < INT_MIN || *i > INT_MAX) {
        return 0;
    }
    return static_cast<int>(*i);
}

int CHTMElement::GetIndex() const {
    return m_element ? m_element->IndexInParent() : -1;
}

std::string CHTMElement::GetTag() const {
    return m_element ? m_element->Tag() : std::string();
}

CHTMElement CHTMElement::CreateElement(const std::string& tag, const std::string& text) const {
    htmlengine::HtmlPage* page = Page();
    return page ? CHTMElement(page->CreateElement(tag, text)) : CHTMElement();
}

void CHTMElement::Append(const CHTMElement& child) {
    if (m_element && child.m_element) {
        m_element->Append(child.m_element);
    }
}

void CHTMElement::Detach() {
    if (m_element) {
        m_element->Detach();
    }
}

void CHTMElement::Delete() {
    if (!m_element) {
        return;
    }
    if (m_handlerOwner) {
        m_element->DetachHandler(m_handlerOwner);
    }
    m_element->Detach();
    m_element.reset();
    m_attachedHere = false;
}

void CHTMElement::AttachHandler(htmlengine::EventHandler* owner) {
    if (m_element && m_handlerOwner) {
        m_element->DetachHandler(m_handlerOwner);
    }
    m_handlerOwner = owner;
    m_attachedHere = false;
    if (m_element && owner) {
        m_element->AttachHandler(owner);
        m_attachedHere = true;
    }
}

void CHTMElement::StartTimer(int id, int milliseconds) {
    if (htmlengine::HtmlPage* page = Page()) {
        page->SetTimer(m_element, id, milliseconds);
    }
}

bool CHTMElement::SendEvent(htmlengine::Event& event) const {
    htmlengine::HtmlPage* page = Page();
    return page && page->SendEvent(event);
}

void CHTMElement::PostEvent(htmlengine::Event event) const {
    if (htmlengine::HtmlPage* page = Page()) {
        page->PostEvent(std::move(event));
    }
}

void CHTMElement::Update() const {
    if (htmlengine::HtmlPage* page = Page()) {
        page->MarkChanged();
    }
}

htmlengine::HtmlPage* CHTMElement::Page() const {
    return m_element ? m_element->Page() : nullptr;
}

void CHTMElement::PutIntoShimContainer() {
    htmlengine::HtmlPage* page = Page();
    if (!page || m_shimContainer) {
        return;
    }
    CHTMElement body = GetRoot().FindFirst("body");
    if (body.IsEmpty()) {
        return;
    }
    m_shimIndex = GetIndex();
    m_shimParent = m_element->ParentPtr();
    m_shimContainer = page->CreateElement("div");
    m_shimContainer->SetAttribute("class", "ShimColor");
    body.m_element->Append(m_shimContainer);
    m_shimContainer->Insert(m_element, 0);
    SetStyle("display", "block");
    Update();
}

void CHTMElement::RemoveFromShimContainer() {
    if (!m_element) {
        return;
    }
    SetStyle("display", "none");
    Update();
    if (m_shimContainer && m_shimIndex != -1 && m_shimParent) {
        m_shimParent->Insert(m_element, static_cast<size_t>(m_shimIndex));
        m_shimContainer->Detach();
        m_shimContainer.reset();
        m_shimParent.reset();
        m_shimIndex = -1;
    }
}
