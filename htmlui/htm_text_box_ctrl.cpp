#include "htmlui/htm_text_box_ctrl.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>

#include "htmlui/htm_dialog_window.h"

namespace {

using htmlengine::Event;
using htmlengine::kSinking;

constexpr int kTextBoxKeyEnter = 13;
constexpr int kTextBoxKeyEscape = 27;
constexpr int kComma = 44;
constexpr int kPoint = 46;
constexpr const char* kLimitsPanelId = "ID#LimitsTextPanel";

// C atof: leading blanks, then the longest number; 0 without one. Independent of the locale.
double ReadNumber(const std::string& text) {
    size_t at = text.find_first_not_of(" \t\n\r\f\v");
    if (at == std::string::npos) {
        return 0.0;
    }
    const char* begin = text.data() + at;
    const char* end = text.data() + text.size();
    bool negative = false;
    if (*begin == '+' || *begin == '-') {
        negative = *begin == '-';
        ++begin;
    }
    double value = 0.0;
    auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        value = HUGE_VAL;
    } else if (error != std::errc()) {
        return 0.0;
    }
    (void)stop;
    return negative ? -value : value;
}

}  // namespace

// --- numbers

int CHTMTextBoxCtrl::GetInt() {
    return TextToInt(m_text);
}

double CHTMTextBoxCtrl::GetDouble() {
    return ReadNumber(m_text);
}

std::string CHTMTextBoxCtrl::FormatNumber(double value) {
    std::array<char, 400> buffer{};
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, m_digits);
    if (error != std::errc()) {
        return "0";
    }
    return std::string(buffer.data(), end);
}

double CHTMTextBoxCtrl::Rounded(double value) const {
    const int digits = m_mode == kTextBoxInteger ? 0 : m_digits;
    const double factor = digits == 2 ? 100.0 : std::pow(10.0, digits);
    const double rounded = std::floor(std::fabs(value * factor) + 0.5) / factor;
    return value < 0 ? -rounded : rounded;
}

bool CHTMTextBoxCtrl::IsBelowMin(double value) {
    if (m_mode == kTextBoxPlain || m_min == -DBL_MAX) {
        return false;
    }
    if (value == DBL_MAX) {
        value = GetDouble();
    }
    return Rounded(value) < Rounded(m_min);
}

bool CHTMTextBoxCtrl::IsAboveMax(double value) {
    if (m_mode == kTextBoxPlain || m_max == DBL_MAX) {
        return false;
    }
    if (value == DBL_MAX) {
        value = GetDouble();
    }
    return Rounded(value) > Rounded(m_max);
}

void CHTMTextBoxCtrl::SetValueText(const std::string& given) {
    IsAttached();
    std::string text = given;
    if (!m_freeText) {
        const double value = ReadNumber(text);
        if (IsBelowMin(value)) {
            text = FormatNumber(m_min);
        } else if (IsAboveMax(value)) {
            text = FormatNumber(m_max);
        } else if (m_mode == kTextBoxDecimal) {
            text = FormatNumber(value);
        }
    }
    Element().SetValue(htmlengine::Value::Text(text));
    m_text = text;
    m_committedText = text;
    Element().Update();
}

// --- limits panel and range

std::string CHTMTextBoxCtrl::LimitText(double limit, bool none) {
    if (none) {
        return "&nbsp;No Limit";
    }
    if (m_mode == kTextBoxDecimal) {
        return "&nbsp;" + FormatNumber(limit);
    }
    return "&nbsp;" + IntToText(static_cast<int>(std::clamp(limit, double(INT_MIN), double(INT_MAX))));
}

void CHTMTextBoxCtrl::ShowLimits(bool show) {
    if (!IsAttached()) {
        return;
    }
    CHTMElement panel = CHTMElement::GetRootElement(OwnerPage()).FindChildById(kLimitsPanelId);
    if (panel.IsEmpty()) {
        return;
    }
    if (!show) {
        panel.HidePopup();
        return;
    }
    panel.FindFirst("div[id='MinVal']").SetHtml(LimitText(m_min, m_min == -DBL_MAX));
    panel.FindFirst("div[id='MaxVal']").SetHtml(LimitText(m_max, m_max == DBL_MAX));
    panel.ShowPopup(Element());  // not again while it shows
    panel.SetState(0, htmlengine::kStateFocus);
    panel.Update();
}

bool CHTMTextBoxCtrl::CheckRange() {
    if (!IsBelowMin(DBL_MAX) && !IsAboveMax(DBL_MAX)) {
        return true;
    }
    SetValueText(m_committedText);
    ShowLimits(true);
    Element().SelectAllText();
    Element().SetState(htmlengine::kStateFocus, 0);
    return false;
}

void CHTMTextBoxCtrl::ApplyEmptyText() {
    if (m_text.empty() && !IsBelowMin(0.0) && !IsAboveMax(0.0) && m_mode != kTextBoxPlain) {
        m_text = m_mode == kTextBoxInteger ? "0" : "0.00";
    }
}

bool CHTMTextBoxCtrl::Fire(int key, int keyCode) {
    SHTMTextBoxCtrlEventArgs args;
    args.keyCode = keyCode;
    FireEvent(key, *this, args);
    return args.handled;
}

void CHTMTextBoxCtrl::CommitAndReport() {
    SetValueText(m_text);
    Fire(kTextBoxCommitted);
    Fire(kTextBoxAfterEdit);
}

void CHTMTextBoxCtrl::CommitChanged() {
    if (Fire(kTextBoxBeforeCommit)) {
        SetValueText(m_committedText);
        return;
    }
    SetValueText(m_text);
    Element().SelectAllText();
    Fire(kTextBoxCommitted);
    Fire(kTextBoxAfterEdit);
}

// --- steps and digits

void CHTMTextBoxCtrl::WriteStep(double step) {
    if (!m_writeStep || !IsAttached()) {
        return;
    }
    Element().SetAttribute("step", FormatNumber(step));
    Element().CallMethod("step", htmlengine::Value::Float(step));
    Element().Update();
}

void CHTMTextBoxCtrl::UpdateStep() {
    double step = m_baseStep;
    if (m_mode == kTextBoxDecimal && m_fineStep) {
        const int column = m_digits <= 0 ? 0 : (m_digits == 1 ? 1 : 2);
        static constexpr double kPlain[] = {10, 1, 0.1};
        static constexpr double kCtrl[] = {1, 0.1, 0.01};
        static constexpr double kBoth[] = {100, 10, 1};
        const auto index = static_cast<size_t>(column);
        step = m_ctrl ? (m_shift ? kBoth[index] : kCtrl[index]) : kPlain[index];
    }
    if (step != m_step) {
        m_step = step;
        WriteStep(step);
    }
}

void CHTMTextBoxCtrl::RecordModifiers(uint32_t modifiers) {
    m_ctrl = (modifiers & htmlengine::kModControl) != 0;
    m_shift = (modifiers & htmlengine::kModShift) != 0;
    UpdateStep();
}

void CHTMTextBoxCtrl::SetStep(double step) {
    m_baseStep = step;
    m_step = step;
    WriteStep(step);
}

void CHTMTextBoxCtrl::SetFineStep(bool fine) {
    m_fineStep = fine;
    if (fine) {
        m_step = 0.01;
        WriteStep(m_step);
    } else {
        SetStep(m_baseStep);
    }
}

void CHTMTextBoxCtrl::SetDigits(int digits) {
    m_digits = digits;
    if (!Element().IsEmpty()) {
        Element().SetAttribute(
            "format", "fdigits:" + IntToText(digits) + ";leading-zero:true;thousand-sep:'';grouping-sep:'';");
    }
    SetValueText(m_text);
}

// --- binding

bool CHTMTextBoxCtrl::Bind() {
    if (!IsAttached()) {
        return false;
    }
    if (m_text.empty()) {
        SetValueText(Element().GetValueText());
        if (m_fineStep) {
            SetFineStep(true);
        } else if (m_writeStep) {
            SetStep(m_baseStep);
        }
        if (m_mode == kTextBoxDecimal) {
            SetDigits(m_digits);
        }
    }
    return true;
}

bool CHTMTextBoxCtrl::Create(int x, int y, int width, int height) {
    return CreateFromMarkup("<input id='" + ElementId() + "' type='text' value='' />", x, y, width, height);
}

bool CHTMTextBoxCtrl::GetContextMenuState(SHTMContextMenuState& state) {
    state.text = m_text;
    return true;
}

// --- engine notifications

bool CHTMTextBoxCtrl::OnKey(const htmlengine::NodePtr& /*element*/, Event& event) {
    const uint32_t bare = event.code & ~kSinking;
    if (bare == htmlengine::kKeyChar && event.keyCode > 0 && event.keyCode < 0x80 &&
        m_blockedChars.find(static_cast<char>(event.keyCode)) != std::string::npos) {
        return true;
    }
    if (m_mode == kTextBoxDecimal && event.keyCode == kComma) {
        event.keyCode = kPoint;
    }
    RecordModifiers(event.modifiers);
    if (event.code != htmlengine::kKeyDown) {
        return false;
    }
    Fire(kTextBoxKeyDown, event.keyCode);
    if (event.keyCode == kTextBoxKeyEnter) {
        CommitOrRestore(kTextBoxCancelled);
        return m_consume;
    }
    if (event.keyCode == kTextBoxKeyEscape) {
        ShowLimits(false);
        SetValueText(m_committedText);
        Fire(kTextBoxCancelled);
        return m_consume;
    }
    return false;
}

bool CHTMTextBoxCtrl::OnFocus(const htmlengine::NodePtr& /*element*/, Event& event) {
    if (event.code == (kSinking | htmlengine::kFocusGot)) {
        m_swallowMouseUp = true;
        Element().SelectAllText();
        return false;
    }
    if (event.code != (kSinking | htmlengine::kFocusLost)) {
        return false;
    }
    if (Fire(kTextBoxLeaving)) {
        Element().SetState(htmlengine::kStateFocus, 0);
        return true;
    }
    CommitOrRestore(kTextBoxAfterEdit);
    return false;
}

void CHTMTextBoxCtrl::CommitOrRestore(int unchangedEvent) {
    const bool changed = m_text != m_committedText;
    ApplyEmptyText();
    if (changed) {
        if (CheckRange()) {
            CommitChanged();
        }
    } else {
        SetValueText(m_text);
        Fire(unchangedEvent);
    }
}

bool CHTMTextBoxCtrl::OnMouse(const htmlengine::NodePtr& /*element*/, Event& event) {
    RecordModifiers(event.modifiers);
    const uint32_t bare = event.code & ~kSinking;
    if (event.code == (kSinking | htmlengine::kMouseWheel)) {
        if (m_mode == kTextBoxInteger) {
            m_spinPending = true;
            return false;
        }
        if (m_mode != kTextBoxDecimal) {
            return false;
        }
        const double value = ReadNumber(m_text);
        const double stepped = event.buttonState >= htmlengine::kWheelDown ? value - m_step : value + m_step;
        double result = stepped;
        if (value > m_min && stepped < m_min) {
            result = m_min;
        } else if (value < m_max) {
            result = std::min(stepped, m_max);
        }
        m_text = FormatNumber(result);
        if (CheckRange()) {
            ShowLimits(false);
            CommitAndReport();
        }
        return true;
    }
    if (event.code == (kSinking | htmlengine::kMouseUp) && m_swallowMouseUp) {
        m_swallowMouseUp = false;
        return true;
    }
    return bare == htmlengine::kMouseTick;
}

bool CHTMTextBoxCtrl::OnBehavior(const htmlengine::NodePtr& /*element*/, Event& event) {
    switch (event.code) {
        case kSinking | htmlengine::kButtonPress:
            m_spinPending = true;
            return false;
        case kSinking | htmlengine::kEditValueChanging:
            return Fire(kTextBoxChanging);
        case htmlengine::kDisabledStatusChanged: {
            CHTMElement frame = Element().GetParent(".TextBoxDiv");
            if (!frame.IsEmpty()) {
                const bool disabled = (Element().GetState() & htmlengine::kStateDisabled) != 0;
                frame.SetState(disabled ? htmlengine::kStateDisabled : 0u,
                               disabled ? 0u : htmlengine::kStateDisabled);
            }
            return false;
        }
        case kSinking | htmlengine::kEditValueChanged: {
            const std::string value = Element().GetValueText();
            if (value == m_text) {
                return false;
            }
            m_text = value;
            const bool inRange = !IsBelowMin(DBL_MAX) && !IsAboveMax(DBL_MAX);
            if (m_spinPending && m_mode != kTextBoxPlain) {
                m_spinPending = false;
                if (inRange) {
                    CommitAndReport();
                }
            }
            if (HasHandlerForKey(kTextBoxChanged) && inRange) {
                ShowLimits(false);
                return Fire(kTextBoxChanged);
            }
            return false;
        }
        default:
            return false;
    }
}
