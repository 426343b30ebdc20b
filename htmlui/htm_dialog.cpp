#include "htmlui/htm_dialog.h"

#include <QApplication>
#include <QEventLoop>
#include <QIcon>
#include <QPixmap>
#include <QThread>
#include <QWindow>
#include <cassert>

#include "htmlui/htm_ctrl.h"
#include "htmlui/htm_page_text.h"
#include "platform/htmlengine/master_style.h"

namespace {

// Every constructed dialog, in construction order.
std::vector<CHTMDialog*>& DialogList() {
    static std::vector<CHTMDialog*> list;
    return list;
}

// The window for which the master style sheet was last set.
QPointer<QWidget>& MasterSheetHolder() {
    static QPointer<QWidget> holder;
    return holder;
}

void AssertUiThread() {
    assert(!QCoreApplication::instance() ||
           QThread::currentThread() == QCoreApplication::instance()->thread());
}

constexpr int kKeepOnTopIntervalMs = 200;
constexpr int kCloseRequestCode = 8;

}  // namespace

// A child dialog's watch on the window it fills: the parent's size, move and enabling reach the
// dialog as if they were its own window's.
class CHTMDialog::ParentHook : public QObject {
public:
    ParentHook(CHTMDialog* dialog, QWidget* parent) : dialog_(dialog), parent_(parent) {
        parent->installEventFilter(this);
    }
    ~ParentHook() override {
        if (parent_) {
            parent_->removeEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent_) {
            switch (event->type()) {
                case QEvent::Resize:
                    dialog_->HandleSize();
                    break;
                case QEvent::Move:
                    dialog_->HandleMove();
                    break;
                case QEvent::EnabledChange:
                    dialog_->HandleEnable(parent_->isEnabled());
                    break;
                default:
                    break;
            }
        }
        return false;
    }

private:
    CHTMDialog* dialog_;
    QPointer<QWidget> parent_;
};

CHTMDialog::CHTMDialog(std::string pageName, QWidget* parent)
    : m_parentHwnd(parent), m_pageName(std::move(pageName)), m_alive(std::make_shared<bool>(true)) {
    AssertUiThread();
    DialogList().push_back(this);
}

CHTMDialog::~CHTMDialog() {
    AssertUiThread();
    *m_alive = false;
    DestroyWindow();
    if (m_modalLoop) {
        m_modalLoop->quit();
    }
    auto& list = DialogList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// --- creating, running and closing

HtmlDialogWindow* CHTMDialog::CreateHostWindow() {
    m_resourceModule = CurrentHtmlResourceModule();
    if (m_pageText.empty()) {
        LoadPage(m_pageName, m_pageId, m_pageText);
    }
    HtmDialogStyles styles = StylesFromPage(m_pageText, m_extraStyle, m_child);
    m_style = styles.style;
    m_exStyle = styles.exStyle;
    m_resizeable = styles.resizeable;
    m_dontMonitor = styles.dontMonitor;
    m_splash = styles.splash;
    m_child = styles.child;
    if (m_hwnd) {
        return m_hwnd;
    }
    QWidget* qtParent = m_child ? m_parentHwnd.data() : nullptr;
    auto* window = new HtmlDialogWindow(this, qtParent, QtFlagsForStyle(m_style, m_exStyle));
    m_hwnd = window;
    window->KeepOnTopTimer().setInterval(kKeepOnTopIntervalMs);
    QObject::connect(&window->KeepOnTopTimer(), &QTimer::timeout, window, [window] {
        if (window->Dialog()) {
            window->Dialog()->HandleKeepOnTopTick();
        }
    });
    window->KeepOnTopTimer().start();
    if (m_child) {
        FillParent();  // the parent keeps its place; the child covers it
    } else {
        PlaceWindow(m_x, m_y, m_width, m_height);
    }
    HandleInit();
    return m_hwnd;
}

bool CHTMDialog::CreateWindowFor(QWidget* parent, bool show) {
    if (parent) {
        m_parentHwnd = parent;
    }
    CreateHostWindow();
    if (!m_hwnd) {
        return false;
    }
    if (!m_child && m_parentHwnd && m_parentHwnd->window()->windowHandle()) {
        // The window manager keeps an owned dialog above its owner.
        m_hwnd->winId();
        if (QWindow* handle = m_hwnd->windowHandle()) {
            handle->setTransientParent(m_parentHwnd->window()->windowHandle());
        }
    }
    if (show) {
        m_hwnd->show();
        m_hwnd->BringToTop();
        m_hwnd->activateWindow();
    }
    return true;
}

bool CHTMDialog::CreateAt(int x, int y, int width, int height) {
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
    CreateHostWindow();
    return IsWindow();
}

bool CHTMDialog::Create(QWidget* parent, bool show) {
    m_modal = false;
    return CreateWindowFor(parent, show);
}

bool CHTMDialog::CreateChild(QWidget* parent) {
    m_child = true;
    return Create(parent, true);
}

void CHTMDialog::EndDialog(int result) {
    m_result = result;
    if (m_hwnd) {
        m_hwnd->PostCloseRequest(result);
    }
}

bool CHTMDialog::SetTimer(unsigned id, int milliseconds) {
    if (!m_hwnd || id == kKeepOnTopTimerId) {
        return false;
    }
    m_hwnd->StartTimer(id, milliseconds);
    return true;
}

bool CHTMDialog::KillTimer(unsigned id) {
    if (!m_hwnd || id == kKeepOnTopTimerId) {
        return false;
    }
    m_hwnd->StopTimer(id);
    return true;
}

void CHTMDialog::PumpMessages() {
    PumpPendingMessages();
}

void CHTMDialog::PumpPendingMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int CHTMDialog::DoModal(QWidget* parent) {
    m_modal = true;
    m_closedForQuit = false;
    if (parent) {
        m_parentHwnd = parent;
    }
    if (!m_parentHwnd) {
        m_parentHwnd = QApplication::activeWindow();
    }
    if (!CreateWindowFor(nullptr, false)) {
        return m_result;
    }
    // A modal window of the application for as long as it runs: whatever is modal already (a Qt
    // dialog that opened it, say) no longer takes its input, and the program's quit finds it.
    m_hwnd->setWindowModality(Qt::ApplicationModal);
    m_hwnd->show();
    m_hwnd->BringToTop();
    m_hwnd->activateWindow();
    QPointer<QWidget> owner = m_parentHwnd;
    if (owner) {
        // The modality blocks every other window already. An HTML dialog that owns this one is also
        // disabled, which the keep-on-top timer reads; any other owner is left as it is, since
        // disabling a widget greys every window that belongs to it (Settings behind the update
        // notification, say).
        if (IsHtmlDialogWindow(owner)) {
            owner->setEnabled(false);
        }
        SetModalShimFor(owner, false);
    }
    std::shared_ptr<bool> alive = m_alive;
    QEventLoop loop;
    m_modalLoop = &loop;
    QObject::connect(m_hwnd.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
    if (m_hwnd) {
        loop.exec();
    }
    if (!*alive) {
        // The dialog was destroyed while it ran: only the owner is put right.
        if (owner) {
            owner->setEnabled(true);
            SetModalShimFor(owner, true);
        }
        return kResultCancel;
    }
    m_modalLoop = nullptr;
    if (owner) {
        owner->setEnabled(true);
        SetModalShimFor(owner, true);
        // A modal window that was up before this one (the dialog that opened it) takes the input
        // back; otherwise the owner does.
        QWidget* modal = QApplication::activeModalWidget();
        (modal != nullptr ? modal : owner.data())->activateWindow();
    }
    return m_result;
}

void CHTMDialog::CloseForQuit() {
    m_closedForQuit = true;
    if (!m_hwnd) {
        return;
    }
    if (m_parentHwnd) {
        m_parentHwnd->setEnabled(true);
    }
    DestroyWindow();
}

bool CHTMDialog::HandleClose(int reason) {
    if (!m_hwnd) {
        return false;
    }
    m_hwnd->KeepOnTopTimer().stop();
    if (!m_dontMonitor && reason == 0) {
        SHTMClickInfo info{CHTMElement(), kCloseRequestCode, "Close"};
        if (!OnElementClick(info)) {
            return false;
        }
    }
    if (!CanClose()) {
        return false;
    }
    if (m_parentHwnd) {
        m_parentHwnd->setEnabled(true);
        m_parentHwnd->activateWindow();
    }
    DestroyWindow();
    return true;
}

void CHTMDialog::DestroyWindow() {
    if (!m_hwnd) {
        return;
    }
    HtmlDialogWindow* window = m_hwnd;
    m_parentHook.reset();
    OnDestroy();
    m_body.AttachHandler(nullptr);
    m_body = CHTMElement();
    m_modalShim = CHTMElement();
    window->ReleaseDialog();
    window->KeepOnTopTimer().stop();
    window->hide();
    window->deleteLater();
    m_hwnd = nullptr;
    if (m_modalLoop) {
        m_modalLoop->quit();
    }
}

// --- initialisation

void CHTMDialog::HandleInit() {
    HtmlDialogWindow* window = m_hwnd;
    if (m_child && m_parentHwnd) {
        m_parentHook = std::make_unique<ParentHook>(this, m_parentHwnd);
    }
    QPointer<QWidget>& holder = MasterSheetHolder();
    if (!holder) {
        if (SetMasterStyleSheet("HTM_CTRL_MASTER", m_resourceModule)) {
            holder = window;
        }
    }
    if (m_pageText.empty()) {
        return;
    }
    htmlengine::HtmlPage& page = window->Page();
    page.SetDataRequest([window](const std::string& url) -> std::optional<std::string> {
        return window->Dialog() ? window->Dialog()->HandleDataRequest(url) : std::nullopt;
    });
    if (!page.Load(m_pageText, m_baseUrl)) {
        return;
    }
    CHTMElement root = CHTMElement::GetRootElement(&page);
    if (root.IsEmpty()) {
        return;
    }
    m_body = root.FindFirst("body");
    m_body.AttachHandler(this);
    if (m_resizeable) {
        m_body.SetAttribute("resizeable", "");
    }
    CHTMElement defaultButton = m_body.FindFirst("[role='default-button']");
    if (!defaultButton.IsEmpty() && !(defaultButton.GetState() & htmlengine::kStateActive)) {
        defaultButton.SetState(htmlengine::kStateActive, 0);
    }

    CHTMElement titleElement = root.FindFirst("title");
    std::string title = m_title.empty() ? titleElement.GetText() : m_title;
    QWidget* titled = m_child && m_parentHwnd ? m_parentHwnd.data() : window;
    titled->setWindowTitle(QString::fromStdString(title));
    SetIcon(m_iconName.empty() ? titleElement.GetAttribute("icon") : m_iconName);

    CHTMElement layout = root.FindChildById("QMDialogLayout");
    if (!layout.IsEmpty()) {
        m_width = DipToPixels(layout.GetAttributeInt("width", 100));
        m_height = DipToPixels(layout.GetAttributeInt("height", 100));
        m_x = layout.GetAttributeInt("x", -1);
        m_y = layout.GetAttributeInt("y", -1);
        if (m_x == -1 && m_y == -1) {
            CenterWindow();
        } else {
            PlaceWindow(m_x, m_y, m_width, m_height);
            StorePlacement();
        }
    }

    for (SHTMCtrlEntry& entry : m_controls) {
        if (entry.control) {
            entry.control->Bind();
            if (m_showTooltips) {
                entry.control->SetTooltip(m_tooltip);
            }
        }
    }
    if (m_showTooltips) {
        m_tooltip.Bind();
    }
    m_menu.Bind();
    m_menu.AddHandler(this, &CHTMDialog::OnMenuItemCommand, kMenuKeyCommand);
    window->setProperty("QMHTMDialog", 1);
    FitToMonitor();
    OnInitDialog();
    QPointer<HtmlDialogWindow> guard = window;
    QMetaObject::invokeMethod(
        window,
        [guard] {
            if (guard && guard->Dialog()) {
                guard->Dialog()->HandleAfterInit();
            }
        },
        Qt::QueuedConnection);
    window->update();
}

void CHTMDialog::HandleAfterInit() {
    htmlengine::HtmlPage* page = Page();
    CHTMElement root = CHTMElement::GetRootElement(page);
    if (root.IsEmpty()) {
        return;
    }
    CHTMElement defaultButton = root.FindFirst("[role='default-button']");
    if (!defaultButton.IsEmpty()) {
        if (!(defaultButton.GetState() & htmlengine::kStateFocus)) {
            defaultButton.SetState(htmlengine::kStateFocus, 0);
        }
    } else {
        m_hwnd->setFocus();
    }
    OnAfterInit();
    if (m_hwnd) {
        m_hwnd->SyncWithPage();
    }
}

// --- page

bool CHTMDialog::LoadPage(const std::string& name, int id, std::string& text) {
    const HtmlResourceModule* module = m_resourceModule ? m_resourceModule : CurrentHtmlResourceModule();
    std::optional<std::string> bytes =
        module->Find(name.empty() ? std::to_string(id) : name, kHtmlResourceType);
    if (!bytes) {
        return false;
    }
    text = ExpandPlaceholders(PageTextFromBytes(*bytes),
                              [this](const std::string& key) { return GetTemplateValue(key); });
    return !text.empty();
}

bool CHTMDialog::SetTitle(const std::string& title) {
    m_title = title;
    if (m_hwnd) {
        QWidget* titled = m_child && m_parentHwnd ? m_parentHwnd.data() : m_hwnd.data();
        titled->setWindowTitle(QString::fromStdString(title));
    }
    return true;
}

bool CHTMDialog::SetIcon(const std::string& name) {
    m_iconName = name;
    if (!m_hwnd) {
        return false;
    }
    if (name.empty()) {
        m_hwnd->setWindowIcon(QIcon());
        return false;
    }
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        return false;
    }
    const HtmlResourceModule* module = m_resourceModule ? m_resourceModule : CurrentHtmlResourceModule();
    std::optional<std::string> bytes = module->Find(name.substr(0, dot), name.substr(dot + 1));
    QPixmap pixmap;
    if (!bytes || !pixmap.loadFromData(reinterpret_cast<const uchar*>(bytes->data()),
                                       static_cast<unsigned>(bytes->size()))) {
        return false;
    }
    m_hwnd->setWindowIcon(QIcon(pixmap));
    return true;
}

std::optional<std::string> CHTMDialog::HandleDataRequest(const std::string& url, int* code) {
    int answer = 0;
    std::optional<std::string> data;
    const std::string key = DataRequestKey(url);
    auto entry = std::find_if(m_controls.begin(), m_controls.end(),
                              [&](const SHTMCtrlEntry& e) { return e.elementId == key; });
    if (entry != m_controls.end() && entry->control) {
        answer = entry->control->LoadData(url, data);
    } else {
        HtmResourceRequest request = ParseResourceRequest(key);
        if (request.kind == HtmResourceRequest::Kind::Discard) {
            answer = 1;
        } else if (request.kind == HtmResourceRequest::Kind::Resource) {
            const HtmlResourceModule* module =
                m_resourceModule ? m_resourceModule : CurrentHtmlResourceModule();
            data = module->Find(request.name, request.type);
            if (data && data->empty()) {
                data.reset();
                answer = 1;
            }
        }
    }
    if (code) {
        *code = answer;
    }
    return data;
}

void CHTMDialog::HandlePaint() {
    for (SHTMCtrlEntry& entry : m_controls) {
        if (entry.control) {
            entry.control->OnAfterPaint();
        }
    }
    OnPaint();
}

// --- controls

void CHTMDialog::RegisterControl(CHTMCtrl& control) {
    UnregisterControl(control.ElementId());
    m_controls.push_back({control.ElementId(), &control, 1});
}

void CHTMDialog::UnregisterControl(const std::string& elementId) {
    auto it = std::find_if(m_controls.begin(), m_controls.end(),
                           [&](const SHTMCtrlEntry& e) { return e.elementId == elementId; });
    if (it != m_controls.end()) {
        m_controls.erase(it);
    }
}

CHTMCtrl* CHTMDialog::ControlForElement(const CHTMElement& element) const {
    if (element.IsEmpty()) {
        return nullptr;
    }
    for (const SHTMCtrlEntry& entry : m_controls) {
        if (entry.control && entry.control->Element() == element) {
            return entry.control;
        }
    }
    return nullptr;
}

// --- modal shim

bool CHTMDialog::SetModalShim(bool remove) {
    CHTMElement root = CHTMElement::GetRootElement(Page());
    if (root.IsEmpty()) {
        return false;
    }
    if (!m_modalShim.IsEmpty()) {
        m_modalShim.RemoveFromShimContainer();
        m_modalShim.Detach();
        m_modalShim.Delete();
        m_modalShim = CHTMElement();
    }
    if (remove) {
        return true;
    }
    CHTMElement shim = root.CreateElement("div");
    root.Append(shim);
    shim.SetStyle("display", "none");
    shim.SetStyle("width", "1dip");
    shim.SetStyle("height", "1dip");
    shim.SetStyle("border", "0dip");
    shim.PutIntoShimContainer();
    m_modalShim = shim;
    if (m_hwnd) {
        m_hwnd->SyncWithPage();
    }
    return true;
}

bool CHTMDialog::SetModalShimFor(QWidget* window, bool remove) {
    CHTMDialog* dialog = DialogForWindow(window);
    if (!dialog) {
        return false;
    }
    if (remove && dialog->m_modalShim.IsEmpty()) {
        return true;  // nothing held
    }
    dialog->SetModalShim(remove);
    return true;
}

// --- process-wide

const std::vector<CHTMDialog*>& CHTMDialog::Dialogs() {
    AssertUiThread();
    return DialogList();
}

CHTMDialog* CHTMDialog::DialogForWindow(const QWidget* window) {
    if (!window) {
        return nullptr;
    }
    for (CHTMDialog* dialog : Dialogs()) {
        if (dialog->m_hwnd && dialog->m_hwnd.data() == window) {
            return dialog;
        }
    }
    return nullptr;
}

bool CHTMDialog::IsHtmlDialogWindow(const QWidget* window) {
    return DialogForWindow(window) != nullptr;
}

bool CHTMDialog::SetMasterStyleSheet(const std::string& resourceName, const HtmlResourceModule* module) {
    if (!module) {
        module = CurrentHtmlResourceModule();
    }
    std::optional<std::string> sheet = module->Find(resourceName, kHtmlResourceType);
    if (!sheet || sheet->empty()) {
        return false;
    }
    htmlengine::SetMasterStyleSheet(*sheet);
    return true;
}
