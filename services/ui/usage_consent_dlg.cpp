#include "services/ui/usage_consent_dlg.h"

#include "htmlui/htm_element.h"
#include "platform/paths/ascii_text.h"
#include "services/help.h"
#include "services/product_version.h"

CHvsUsageDlgBase::CHvsUsageDlgBase(const std::string& pageName, QWidget* parent)
    : CHTMDialog(pageName, parent) {
    m_result = kConsentAnswerLater;
    RegisterControl(m_ok);
    RegisterControl(m_later);
    RegisterControl(m_moreInfo);
}

bool CHvsUsageDlgBase::OnInitDialog() {
    m_ok.AddHandler(this, &CHvsUsageDlgBase::OnOk, 0);
    m_moreInfo.AddHandler(this, &CHvsUsageDlgBase::OnMoreInfo, 0);
    m_later.AddHandler(this, &CHvsUsageDlgBase::OnLater, 0);
    SetClientSizeDip(kConsentDialogWidthDip, kConsentDialogHeightDip);
    const bool done = OnInitDone();
    // The page as it will show decides its form; the window is as high as the page then.
    ChooseLayoutForScreen();
    CenterWindow();
    FitHeightToPage();
    return done;
}

void CHvsUsageDlgBase::ChooseLayoutForScreen() {
    // A screen too low for the page with the window's frame (a small screen at 125 %) takes the
    // page's compact form, with less room between its parts.
    if (PageHeight() > HeightRoom()) {
        m_body.SetAttribute("class", "compact");
    }
}

void CHvsUsageDlgBase::OnOk(CHTMCtrl&, SHTMCtrlEventArgs&) {
    CHTMElement chosen = CHTMElement::GetRootElement(Page()).FindFirst("[name='yesno']:checked");
    const bool consent = !chosen.IsEmpty() && chosen.GetAttributeInt("value", 0) == 1;
    EndDialog(consent ? kConsentAnswerYes : kConsentAnswerNo);
}

void CHvsUsageDlgBase::OnLater(CHTMCtrl&, SHTMCtrlEventArgs&) {
    EndDialog(kConsentAnswerLater);
}

CHvsUsageDialog::CHvsUsageDialog(QWidget* parent) : CHvsUsageDlgBase("HTM_DLG_USAGEREPORTREGISTER", parent) {}

bool CHvsUsageDialog::OnInitDone() {
    if (GetInstalledHelpTopicPage(kUsageDataHelpTopic).empty()) {
        CHTMElement::GetRootElement(Page()).FindChildById("divMoreInfo").SetStyle("display", "none");
    }
    return true;
}

void CHvsUsageDialog::OnMoreInfo(CHTMCtrl&, SHTMCtrlEventArgs&) {
    if (TakeHelpRequest()) {  // a double click opens the help once
        ShowHelpTopic(kUsageDataHelpTopic);
    }
}

std::string CHvsUsageDialog::GetTemplateValue(const std::string& key) {
    return paths::EqualsIgnoringAsciiCase(key, "*PROD") ? GetProductName() : std::string();
}

int RunUsageConsentDialog() {
    CHvsUsageDialog dialog(nullptr);
    return dialog.DoModal(nullptr);
}
