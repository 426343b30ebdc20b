#include "app/about_dialog.h"

#include <QApplication>
#include <QUrl>
#include <ctime>
#include <filesystem>

#include "htmlui/htm_element.h"
#include "platform/markup/markup_escape.h"
#include "platform/paths/ascii_text.h"
#include "platform/shell/shell_open.h"
#include "services/app_environment.h"
#include "services/product_version.h"
#include "vehicles/library/db_reader.h"

namespace {

constexpr const char* kAboutPage = "HVSDIALOGS_HTM_ABOUT";
constexpr int kKeyEscape = 27;

// Words of more characters than this are longer than the version column is wide.
constexpr qsizetype kLongestUnbrokenWord = 20;

// Plain text as markup that wraps at its blanks (HtmlEscape makes every blank a non-breaking one,
// which would keep a long library text on one line, running out of the box). A word too long for
// the column, such as a library text without blanks, is given one element per character: the page
// breaks a line between any two elements, so the word wraps instead of being cut.
std::string WrappingText(const std::string& text) {
    QString markup;
    for (const QString& word : QString::fromStdString(text).split(QLatin1Char(' '))) {
        if (!markup.isEmpty()) {
            markup += QLatin1Char(' ');
        }
        if (word.size() <= kLongestUnbrokenWord) {
            markup += word.toHtmlEscaped();
            continue;
        }
        for (const char32_t c : word.toUcs4()) {
            markup += QStringLiteral("<span>") + QString::fromUcs4(&c, 1).toHtmlEscaped() +
                      QStringLiteral("</span>");
        }
    }
    return markup.toStdString();
}

bool FileExists(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

}  // namespace

CHTMAboutDlg::CHTMAboutDlg(QWidget* parent) : CHTMDialog(kAboutPage, parent) {
    RegisterControl(m_close);
}

bool CHTMAboutDlg::IsCtrlDown() const {
    return (QApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
}

void CHTMAboutDlg::SetCellHtml(const std::string& id, const std::string& html) {
    CHTMElement cell = CHTMElement::GetRootElement(Page()).FindChildById(id);
    if (!cell.IsEmpty()) {
        cell.SetHtml(html);
    }
}

void CHTMAboutDlg::SetReleaseNotesLink(const std::string& id, const std::string& path) {
    if (!FileExists(path)) {
        return;
    }
    const std::string url =
        QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString();
    // The opener refuses files it was not told of; this one the box offers, so it may open.
    shell::GetShellOpener().AllowFile(path);
    // The address as an attribute value: nothing in it (a quote, an entity's text) reads as markup.
    SetCellHtml(id, "<a href=\"" + markup::Escaped(url, markup::EMarkupPlace::kAttributeValue) +
                        "\">Open release notes (HTML)</a>");
}

void CHTMAboutDlg::OnClose(CHTMCtrl&, SHTMCtrlEventArgs&) {
    EndDialog(kResultOk);
}

bool CHTMAboutDlg::OnKey(const htmlengine::NodePtr& element, htmlengine::Event& event) {
    // Enter presses the page's default button, Close; Esc closes the box as well, which the page
    // cannot say (its one button is the default, not the cancel button).
    if (event.code == htmlengine::kKeyDown && event.keyCode == kKeyEscape) {
        EndDialog(kResultCancel);
        return true;
    }
    return CHTMDialog::OnKey(element, event);
}

bool CHTMAboutDlg::OnInitDialog() {
    m_close.AddHandler(this, &CHTMAboutDlg::OnClose, 0);
    SetTitle("About " + GetProductName());
    SetCellHtml("txtProgVersion", "Program: " + WrappingText(GetProgramVersion()));
    const std::string library = GetLibraryVersion();
    CHTMElement libraryCell = CHTMElement::GetRootElement(Page()).FindChildById("txtSODVersion");
    if (!libraryCell.IsEmpty()) {
        libraryCell.SetStyle("display", library.empty() ? "none" : "block");
        if (!library.empty()) {
            libraryCell.SetHtml("Library: " + WrappingText(library));
        }
    }
    SetReleaseNotesLink("txtProgRelNotes", GetProgramReleaseNotesPath());
    SetReleaseNotesLink("txtSodRelNotes", GetLibraryReleaseNotesPath());
    if (ShowGraphicMode() || IsCtrlDown()) {
        // The page engine draws in software only.
        const int caps = Page() != nullptr ? Page()->GraphicsCaps() : 0;
        if (caps == 1 || caps == 2) {
            SetCellHtml("txtExtraInfo", "Graphic mode: Software<br/>&nbsp;");
        } else if (caps == 3) {
            SetCellHtml("txtExtraInfo", "Graphic mode: Hardware<br/>&nbsp;");
        }
    }
    FitHeightToPage();
    return true;
}

std::string FormatAboutLibraryVersion(int major, const std::string& versionText,
                                      const std::string& headerText, const std::string& buildText) {
    std::string text = std::to_string(major) + "." + versionText;
    if (!headerText.empty()) {
        text += " " + headerText;
    }
    return text + " (" + buildText + ")";
}

std::string CHTMAboutDialog::GetProductName() {
    return ::GetProductName();
}

std::string CHTMAboutDialog::GetProgramVersion() {
    return CModuleVersion().GetVersionText();
}

std::string CHTMAboutDialog::GetLibraryVersion() {
    const std::string version = CModuleVersion().GetVersionText();
    const int major = std::atoi(version.c_str());
    return FormatAboutLibraryVersion(major, GetLibraryVersionText(),
                                     CSODefDBReader::Instance().GetStoredLibraryDescription(),
                                     GetLibraryBuildText());
}

std::string CHTMAboutDialog::GetProgramReleaseNotesPath() {
    return GetHelpFolder() + "/" + GetProgramReleaseNotesFileName();
}

std::string CHTMAboutDialog::GetLibraryReleaseNotesPath() {
    std::string folder = GetLibraryFolder();
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder + GetLibraryReleaseNotesFileName();
}

std::string CHTMAboutDialog::GetTemplateValue(const std::string& key) {
    const std::string lower = paths::AsciiLowered(key);
    if (lower == "*prod") {
        return ::GetProductName();
    }
    if (lower == "*buildyear") {
        return std::to_string(CopyrightYear());
    }
    if (lower == "*htmlcomponent") {
        return "litehtml and gumbo (both under open-source licences: BSD 3-Clause and Apache 2.0)";
    }
    if (lower == "*companyname") {
        return GetCopyrightHolder();
    }
    return {};
}

int CopyrightYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

void RunAboutBox(QWidget* parent) {
    CHTMAboutDialog dialog(parent);
    dialog.DoModal(parent);
}
