// The left pane of the main window: the object tree with, in Compare mode, an "Add"/"Remove" button
// below it; in the File tab a column of command buttons instead. It turns the tree's events into
// selections of the document, follows the document's hints and takes the object a second start of
// the program hands over through the hand-over word.
#pragma once

#include <QPushButton>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/object_tree_ctrl.h"
#include "document/update_hint.h"

class CZephraDoc;

// The object a second start of the program asks for: 0 = none, a library id (below 1000000) = select
// it. Written with each request a later start hands over (and with the program's own command line),
// read and cleared by CLeftForm::TakeHandOverRequest.
std::atomic<std::uint32_t>& RequestedObjectId();

// The tree filter of the left pane: airplanes and helicopters (airplanes only in Compare mode),
// without objects hidden from the pane and without linked objects.
CSODefObjectFilter MakeLeftPaneFilter(bool compareMode);

class CLeftForm : public QWidget, public CSelectObjectTreeCtrlEvent, public CZephraDocObserver {
    Q_OBJECT
public:
    enum ECommand : int {
        ID_FILE_PRINT = 1017,
        ID_FILE_PRINT_SETUP = 1018,
        ID_FILE_PDF = 1019,
        ID_APP_EXIT = 1020,
        ID_SETTINGS = 1021,
        ID_ABOUT = 1022,
        ID_HELP = 1024,
        ID_SUPPORT = 1025,
    };
    // The support page sits at this path on the maker's helpdesk host, which the installation names
    // in its machine settings (the same host as the history's support-case links).
    static constexpr const char* kSupportPath = "/software/en/helpdesk";
    // Why "Request Support..." is greyed out in an installation that names no helpdesk host.
    static constexpr const char* kNoSupportHostTip =
        "Not available: this installation names no support web site (machine setting SupportCaseHost).";

    // The document must outlive the form. `source` replaces the library's tree table (tests).
    explicit CLeftForm(CZephraDoc& doc, QWidget* parent = nullptr,
                       std::shared_ptr<IObjectTreeSource> source = {});
    ~CLeftForm() override;

    // Sets up the tree and selects the object the command line or a later start asked for meanwhile;
    // the frame calls it once both panes exist.
    void InitialUpdate();

    // What a File-tab button does beyond the built-in print, printer setup, PDF, help, support and
    // exit actions: Settings and About are handed in by the frame.
    void SetCommandHandler(int commandId, std::function<void()> handler);
    // The helpdesk host "Request Support..." opens; with none set the button is disabled and its tip
    // says why.
    void SetSupportHost(std::string host) { m_supportHost = std::move(host); }
    // Runs a File-tab command (1017 to 1029; those without an action do nothing).
    void OnFileCommand(int commandId);

    CSelectObjectTreeCtrl& Tree() { return *m_tree; }
    QPushButton& AddButton() { return *m_addButton; }
    const std::vector<QPushButton*>& FileButtons() const { return m_fileButtons; }

    void OnDocumentUpdate(int hint) override;
    void OnObjectEvent(const SObjTreeEvent& event) override;
    void OnTreeMouseOver() override;

    // Takes the object request of the hand-over word: once the form is set up, and whenever a later
    // start has handed a request over (nothing watches the word in between, so an idle program sleeps).
    void TakeHandOverRequest();
    void UpdateAddButton();

signals:
    // The form moved or changed size: the frame lays out the top bar again.
    void Moved();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void SetUpTree();
    void ApplyModeFilter();
    void ShowFileButtons(bool show);
    // Gives the keyboard focus to the File tab's command (its first enabled one when that is not).
    void FocusFileCommand(int commandId);
    // Lays the tree and, in Compare mode, the add button out in a client area of that size.
    void OnSize(int width, int height);
    void OnAddClicked();
    // Selects the object in the document; one that does not load is named in a message with what
    // is wrong with it.
    void SelectAndReport(unsigned objectId, bool add);

    CZephraDoc& m_doc;
    CSelectObjectTreeCtrl* m_tree = nullptr;
    QPushButton* m_addButton = nullptr;
    std::vector<QPushButton*> m_fileButtons;  // in the order of kFileButtons
    int m_focusedCommand = 0;                 // the command whose button had the focus when the column went
    std::map<int, std::function<void()>> m_handlers;
    bool m_firstLayoutDone = false;
    std::string m_supportHost;
};
