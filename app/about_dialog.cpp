#include "app/about_dialog.h"

#include <QApplication>
#include <QUrl>
#include <filesystem>

#include "htmlui/htm_element.h"
#include "htmlui/html_text.h"
#include "services/app_environment.h"
#include "services/product_version.h"
#include "vehicles/library/db_reader.h"

namespace {

constexpr const char* kAboutPage = "HVSDIALOGS_HTM_ABOUT";
constexpr const char* kBuildYear = "2018";

bool FileExists(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

}  // namespace

CHTMAboutDlg::CHTMAboutDlg(QWidget* parent) : CHTMDialog(kAboutPage, parent) {}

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
    SetCellHtml(id, "<a href='" + HtmlEscape(url) + "'>Open release notes (HTML)</a>");
}

bool CHTMAboutDlg::OnInitDialog() {
    SetTitle("About " + GetProductName());
    SetCellHtml("txtProgVersion", "Program: " + HtmlEscape(GetProgramVersion()));
    const std::string library = GetLibraryVersion();
    CHTMElement libraryCell = CHTMElement::GetRootElement(Page()).FindChildById("txtSODVersion");
    if (!libraryCell.IsEmpty()) {
        libraryCell.SetStyle("display", library.empty() ? "none" : "block");
        if (!library.empty()) {
            libraryCell.SetHtml("Library: " + HtmlEscape(library));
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
    std::string lower = key;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (lower == "*prod") {
        return ::GetProductName();
    }
    if (lower == "*buildyear") {
        return kBuildYear;
    }
    if (lower == "*htmlcomponent") {
        return "litehtml and gumbo (both under open-source licences: BSD 3-Clause and Apache 2.0)";
    }
    if (lower == "*companyname") {
        return "Harvane Inc.";
    }
    return {};
}

void RunAboutBox(QWidget* parent) {
    CHTMAboutDialog dialog(parent);
    dialog.DoModal(parent);
}
