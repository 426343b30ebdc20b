#include "app/splash_dlg.h"

#include <utility>

CHTMSplashDlg::CHTMSplashDlg(QWidget* parent) : CHTMDialog("HVSDIALOGS_HTM_SPLASH", parent) {}

void CHTMSplashDlg::Show(bool /*visible*/, int /*seconds*/) {}

void CHTMSplashDlg::WaitAndPump() {}

std::string CHTMSplashDlg::GetTemplateValue(const std::string& /*key*/) {
    return {};
}

void CHTMSplashDlg::OnTimer(unsigned /*id*/) {}

void CHTMSplashDlg::OnMainClick() {}

CHTMZPHSplash::CHTMZPHSplash(std::string versionText, QWidget* parent)
    : CHTMSplashDlg(parent), m_versionText(std::move(versionText)) {}
