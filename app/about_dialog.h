// The About box: an HTML dialog with the product name, the program and library versions, links to
// the release notes when their files exist and, on request (Ctrl held while it opens), the graphics
// mode of the page engine. Its Close button, Enter and Esc close it. CHTMAboutDlg loads and fills the
// page; CHTMAboutDialog answers for this program.
//
// The desktop opener opens only files the program lets it: the box allows exactly the release-notes
// files it links to.
#pragma once

#include <string>

#include "htmlui/htm_button_ctrl.h"
#include "htmlui/htm_dialog.h"

class CHTMAboutDlg : public CHTMDialog {
public:
    explicit CHTMAboutDlg(QWidget* parent = nullptr);

    virtual std::string GetProductName() = 0;
    virtual std::string GetProgramVersion() = 0;
    virtual std::string GetLibraryVersion() { return {}; }
    virtual std::string GetProgramReleaseNotesPath() = 0;
    virtual std::string GetLibraryReleaseNotesPath() { return {}; }
    virtual bool ShowGraphicMode() { return false; }

    bool OnKey(const htmlengine::NodePtr& element, htmlengine::Event& event) override;

protected:
    bool OnInitDialog() override;
    // Whether the Ctrl key is held while the dialog starts.
    virtual bool IsCtrlDown() const;

private:
    void SetCellHtml(const std::string& id, const std::string& html);
    void SetReleaseNotesLink(const std::string& id, const std::string& path);
    void OnClose(CHTMCtrl& sender, SHTMCtrlEventArgs& args);

    CHTMButtonCtrl m_close{"btnClose", &m_hwnd};
};

class CHTMAboutDialog : public CHTMAboutDlg {
public:
    using CHTMAboutDlg::CHTMAboutDlg;

    std::string GetProductName() override;
    std::string GetProgramVersion() override;
    std::string GetLibraryVersion() override;
    std::string GetProgramReleaseNotesPath() override;
    std::string GetLibraryReleaseNotesPath() override;
    std::string GetTemplateValue(const std::string& key) override;
};

// "3.012 (5)": the program's major number, the library's three-digit version, the library's header
// text when there is one, and its second number in parentheses. The header text is shown as text.
std::string FormatAboutLibraryVersion(int major, const std::string& versionText,
                                      const std::string& headerText, const std::string& buildText);

// The year the program's copyright lines name: the current local year, as the page footers have it.
int CopyrightYear();

// Shows a new About box modally; the active window becomes its parent.
void RunAboutBox(QWidget* parent);
