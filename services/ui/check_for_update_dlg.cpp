#include "services/ui/check_for_update_dlg.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#include "htmlui/html_text.h"
#include "htmlui/window_frame.h"
#include "services/ui/update_check_activity.h"
#include "services/ui/update_check_wait.h"

namespace {

constexpr const char* kCaption = "Automatic Updates Notification";

// The box as wide as its caption needs in the title bar, at the least: a short message would leave
// "Automatic Updates Notification" cut.
void FitCaption(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid != nullptr) {
        const int width = WidthForWindowTitle(box.windowTitle(), &box);
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(),
                      0, 1, grid->columnCount());
    }
}

bool AskDismissQuestion(QWidget* owner) {
    QMessageBox box(QMessageBox::Question, kCaption,
                    "Are you sure you do not want to see these updates again ?",
                    QMessageBox::Yes | QMessageBox::No, owner);
    FitCaption(box);
    return box.exec() == QMessageBox::Yes;
}

// Shows the row and its name, or takes the row out of the layout; answers whether it shows. The
// name's cell cuts a long name at its right edge: the whole name shows as the cell's tooltip, as
// text, on as many lines as the tooltip's width needs (its blanks stay blanks).
bool ShowRow(CHTMElement& row, CHTMElement& name, bool available, const std::string& text) {
    if (available) {
        name.SetHtml(HtmlEscape(text));  // names from the network show as text, never as markup
        name.SetAttribute("SELFTOOLTIP", "");
        name.SetAttribute("tooltip", QString::fromStdString(text).toHtmlEscaped().toStdString());
        return true;
    }
    row.SetStyle("display", "none");
    return false;
}

}  // namespace

CHTMCheckForUpdateDlg::CHTMCheckForUpdateDlg(QWidget* parent, CCheckForUpdateView* view)
    : CHTMDialog("HTM_DLG_CHECKFORUPDATE", parent), m_confirmDismiss(AskDismissQuestion), m_view(view) {
    m_showTooltips = true;  // the offers' names
    RegisterControl(m_dismiss);
    RegisterControl(m_close);
    RegisterControl(m_viewUpdate);
    RegisterControl(m_viewUpgrade);
    RegisterControl(m_viewLibraryUpdate);
    RegisterControl(m_autoCheck);
}

bool CHTMCheckForUpdateDlg::OnInitDialog() {
    m_dismiss.AddHandler(this, &CHTMCheckForUpdateDlg::OnDismiss, 0);
    m_close.AddHandler(this, &CHTMCheckForUpdateDlg::OnClose, 0);
    m_viewUpdate.AddHandler(this, &CHTMCheckForUpdateDlg::OnViewUpdate, 0);
    m_viewLibraryUpdate.AddHandler(this, &CHTMCheckForUpdateDlg::OnViewUpdate, 0);
    m_viewUpgrade.AddHandler(this, &CHTMCheckForUpdateDlg::OnViewUpgrade, 0);
    m_autoCheck.AddHandler(this, &CHTMCheckForUpdateDlg::OnAutoCheck, 0);

    CHTMElement root = CHTMElement::GetRootElement(Page());
    CHTMElement updateName = root.FindChildById("divUpdateName");
    CHTMElement upgradeName = root.FindChildById("divUpgradeName");
    CHTMElement libraryUpdateName = root.FindChildById("divLibraryUpdateName");
    CHTMElement updateText = root.FindChildById("divUpdateText");
    CHTMElement upgradeText = root.FindChildById("divUpgradeText");
    CHTMElement updateRow = root.FindChildById("divUpdateRow");
    CHTMElement upgradeRow = root.FindChildById("divUpgradeRow");
    CHTMElement libraryUpdateRow = root.FindChildById("divLibraryUpdateRow");

    m_autoCheck.SetCheck(m_checkAtStartup);
    const Hv::Http::CHvCheckForUpdatePresenter* presenter = m_view ? m_view->GetPresenter() : nullptr;
    if (presenter != nullptr && presenter->GetProductCode() >= Hv::Http::kFirstLibraryProductCode) {
        updateText.SetHtml(HtmlEscape("A free library update is available:"));
        m_upgradeAvailable = false;
        m_libraryUpdateAvailable = false;
    }
    if (m_manual) {
        m_dismiss.SetDisplay(false);
        m_close.SetStyle("margin-left", "104px");
    }
    ShowRow(updateRow, updateName, m_updateAvailable, m_updateName);
    if (ShowRow(upgradeRow, upgradeName, m_upgradeAvailable, m_upgradeName)) {
        upgradeText.SetHtml(HtmlEscape("A free upgrade is available:"));
    }
    ShowRow(libraryUpdateRow, libraryUpdateName, m_libraryUpdateAvailable, m_libraryUpdateName);
    // The window is as high as the page with the rows it shows.
    SetSize(DipToPixels(kUpdateDialogWidthDip), m_height);
    FitHeightToPage();
    return true;
}

void CHTMCheckForUpdateDlg::OnDismiss(CHTMCtrl&, SHTMCtrlEventArgs&) {
    if (m_confirmDismiss && m_confirmDismiss(m_hwnd)) {
        DismissUpdates();
        EndDialog(1);
    }
}

void CHTMCheckForUpdateDlg::OnClose(CHTMCtrl&, SHTMCtrlEventArgs&) {
    EndDialog(1);
}

void CHTMCheckForUpdateDlg::OnViewUpdate(CHTMCtrl&, SHTMCtrlEventArgs&) {
    if (m_view != nullptr && m_view->GetPresenter() != nullptr) {
        m_view->GetPresenter()->OpenUpdate();
    }
}

void CHTMCheckForUpdateDlg::OnViewUpgrade(CHTMCtrl&, SHTMCtrlEventArgs&) {
    if (m_view != nullptr && m_view->GetPresenter() != nullptr) {
        m_view->GetPresenter()->OpenUpgrade();
    }
}

void CHTMCheckForUpdateDlg::OnAutoCheck(CHTMCtrl&, SHTMCtrlEventArgs&) {
    m_checkAtStartup = m_autoCheck.m_checked;
}

CCheckForUpdateView::CCheckForUpdateView(QWidget* mainWindow, QWidget* windowToHide)
    : m_dialog(std::make_unique<CHTMCheckForUpdateDlg>(mainWindow, this)), m_windowToHide(windowToHide) {}

CCheckForUpdateView::~CCheckForUpdateView() = default;

void CCheckForUpdateView::FillData(bool updateAvailable, const std::string& updateName, bool upgradeAvailable,
                                   const std::string& upgradeName, bool checkAtStartup, bool manual) {
    m_dialog->m_updateAvailable = updateAvailable;
    m_dialog->m_updateName = updateName;
    m_dialog->m_upgradeAvailable = upgradeAvailable;
    m_dialog->m_upgradeName = upgradeName;
    m_dialog->m_checkAtStartup = checkAtStartup;
    m_dialog->m_manual = manual;
}

bool CCheckForUpdateView::RunModal() {
    if (m_windowToHide) {
        m_windowToHide->hide();
    }
    m_dialog->DoModal(nullptr);
    return !m_dialog->ClosedForQuit();
}

std::unique_ptr<ICheckForUpdateView> CCheckForUpdateUi::CreateView() {
    return std::make_unique<CCheckForUpdateView>(m_mainWindow, m_windowToHide);
}

std::unique_ptr<Hv::Http::CUpdateCheckWait> CCheckForUpdateUi::CreateWait(std::chrono::milliseconds timeLimit,
                                                                          bool manual) {
    return std::make_unique<CQtUpdateCheckWait>(timeLimit, manual, m_mainWindow);
}

void CCheckForUpdateUi::ShowNoUpdatesFound() {
    ShowMessage("No updates were found.");
}

void CCheckForUpdateUi::ShowNoUpdateAddress() {
    ShowMessage("No update address is configured");
}

void CCheckForUpdateUi::ShowCheckFailed(const std::string& reason) {
    ShowMessage(
        QStringLiteral("The check for updates could not be completed.\n\n") + QString::fromStdString(reason),
        true);
}

void CCheckForUpdateUi::ShowMessage(const QString& text, bool warning) {
    QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::NoIcon, kCaption, text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);  // the reason may quote the network's words
    FitCaption(box);
    box.exec();
}

bool CheckForUpdates(bool manual, const std::string& programVersion, const std::string& libraryVersion,
                     QWidget* mainWindow, QWidget* windowToHide, std::chrono::milliseconds timeLimit) {
    const CUpdateCheckRun running;
    CCheckForUpdateUi ui(mainWindow, windowToHide);
    return CheckForUpdates(manual, programVersion, libraryVersion, ui, timeLimit);
}
