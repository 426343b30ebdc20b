// CHTMCtrl: the base of the HTML controls. A control stands for one element of its dialog's page,
// found by element id the first time it is needed, and tells registered handlers about its events.
//
// A control never fails loudly: without its element (no page, no element with the id) every
// setter answers false and changes nothing. Styles and attributes are written to the element and
// the element is refreshed, so the next paint shows them. User-interface thread only.
#pragma once

#include <QPointer>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "htmlui/htm_element.h"
#include "platform/htmlengine/html_events.h"

class CHTMCtrl;
class HtmlDialogWindow;

// Arguments of every control event; controls derive their own. A handler sets `handled` to stop
// the handlers after it.
struct SHTMCtrlEventArgs {
    virtual ~SHTMCtrlEventArgs() = default;
    bool handled = false;
};

// Base of the objects whose member functions handle control events.
class CHTMCtrlEventOwner {
public:
    virtual ~CHTMCtrlEventOwner() = default;
};

using HTMCtrlHandlerFn = void (CHTMCtrlEventOwner::*)(CHTMCtrl& sender, SHTMCtrlEventArgs& args);

// One registered handler: the owner, its member function and the event key.
struct SHTMCtrlHandler {
    CHTMCtrlEventOwner* owner = nullptr;
    HTMCtrlHandlerFn function = nullptr;
    int32_t key = 0;
    bool operator==(const SHTMCtrlHandler& other) const = default;
};

// What a control tells the dialog's context menu about itself: a text, the check mark (-1 none,
// 0 unchecked, 1 checked) and a second state (-1 none).
struct SHTMContextMenuState {
    std::string text;
    int check = -1;
    int second = -1;
};

// A COLORREF: red in the lowest byte, then green, then blue; kNoColor (all bits) is transparent.
using HtmColor = uint32_t;
inline constexpr HtmColor kNoColor = 0xFFFFFFFF;
// "transparent" for kNoColor, else "rgb(r,g,b)".
std::string ColorText(HtmColor color);

class CHTMCtrl : public htmlengine::EventHandler {
public:
    // `owner` points at the dialog's window field: read at every lookup, so a control can be made
    // before its dialog has a window.
    CHTMCtrl(std::string elementId, const QPointer<HtmlDialogWindow>* owner);
    ~CHTMCtrl() override;
    CHTMCtrl(const CHTMCtrl&) = delete;
    CHTMCtrl& operator=(const CHTMCtrl&) = delete;

    // Element timers: id -1 is the deferred focus, the others go to OnTimer.
    bool OnTimer(const htmlengine::NodePtr& element, htmlengine::Event& event) override;

    virtual bool Enable(bool enable);
    virtual bool Show(bool show);
    virtual bool SetReadOnly(bool readOnly);
    virtual bool SetDisplay(bool display);
    // Focus now, or (deferred) 100 ms later by element timer -1.
    virtual bool SetFocus(bool deferred);
    virtual bool SetWidth(int dip);
    virtual bool SetHeight(int dip);
    virtual bool SetClass(const std::string& text);
    virtual bool SetBackgroundColor(HtmColor color);
    // Appends the class name unless the class text already holds it anywhere (plain substring).
    virtual bool ModifyClass(const std::string& name);
    virtual bool SetTextColorText(const std::string& text);
    virtual bool SetTextColor(HtmColor color);
    virtual bool SetFontFamily(const std::string& text);
    virtual bool SetFontSize(const std::string& text);
    virtual bool SetBold(bool bold, const std::string& weight);
    virtual bool SetItalic(bool italic);
    virtual void StartTimer(int milliseconds, int id);
    virtual void StopTimer(int id);
    virtual bool SetText(const std::string& html);
    virtual bool RefreshText();
    virtual bool Bind() = 0;
    virtual bool Create(int x, int y, int width, int height) = 0;
    // Answers a resource request whose URL names this control: 0 and no data in the base.
    virtual int LoadData(const std::string& url, std::optional<std::string>& data);
    // Names the tooltip control in "titleid"; false for a control that is no tooltip.
    virtual bool SetTooltip(CHTMCtrl& tooltip);
    virtual bool AllowContextMenu(const QPoint& /*point*/) { return true; }
    // No-op when the triple is registered already.
    template <class Owner>
    void AddHandler(Owner* owner, void (Owner::*function)(CHTMCtrl&, SHTMCtrlEventArgs&), int32_t key) {
        AddHandlerEntry({owner, static_cast<HTMCtrlHandlerFn>(function), key});
    }
    template <class Owner>
    void RemoveHandler(Owner* owner, void (Owner::*function)(CHTMCtrl&, SHTMCtrlEventArgs&), int32_t key) {
        RemoveHandlerEntry({owner, static_cast<HTMCtrlHandlerFn>(function), key});
    }
    virtual void AddHandlerEntry(const SHTMCtrlHandler& handler);
    virtual void RemoveHandlerEntry(const SHTMCtrlHandler& handler);
    // The tooltip text, or the inactive one while the control is inactive and that one is set.
    virtual std::string GetTooltipText(const std::string& key);
    // Fills the context-menu state; false (state untouched) when the control has none.
    virtual bool GetContextMenuState(SHTMContextMenuState& /*state*/) { return false; }
    // True: plain text to HTML (HtmlEscape); false: back (HtmlUnescape). The dialogs' texts escape
    // through these two, with a control or without one (html_text.h).
    virtual std::string EscapeText(const std::string& text, bool toHtml);
    virtual bool OnAfterPaint() { return true; }
    // Binds on first use; true when the control has its element.
    virtual bool IsAttached();
    virtual std::string GetText();
    // Element timers other than -1; true keeps the timer running. A kind that overrides it adds
    // `using CHTMCtrl::OnTimer;` so the engine's timer operation stays visible.
    virtual bool OnTimer(int /*id*/) { return true; }
    virtual std::string IntToText(int value);
    // Leading decimal number (blanks, sign, digits; C locale; 0 without digits; saturated).
    virtual int TextToInt(const std::string& text);
    // True when a tooltip control (its kind overrides).
    virtual bool IsTooltipControl() const { return false; }

    // Calls the handlers of the key in registration order until one sets `handled`; true when
    // one was called.
    bool FireEvent(int32_t key, CHTMCtrl& sender, SHTMCtrlEventArgs& args);
    // The element exists, is not disabled and is shown.
    bool IsActive();
    bool SetStyle(const std::string& name, const std::string& value);
    bool SetAttribute(const std::string& name, const std::string& value);
    bool HasHandlerForKey(int32_t key) const;

    const std::string& ElementId() const { return m_elementId; }
    CHTMElement& Element() { return m_element; }
    htmlengine::HtmlPage* OwnerPage() const;

    std::string m_tooltipText;
    std::string m_inactiveTooltipText;
    bool m_consume = false;  // the text box's answer to the engine after Enter and Esc

protected:
    // The create steps after the kind built its markup: insert at the end of the body, bind, place.
    bool CreateFromMarkup(const std::string& markup, int x, int y, int width, int height);
    // Inserts at the end of the body and binds; false when bound already, without a body or when
    // the id is not found afterwards.
    bool InsertIntoBody(const std::string& markup);

private:
    std::vector<SHTMCtrlHandler> m_handlers;  // registration order
    std::string m_elementId;
    const QPointer<HtmlDialogWindow>* m_owner;
    CHTMElement m_element;
};
