#include "document/view/rtf_view_ctrl.h"

#include <QTextCursor>
#include <cctype>

#include "platform/paths/ascii_text.h"
#include "platform/registry/settings_hive.h"
#include "platform/shell/shell_open.h"
#include "services/app_environment.h"
#include "widgets/message_box_dlg.h"

CRtfViewCtrl::CRtfViewCtrl(QWidget* parent) : QTextBrowser(parent) {
    setReadOnly(true);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // Lines wrap at the window's width: a long source text reads without a horizontal scroll bar.
    setLineWrapMode(QTextEdit::WidgetWidth);
    connect(this, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& url) { HandleLink(url.toString(QUrl::FullyDecoded).toStdString()); });
    Reset();
}

void CRtfViewCtrl::Reset() {
    m_format = QTextCharFormat();
    m_format.setFontWeight(QFont::Normal);
    m_format.setFontItalic(false);
    m_format.setFontUnderline(false);
    m_format.setForeground(Qt::black);
    Clear();
}

void CRtfViewCtrl::SetBold(bool on) {
    m_format.setFontWeight(on ? QFont::Bold : QFont::Normal);
}
void CRtfViewCtrl::SetItalic(bool on) {
    m_format.setFontItalic(on);
}
void CRtfViewCtrl::SetUnderline(bool on) {
    m_format.setFontUnderline(on);
}

void CRtfViewCtrl::AppendText(const QString& text) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text, m_format);
}

void CRtfViewCtrl::Clear() {
    clear();
}

long CRtfViewCtrl::CaseNumber(const std::string& linkText) {
    if (linkText.size() < 6) {
        return 0;
    }
    if (!paths::StartsWithIgnoringAsciiCase(linkText, "case")) {
        return 0;
    }
    std::size_t pos = 5;
    while (pos < linkText.size() && linkText[pos] == ' ') {
        ++pos;
    }
    long number = 0;
    int digits = 0;
    for (; pos < linkText.size() && std::isdigit(static_cast<unsigned char>(linkText[pos])); ++pos) {
        if (++digits > kMaxCaseDigits) {
            return 0;
        }
        number = number * 10 + (linkText[pos] - '0');
    }
    return number;
}

int CRtfViewCtrl::HandleLink(const std::string& linkText) {
    if (paths::StartsWithIgnoringAsciiCase(linkText, "case")) {
        const long number = CaseNumber(linkText);
        if (number == 0 || m_supportHost.empty() || m_shell == nullptr) {
            return 0;
        }
        const std::string url = "https://" + m_supportHost + "/default.asp?" + std::to_string(number);
        return m_shell->OpenOrTell(url, "Can not open the support case:") == shell::OpenResult::kOpened ? 1
                                                                                                        : 0;
    }
    const auto it = m_links.find(linkText);
    if (it != m_links.end()) {
        if (m_showExplanation) {
            m_showExplanation(it->second, linkText);
        } else {
            ShowMessageBoxNoCheck(QString::fromStdString(it->second), QString::fromStdString(linkText));
        }
    }
    return 0;
}

std::string CRtfViewCtrl::ReadSupportHost(settings::Hive& machineHive) {
    settings::Key key;
    if (machineHive.OpenKey(GetAppRegistryKey(), key) != settings::Result::kOk) {
        return "";
    }
    std::string host;
    if (key.ReadString(kSupportHostValue, host) != settings::Result::kOk || host.empty() ||
        host.size() > 253) {
        return "";
    }
    for (const char c : host) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') {
            return "";
        }
    }
    return host;
}
