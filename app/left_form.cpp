#include "app/left_form.h"

#include <QApplication>
#include <QResizeEvent>
#include <QTimer>
#include <iterator>

#include "document/zephra_doc.h"
#include "platform/shell/shell_open.h"
#include "services/help.h"
#include "services/usage_report_manager.h"
#include "vehicles/library/data_base.h"
#include "vehicles/library/data_helicopter.h"
#include "widgets/dialog_units.h"
#include "widgets/message_box_dlg.h"
#include "widgets/top_bar.h"

namespace {

constexpr std::uint32_t kFirstNonLibraryId = 1000000;
constexpr int kButtonMargin = 5;

struct SFileButton {
    int top;
    int bottom;
    const char* text;
    int id;
};

constexpr SFileButton kFileButtons[] = {
    {2, 22, "Print...", CLeftForm::ID_FILE_PRINT},
    {22, 42, "Print setup...", CLeftForm::ID_FILE_PRINT_SETUP},
    {42, 62, "Create PDF...", CLeftForm::ID_FILE_PDF},
    {67, 87, "Settings...", CLeftForm::ID_SETTINGS},
    {92, 112, "Help...", CLeftForm::ID_HELP},
    {112, 132, "About Zephra...", CLeftForm::ID_ABOUT},
    {132, 152, "Request Support...", CLeftForm::ID_SUPPORT},
    {157, 177, "Exit", CLeftForm::ID_APP_EXIT},
};

// Whether a modal window showed while the watch lived.
class CModalWindowWatch : public QObject {
public:
    CModalWindowWatch() { QApplication::instance()->installEventFilter(this); }
    ~CModalWindowWatch() override { QApplication::instance()->removeEventFilter(this); }
    CModalWindowWatch(const CModalWindowWatch&) = delete;
    CModalWindowWatch& operator=(const CModalWindowWatch&) = delete;
    bool Seen() const { return m_seen; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            const auto* widget = static_cast<QWidget*>(watched);
            m_seen = m_seen || (widget->isWindow() && widget->isModal());
        }
        return false;
    }

private:
    bool m_seen = false;
};

}  // namespace

std::atomic<std::uint32_t>& RequestedObjectId() {
    static std::atomic<std::uint32_t> word{0};
    return word;
}

CSODefObjectFilter MakeLeftPaneFilter(bool compareMode) {
    CSODefObjectFilter filter;
    CSODefObjectInfo& kinds = filter.BeginClause(compareMode ? 0 : 1, 0);
    kinds.Flags = compareMode ? object_flags::kAirplane : object_flags::kAirplane | object_flags::kHelicopter;
    kinds.PendingMask = kinds.Flags;
    filter.BeginSecondGroup();
    CSODefObjectInfo& hidden = filter.BeginClause(0, 2);
    hidden.Flags = object_flags::kHiddenInPane;
    hidden.PendingMask = hidden.Flags;
    filter.EndClause();
    filter.Template().LinkIds = {0};
    filter.Finish();
    return filter;
}

CLeftForm::CLeftForm(CZephraDoc& doc, QWidget* parent, std::shared_ptr<IObjectTreeSource> source)
    : QWidget(parent), m_doc(doc) {
    const SDialogBaseUnits base = DialogBaseUnits(DialogFont());
    // However small the window, the File tab's column of commands stays whole.
    setMinimumHeight(std::end(kFileButtons)[-1].bottom + kFileButtons[0].top);
    m_tree = new CSelectObjectTreeCtrl(this, std::move(source));
    m_addButton = new QPushButton("Add >>", this);
    m_addButton->setFixedSize(DialogUnitsToPixelsX(50, base), DialogUnitsToPixelsY(14, base));
    connect(m_addButton, &QPushButton::clicked, this, &CLeftForm::OnAddClicked);
    // Printing and printer setup are the document's commands; "Print" and "PDF" count as tools used.
    m_handlers[ID_FILE_PRINT] = [this] {
        RecordToolUse("Print");
        m_doc.OnCommand(CZephraDoc::ID_FILE_PRINT);
    };
    m_handlers[ID_FILE_PRINT_SETUP] = [this] { m_doc.OnCommand(CZephraDoc::ID_FILE_PRINT_SETUP); };
    m_handlers[ID_FILE_PDF] = [this] {
        RecordToolUse("PDF");
        m_doc.CreatePdf();
    };
    m_handlers[ID_HELP] = [] {
        if (TakeHelpRequest()) {  // a double click opens the help once
            ShowHelpTopic(0);
        }
    };
    m_handlers[ID_SUPPORT] = [this] {
        if (!m_supportHost.empty()) {
            shell::GetShellOpener().OpenOrTell("https://" + m_supportHost + kSupportPath,
                                               "Can not open the support page:");
        }
    };
    m_handlers[ID_APP_EXIT] = [this] { window()->close(); };
    m_doc.AddObserver(this);
}

CLeftForm::~CLeftForm() {
    m_doc.RemoveObserver(this);
}

void CLeftForm::InitialUpdate() {
    SetUpTree();
    OnDocumentUpdate(HINT_SELECTION_CHANGED);
    // The request of the program's own command line, or one handed over meanwhile, once the add
    // button tells the mode.
    TakeHandOverRequest();
}

void CLeftForm::SetCommandHandler(int commandId, std::function<void()> handler) {
    m_handlers[commandId] = std::move(handler);
}

void CLeftForm::OnFileCommand(int commandId) {
    const auto it = m_handlers.find(commandId);
    if (it == m_handlers.end() || !it->second) {
        return;
    }
    const CModalWindowWatch watch;
    it->second();
    // The keyboard comes back from a window the command opened to the command's button, also when
    // the column was made anew meanwhile (Settings -> OK rebuilds the pages).
    if (watch.Seen() && m_doc.IsFileTabShown()) {
        FocusFileCommand(commandId);
    }
}

void CLeftForm::SetUpTree() {
    m_tree->SetFolderKinds({0, 1, 2, 4});
    m_tree->SetBuildFilter(MakeLeftPaneFilter(false));
    m_tree->SetTextSource(&m_doc);  // refills with a rebuilt table
    m_tree->SetEventSink(this);
    ApplyModeFilter();
}

void CLeftForm::ApplyModeFilter() {
    m_tree->SetDisplayFilter(MakeLeftPaneFilter(m_doc.GetMode() == CZephraDoc::MODE_COMPARE));
}

void CLeftForm::OnDocumentUpdate(int hint) {
    if (hint == HINT_SEARCH_PICK) {
        m_tree->SelectObject(m_doc.m_nSearchPickId);
        m_doc.SelectObject(m_doc.m_nSearchPickId, true);
        return;
    }
    if (hint >= HINT_COMPARED_OBJECT && hint <= HINT_COMPARED_OBJECT + 4) {
        unsigned id = 0;
        const auto index = static_cast<std::size_t>(hint - HINT_COMPARED_OBJECT);
        if (m_doc.GetHelicopter()) {
            id = m_doc.GetHelicopter()->m_objectInfo.Handle.GetId();
        } else if (index < m_doc.GetAirplanes().size()) {
            id = m_doc.GetAirplanes()[index]->m_objectInfo.Handle.GetId();
        }
        if (id != 0) {
            m_tree->SelectObject(id);
        }
    }
    if (hint == HINT_SETTINGS_CHANGED) {
        SetUpTree();
    } else if (hint == HINT_MODE_CHANGED) {
        ApplyModeFilter();
    }
    // The keyboard stays in the pane: the File tab's first command takes it when the tab shows, the
    // tree when the tab is left, and a command keeps it when the column is made anew.
    const bool fileTabShown = hint == HINT_FILE_TAB_SHOWN;
    const bool fileTabLeft = hint == HINT_FILE_TAB_LEFT;
    if (m_doc.IsFileTabShown()) {
        const bool focusInPane = isAncestorOf(QApplication::focusWidget());
        m_tree->hide();
        m_addButton->hide();
        ShowFileButtons(true);
        if (fileTabShown || focusInPane || QApplication::focusWidget() == nullptr) {
            FocusFileCommand(fileTabShown ? 0 : m_focusedCommand);
        }
    } else {
        ShowFileButtons(false);
        m_tree->show();
        if (fileTabLeft || QApplication::focusWidget() == nullptr) {
            m_tree->setFocus(Qt::OtherFocusReason);
        }
    }
    UpdateAddButton();
}

void CLeftForm::FocusFileCommand(int commandId) {
    QPushButton* target = nullptr;
    for (std::size_t i = 0; i < m_fileButtons.size(); ++i) {
        QPushButton* button = m_fileButtons[i];
        if (button->isEnabled() && (target == nullptr || kFileButtons[i].id == commandId)) {
            target = button;
            if (kFileButtons[i].id == commandId) {
                break;
            }
        }
    }
    if (target != nullptr) {
        target->setFocus(Qt::TabFocusReason);
    }
}

void CLeftForm::ShowFileButtons(bool show) {
    m_focusedCommand = 0;
    for (std::size_t i = 0; i < m_fileButtons.size(); ++i) {
        if (m_fileButtons[i]->hasFocus()) {
            m_focusedCommand = kFileButtons[i].id;
        }
        delete m_fileButtons[i];
    }
    m_fileButtons.clear();
    if (!show) {
        return;
    }
    const bool printable = m_doc.HasSelection();
    for (const SFileButton& spec : kFileButtons) {
        auto* button = new QPushButton(QString::fromLatin1(spec.text), this);
        // 2 pixels of the form on either side: the whole button shows, none of it under the splitter bar.
        button->setGeometry(2, spec.top, width() - 4, spec.bottom - spec.top);
        // Reached by Tab (a click leaves the focus where it is); Space and Enter run it.
        button->setFocusPolicy(Qt::TabFocus);
        button->setAutoDefault(true);
        if (spec.id == ID_FILE_PRINT || spec.id == ID_FILE_PDF) {
            button->setEnabled(printable);
        } else if (spec.id == ID_SUPPORT && m_supportHost.empty()) {
            button->setEnabled(false);
            button->setToolTip(QString::fromLatin1(kNoSupportHostTip));
        }
        const int id = spec.id;
        connect(button, &QPushButton::clicked, this, [this, id] { OnFileCommand(id); });
        button->show();
        m_fileButtons.push_back(button);
    }
}

void CLeftForm::OnObjectEvent(const SObjTreeEvent& event) {
    SelectAndReport(static_cast<unsigned>(event.objectId), event.kind != 0);
}

void CLeftForm::SelectAndReport(unsigned objectId, bool add) {
    const bool selected = m_doc.SelectObject(objectId, add);
    UpdateAddButton();
    const std::optional<SSelectionFailure>& failure = m_doc.GetSelectionFailure();
    if (!selected && failure && failure->objectId == objectId) {
        ShowMessageBoxNoCheck(QString::fromStdString(failure->message), QString());
    }
}

void CLeftForm::OnTreeMouseOver() {
    m_doc.m_bMouseOverTree = true;
    if (!m_tree->hasFocus() && !CTopBar::IsSearchFocused()) {
        QTimer::singleShot(0, this, [this] { m_tree->setFocus(Qt::OtherFocusReason); });
    }
}

void CLeftForm::OnAddClicked() {
    SelectAndReport(static_cast<unsigned>(m_tree->GetSelectedObjectId()), true);
}

void CLeftForm::UpdateAddButton() {
    OnSize(width(), height());
    if (m_addButton->isHidden()) {
        return;
    }
    const int id = m_tree->GetSelectedObjectId();
    if (id == 0) {
        m_addButton->setEnabled(false);
        return;
    }
    const unsigned handle = static_cast<unsigned>(id) < kFirstNonLibraryId ? static_cast<unsigned>(id) : 0;
    if (m_doc.IsSelected(handle)) {
        m_addButton->setEnabled(true);
        m_addButton->setText("Remove");
    } else {
        m_addButton->setEnabled(m_doc.GetAirplanes().size() < CZephraDoc::kMaxCompared);
        m_addButton->setText("Add");
    }
}

void CLeftForm::OnSize(int w, int h) {
    if (m_tree->isHidden()) {
        return;
    }
    if (!m_firstLayoutDone) {
        m_firstLayoutDone = true;
        UpdateAddButton();
        return;
    }
    if (m_doc.GetMode() == CZephraDoc::MODE_COMPARE) {
        m_addButton->show();
        const QSize size = m_addButton->size();
        m_addButton->move(w - size.width() - kButtonMargin, h - size.height() - kButtonMargin);
        m_tree->setGeometry(0, 0, w, h - size.height() - 2 * kButtonMargin);
    } else {
        m_addButton->hide();
        m_tree->setGeometry(0, 0, w, h);
    }
}

void CLeftForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    OnSize(event->size().width(), event->size().height());
    for (QPushButton* button : m_fileButtons) {
        button->resize(event->size().width(), button->height());
    }
    emit Moved();
}

void CLeftForm::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    emit Moved();
}

void CLeftForm::TakeHandOverRequest() {
    std::atomic<std::uint32_t>& word = RequestedObjectId();
    const std::uint32_t id = word.load();
    if (id == 0 || id >= kFirstNonLibraryId) {
        return;
    }
    word.store(0);
    if (m_addButton->isHidden()) {
        m_tree->SelectObject(id);
    }
}
