// The program by the keyboard alone: every key goes to the widget that has the keyboard focus, as a
// keyboard's would, and no mouse is used. The first start's usage question is answered "Yes", an
// airplane is picked in the tree, the File tab is reached with Ctrl+Shift+Tab and the data sheet is
// saved as PDF through the program's own file dialog.
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <fstream>
#include <iterator>

#include "app/left_form.h"
#include "app/main_frame.h"
#include "app/testing/peers.h"
#include "app/tests/startup/startup_test_support.h"
#include "document/zephra_doc.h"
#include "htmlui/htm_dialog.h"
#include "services/ui/usage_consent_dlg.h"
#include "testing/event_loop_waits.h"
#include "testing/test_waits.h"

namespace startup_test {
namespace {

// One key on the keyboard: it reaches the focused widget (the active window when none has it).
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr) {
        target = QApplication::activeWindow();
    }
    ASSERT_NE(target, nullptr) << "no window takes the keyboard";
    QTest::keyClick(target, key, modifiers);
}

void Type(const QString& text) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClicks(target, text);
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

CHvsUsageDialog* ShownConsentQuestion() {
    for (CHTMDialog* dialog : CHTMDialog::Dialogs()) {
        if (auto* consent = dynamic_cast<CHvsUsageDialog*>(dialog);
            consent != nullptr && consent->IsVisible()) {
            return consent;
        }
    }
    return nullptr;
}

using KeyboardTest = CInstalledProgramTest;

TEST_F(KeyboardTest, ConsentAnsweredYesAndAPdfSavedByKeysAlone) {
    // A first start: no usage answer is stored yet.
    std::ofstream(m_user.UserSettingsFile()) << "{}\n";
    SZephraAppOptions options = m_user.Options(CInstallation::Get().Root() / "machine.json");
    auto launcher = std::make_shared<shell_testing::CRecordingLauncher>();
    options.launcher = launcher;
    CZephraApp app(std::move(options));

    // The question: Tab to "Yes" (past "More Information..." where the help page is installed),
    // Space selects it, Tab past "No" to "OK", Space presses it.
    std::string focusedBeforeOk;
    const auto focusedId = [](CHvsUsageDialog& question) {
        return question.Page()->Focus() ? question.Page()->Focus()->GetAttribute("id") : std::string();
    };
    widget_test::OnNextWindow<CHvsUsageDialog>(
        ShownConsentQuestion,
        [&](CHvsUsageDialog* question) {
            QApplication::setActiveWindow(question->m_hwnd.data());  // as the window manager does
            for (int tab = 0; tab < 3 && focusedId(*question) != "YES"; ++tab) {
                Press(Qt::Key_Tab);
            }
            Press(Qt::Key_Space);
            const CHTMElement yes = CHTMElement::GetRootElement(question->Page()).FindChildById("YES");
            EXPECT_TRUE(yes.GetState() & htmlengine::kStateChecked) << "Space selects the radio button";
            Press(Qt::Key_Tab);
            Press(Qt::Key_Tab);
            focusedBeforeOk = focusedId(*question);
            Press(Qt::Key_Space);
            if (!QTest::qWaitFor([&] { return !question->IsWindow(); }, test_waits::kWaitMs)) {
                ADD_FAILURE() << "the question is still open";
                question->EndDialog(1);
            }
        },
        "usage question");
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(focusedBeforeOk, "btnOk");
    EXPECT_NE(ReadFile(m_user.UserSettingsFile()).find("\"HVCOLLECTUSAGE\" : 1"), std::string::npos)
        << ReadFile(m_user.UserSettingsFile());

    // The tree has the keyboard: Down walks it, Right opens a folder, until the A320-200. Before each
    // key the walk waits, as a user waits for what the tree shows, until no level fills: the top level
    // and the folders fill while the event loop turns (the first folder opens by itself once the top
    // level is in), and a key given meanwhile moves over a level that is not there yet.
    CMainFrame& frame = *app.MainFrame();
    CZephraDoc& doc = *app.Document();
    QApplication::setActiveWindow(&frame);
    CSelectObjectTreeCtrl& tree = frame.LeftForm().Tree();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree.hasFocus(); }, test_waits::kWaitMs))
        << "the keyboard starts in the tree";
    for (int step = 0; step < 200 && !tree.currentIndex().data().toString().contains("A320-200"); ++step) {
        ASSERT_TRUE(tree_testing::WaitUntilFilled(tree)) << "step " << step;
        const QModelIndex current = tree.currentIndex();
        if (current.isValid() && tree.model()->hasChildren(current) && !tree.isExpanded(current)) {
            Press(Qt::Key_Right);
            ASSERT_TRUE(tree_testing::WaitUntilFilled(tree)) << "step " << step;
        }
        Press(Qt::Key_Down);
    }
    ASSERT_TRUE(tree.currentIndex().data().toString().contains("A320-200"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc.IsSelected(kA320); }, test_waits::kWaitMs));

    // Ctrl+Shift+Tab from Overview shows the File tab, whose first command takes the keyboard; Tab
    // goes down the column to "Create PDF...", Space presses it.
    Press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(doc.IsFileTabShown());
    auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->text(), "Print...");
    Press(Qt::Key_Tab);
    Press(Qt::Key_Tab);
    focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
    ASSERT_NE(focused, nullptr);
    ASSERT_EQ(focused->text(), "Create PDF...");

    // The save dialog: the name field has the keyboard; the path typed over the proposed name, Enter
    // saves.
    const std::filesystem::path pdf = m_user.Root() / "keys.pdf";
    widget_test::OnNextModal([&](QWidget* modal) {
        ASSERT_NE(qobject_cast<QFileDialog*>(modal), nullptr);
        QApplication::setActiveWindow(modal);  // as the window manager activates a new window
        if (!QTest::qWaitFor([] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; },
                             test_waits::kWaitMs)) {
            ADD_FAILURE() << "the name field has no keyboard";
            qobject_cast<QDialog*>(modal)->reject();
            return;
        }
        Press(Qt::Key_A, Qt::ControlModifier);
        Type(QString::fromStdString(pdf.string()));
        Press(Qt::Key_Return);
    });
    Press(Qt::Key_Space);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_EQ(ReadFile(pdf).rfind("%PDF-", 0), 0u);
    ASSERT_FALSE(launcher->launched.empty());
    EXPECT_EQ(launcher->launched.back().back(), pdf.string());

    // Ctrl+Q ends the program as "Exit" does.
    QApplication::setActiveWindow(&frame);  // back from the dialog, as the window manager does
    Press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return SZephraAppPeer::IsShutDown(app); }, test_waits::kWaitMs));
}

// The desktop's usual keys, typed wherever the keyboard is in the window: Ctrl+Tab and Ctrl+Page
// Down step to the next tab, Ctrl+Shift+Tab and Ctrl+Page Up back, round the three, and the document
// follows; Ctrl+P prints once something is selected.
TEST_F(KeyboardTest, DesktopKeysStepTheTabsAndPrint) {
    CZephraApp app(m_user.Options(CInstallation::Get().Root() / "machine.json"));
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.MainFrame();
    CZephraDoc& doc = *app.Document();
    QApplication::setActiveWindow(&frame);
    QTabBar& tabs = *frame.TopBar().Tabs();
    ASSERT_EQ(tabs.currentIndex(), CZephraDoc::TAB_OVERVIEW);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int tab;
    } steps[] = {{Qt::Key_Tab, Qt::ControlModifier, CZephraDoc::TAB_COMPARE},
                 {Qt::Key_Tab, Qt::ControlModifier, CZephraDoc::TAB_FILE},
                 {Qt::Key_PageDown, Qt::ControlModifier, CZephraDoc::TAB_OVERVIEW},
                 {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, CZephraDoc::TAB_FILE},
                 {Qt::Key_PageUp, Qt::ControlModifier, CZephraDoc::TAB_COMPARE},
                 {Qt::Key_PageUp, Qt::ControlModifier, CZephraDoc::TAB_OVERVIEW}};
    for (const auto& step : steps) {
        Press(step.key, step.modifiers);
        EXPECT_EQ(tabs.currentIndex(), step.tab) << "key " << step.key << " with " << step.modifiers.toInt();
        EXPECT_EQ(doc.IsFileTabShown(), step.tab == CZephraDoc::TAB_FILE);
    }

    int printDialogs = 0;
    QTimer watch;  // every modal window that shows is counted and cancelled
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++printDialogs;
            dialog->reject();
        }
    });
    watch.start(5);
    Press(Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(event_loop::RunTimersDueWithin(50));  // a dialog the key would open later, and the watch
    EXPECT_EQ(printDialogs, 0) << "nothing to print";
    ASSERT_TRUE(doc.SelectObject(kA320, false));
    Press(Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return printDialogs == 1; }, test_waits::kWaitMs))
        << "the print dialog, or the message that no printer is set up";
    watch.stop();
    app.ExitInstance();
}

}  // namespace
}  // namespace startup_test
