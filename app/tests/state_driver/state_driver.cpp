// A zephra process for the quit tests. It starts the program as zephra does, on the installation its
// environment names, and tells on standard output what the user would see:
//   shown <title>        a window showed (its class name when it has no title)
//   message <text>       the program's message box showed this text (line breaks as " | ")
//   open <argument>      the program asked the desktop to open something (nothing is started)
//   tip <id> <x> <y> <w> <h>  an element of an HTML dialog that has a tooltip, in the dialog's view
//   link <id> <x> <y> <w> <h>  a link of an HTML dialog, in the dialog's view
//   tooltip <text>       the HTML dialog's tooltip showed this text; "tooltip hidden" when it hid
//   tooltip box <x> <y> <w> <h> in <x> <y> <w> <h>   where it showed in the dialog's view, and the
//                        part of the view where it can show
//   requested <id>       at the stage "splash": the object the command line's request asked for (0
//                        for none), as start-up put it in the hand-over word
//   selected <ids>       the objects the document shows changed ("none" after some were shown)
//   stage <name>         start-up reached the stage (see SZephraAppOptions::onStage); "stage quit"
//                        when the program takes a quit request, a quit signal among them
// With a command it then does what a user would do with the File tab's buttons:
//   settings   "Settings...", where it picks another regulation and unticks "Check on Startup"
//   settingsok "Settings...", where it picks another regulation, distance unit and fill colour,
//              flips "Check on Startup" and the usage consent, and confirms with OK; then says
//              "settings confirmed"; started with /selobj=<id>, once that page shows
//   checknow   "Settings...", then its "Check Now"
//   settingscolor  "Settings...", then its fill colour's button, whose colour choice shows over it
//   pdf        "Create PDF..." once a page shows (start it with /selobj=<id>)
//   print      "Print..." once a page shows (start it with /selobj=<id>); prints on the printer the
//              print dialog offers ("print dialog accepted") and answers OK to every message box (Cancel
//              where a question offers it and ZEPHRA_TEST_ANSWER is "cancel"); with
//              ZEPHRA_TEST_PRINT_DIALOG_HOLD naming a file, the print dialog says "print dialog shown"
//              and is accepted only once that file exists; tells the news of the main window's status
//              bar ("status <text>"); a message that offers to save the pages as PDF instead is answered
//              "Create PDF..." where ZEPHRA_TEST_ANSWER is "pdf", the pages then saved as
//              $ZEPHRA_TEST_PDF (every command answers that offer with "Close" otherwise)
//   printsetup "Print setup..." once a page shows (start it with /selobj=<id>); answers OK to every
//              message box; once its dialog knows what the printer offers (or why no printer is
//              asked) says "print setup dialog: <its line under the printer>", chooses the paper
//              ZEPHRA_TEST_SETUP_PAPER names in ZEPHRA_TEST_SETUP_ORIENTATION ("landscape"; portrait
//              when unset) and confirms ("print setup accepted"), or cancels without a paper named;
//              with ZEPHRA_TEST_PDF set, once the setup has ended, saves the pages there with "Create
//              PDF..." and says "pdf saved". Both say "print system asked" while the printer waits for
//              the print system's answer before its dialog
//   printsetupok  "Print setup..." once a page shows (start it with /selobj=<id>); answers OK to every
//              message box; once the setup dialog knows what its printer offers, turns the page
//              (landscape for portrait and back) and confirms with OK ("print setup confirmed", said
//              before OK is pressed)
//   savepdf    "Create PDF..." once a page shows (start it with /selobj=<id>), saved as
//              $ZEPHRA_TEST_PDF ("pdf dialog confirmed", said before it is confirmed)
//              These two and settingsok wait for the main window to be active, say "file tab <x> <y>"
//              with the middle of the File tab's "Exit" on the screen before they press the File
//              tab's button, and "closed <title>" once the dialog where the user confirms has ended
//              These and pdf, about and settings say "command ended" once the button's command has
//              ended, its messages shown and answered.
//   hold       once a page shows (start it with /selobj=<id>) and the main window is active, says
//              "ready"; with ZEPHRA_TEST_HOLD "now" it then says "holding" and holds the user-interface
//              thread in a read that never returns, as a library call that waits on a service that
//              never answers; with "shutdown" it does so when the shut-down deletes the main window
//              With ZEPHRA_TEST_HOLD "message", whatever the command, the user-interface thread is held so
//              as the program's message box shows ("holding")
//   printthensetup  once a page shows (start it with /selobj=<id>) and the main window has the
//              keyboard, says "ready"; once a print is asked for (Ctrl+P, which the test gives), cancels
//              its dialog once the dialog knows what its printer offers or why not ("print dialog
//              cancelled: <its line under the printer>") and answers OK to every message box; once the
//              print has ended, presses "Print setup..." ("print setup asked"), and says "print setup
//              dialog shown" when its dialog shows, or "print setup ended" when it ended without one
//   about      "About Zephra..."
//   filetab    once a page shows (start it with /selobj=<id>) and the main window has the keyboard,
//              shows the File tab and, once the program has taken that, says "file tab <x> <y>" with
//              the middle of its "Exit" on the screen
//   splash     nothing, but the splash holds start-up for 5 s instead of none
//   openquit   sends itself SIGTERM as the library begins to open and says "sigterm sent"
//   install    answers "Install now" when a new library is offered at start-up, and OK to every other
//              message box
//   keys       once a page shows (start it with /selobj=<id>), puts the keyboard in the top bar's
//              search box and says "ready"; then tells where the keyboard goes:
//   focus <control>   the keyboard focus moved to the top bar's search, history, pages, zoom or fill
//                     control, or to a widget of another class (its class name)
//   savesettings  answers OK to every message box, then does what settingsok does
//   opener     opens through the desktop (xdg-open, found on PATH; the program ZEPHRA_TEST_OPENER names
//              in its place, when it is set: the super-user's run finds programs only in the system's
//              folders) instead of telling "open", answers
//              OK to every message box, says "ready" once a page shows (start it with /selobj=<id>)
//              and the main window is active, and "tab <index>" at each change of the top bar's tab;
//              once the File tab shows, "help button <x> <y>" with the middle of its "Help..." on the
//              screen; where ZEPHRA_TEST_OPENER names the opener, "opening <argument>" as it starts it;
//              and "input taken <mouse or the key's name>" once it has handled a release of a mouse
//              button or a key
//   dialogs    answers OK to every message box; once a page shows (start it with /selobj=<id>) opens
//              "Create PDF..." and cancels it, opens it again and saves the PDF as $ZEPHRA_TEST_PDF,
//              opens "Print...", "Print setup..." and "About Zephra..." and cancels each, saying
//              "<dialog> cancelled" ("print refused" or "print setup refused" when "Print..." or
//              "Print setup..." brings a message instead of its dialog), presses "Help...", then does
//              what settingsok does
//   tree       tells how the tree fills and opens its largest class folder (see CTreeWatch); the
//              whole table is built as the tree fills
//   treeahead  as tree, with the program's own splash wait, during which the table's groups are
//              built: says "table entries <n>" when the wait has ended
//   treequit   as tree, and once the count of entries read and the tree's paints have moved while
//              the top level fills, sends itself SIGTERM and says "sigterm sent"
//   panecursors  gives the status bar's panes cursors and says where they are (see SetPaneCursors)
//   watch      once a page shows and the main window has the keyboard (also while the start-up check
//              waits), says "ready"; then tells every move of the focus as "keys" does (a File-tab
//              command by its text), each page the preview turns to:
//   page <n>   the preview shows page n
//   checknow <on|off>  a Settings window shows whose "Check Now" can (or cannot) be pressed, and
//                      each change of that
//   layout     once a page shows (start it with /selobj=<id>), and again whenever the main window has
//              kept a new size for 200 ms, shows the Overview, Compare and File tabs in turn and tells
//              for each its shown controls (buttons, lists, labels, tabs, the tree, the preview; not
//              the parts of a control), in the main window's pixels, then shows Overview again:
//   layout <tab index> <window width> <height>
//   control <name> <x> <y> <w> <h> <x> <y> <w> <h>   the control whole, then the part its parents let
//                                                    show; <name> has no blanks
//   layout told <window width> <height>
// ZEPHRA_TEST_CA_FILE names a certificate that the update check trusts; ZEPHRA_TEST_CHECK_LIMIT_MS, when
// set, how long the start-up's update check may wait for the service.
//   zephra_state_driver [settings|settingsok|checknow|settingscolor|pdf|savepdf|print|printsetup|
//                        printsetupok|printthensetup|
//                        hold|about|splash|
//                        filetab|openquit|install|keys|savesettings|
//                        opener|dialogs|tree|treeahead|treequit|panecursors|watch|layout]
//                       [the arguments of zephra: selobj=<id> and its other forms]
#include <unistd.h>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/left_form.h"
#include "app/main_frame.h"
#include "app/object_tree_ctrl.h"
#include "app/quit_signal_thread.h"
#include "app/quit_watchdog.h"
#include "app/selobj_request.h"
#include "app/settings_dialog.h"
#include "app/start_environment.h"
#include "app/status_bar.h"
#include "app/testing/peers.h"
#include "app/testing/tree_waits.h"
#include "app/zephra_app.h"
#include "document/view/zephra_view.h"
#include "document/zephra_doc.h"
#include "htmlui/htm_dialog.h"
#include "platform/printengine/qt/print_dialogs.h"
#include "platform/shell/shell_open.h"
#include "services/http_client_manager.h"
#include "services/testing/peers.h"
#include "vehicles/library/data_base.h"
#include "vehicles/library/object_tree.h"
#include "widgets/message_box_dlg.h"
#include "widgets/testing/message_box_text.h"
#include "widgets/top_bar.h"
#include "widgets/tt_combo_box.h"

namespace {

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// How many message boxes have shown so far.
int g_messagesShown = 0;

// Holds the calling thread for good (below).
[[noreturn]] void HoldForGood();

// Tells what the program would open instead of opening it.
class CTellingLauncher : public shell::ILauncher {
public:
    shell::SLaunch Launch(const std::vector<std::string>& argv, shell::EndHandler) override {
        Say("open " + (argv.empty() ? std::string() : argv.back()));
        return {};
    }
};

// Starts the program `opener` names where the program starts xdg-open, as the program starts it, and
// tells how it went by the name the program gave it.
class CTestOpenerLauncher : public shell::ILauncher {
public:
    explicit CTestOpenerLauncher(std::string opener) : m_opener(std::move(opener)) {}
    shell::SLaunch Launch(const std::vector<std::string>& argv, shell::EndHandler onEnd) override {
        if (argv.empty() || argv[0] != "xdg-open") {
            return m_spawn.Launch(argv, std::move(onEnd));
        }
        Say("opening " + argv.back());
        std::vector<std::string> started = argv;
        started[0] = m_opener;
        const auto named = [opener = m_opener, given = argv[0]](shell::SLaunch launch) {
            if (const std::size_t at = launch.cause.find(opener); at != std::string::npos) {
                launch.cause.replace(at, opener.size(), given);
            }
            return launch;
        };
        return named(m_spawn.Launch(started, [named, onEnd = std::move(onEnd)](const shell::SLaunch& end) {
            if (onEnd) {
                onEnd(named(end));
            }
        }));
    }

private:
    std::string m_opener;
    shell::SpawnLauncher m_spawn;
};

QPushButton* FileButton(CMainFrame& frame, const QString& text) {
    for (QPushButton* button : frame.LeftForm().FileButtons()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

// Every top-level window that shows is told once; the Settings window gets the command's changes
// first.
class CWindowWatch : public QObject {
public:
    explicit CWindowWatch(std::string command) : m_command(std::move(command)) {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] { Look(); });
        m_timer.start();
    }

    // Tells each window that shows and has not been told yet.
    void Look() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible() || m_told.contains(window)) {
                continue;
            }
            m_told.push_back(window);
            if (auto* settings = qobject_cast<CSettingsDlg*>(window)) {
                OnSettings(*settings);
            }
            const QString title = window->windowTitle();
            Say("shown " +
                (title.isEmpty() ? std::string(window->metaObject()->className()) : title.toStdString()));
            if (auto* frame = qobject_cast<CMainFrame*>(window); frame != nullptr && m_command == "print") {
                QObject::connect(frame->statusBar(), &QStatusBar::messageChanged, [](const QString& text) {
                    if (!text.isEmpty()) {
                        Say("status " + text.toStdString());
                    }
                });
            }
            if (auto* box = qobject_cast<CMessageBoxDlg*>(window)) {
                ++g_messagesShown;
                Say("message " + widget_test::ShownMessage(*box).replace("\n", " | ").toStdString());
                if (qEnvironmentVariable("ZEPHRA_TEST_HOLD") == "message") {
                    QTimer::singleShot(0, [] { HoldForGood(); });
                }
                if (m_command == "install" || m_command == "savesettings" || m_command == "opener" ||
                    m_command == "dialogs" || m_command == "print" || m_command == "printsetup" ||
                    m_command == "printsetupok" || m_command == "printthensetup") {
                    PressInstallNow(*box);
                }
            }
            if (auto* print = qobject_cast<printengine::PrintDialog*>(window);
                print != nullptr && m_command == "print") {
                AcceptPrintDialog(print);
            }
            if (auto* dialog = qobject_cast<QDialog*>(window);
                dialog != nullptr && qobject_cast<CMessageBoxDlg*>(window) == nullptr &&
                (m_command == "settingsok" || m_command == "printsetupok" || m_command == "savepdf")) {
                QObject::connect(dialog, &QDialog::finished,
                                 [title] { Say("closed " + title.toStdString()); });
            }

            if (auto* save = qobject_cast<QFileDialog*>(window);
                save != nullptr && (m_command == "savepdf" || m_command == "print")) {
                QPointer<QFileDialog> guard = save;
                QTimer::singleShot(0, [guard] {
                    if (auto* name = guard ? guard->findChild<QLineEdit*>("fileNameEdit") : nullptr) {
                        name->setText(qEnvironmentVariable("ZEPHRA_TEST_PDF"));
                        Say("pdf dialog confirmed");
                        static_cast<QDialog*>(guard.data())->accept();
                    }
                });
            }
            if (auto* setup = qobject_cast<printengine::PrinterSetupDialog*>(window);
                setup != nullptr && (m_command == "printsetup" || m_command == "printsetupok")) {
                AnswerSetupDialog(setup, m_command == "printsetupok");
            }
            if (CHTMDialog* dialog = CHTMDialog::DialogForWindow(window)) {
                TellElements(*dialog, "[tooltip]", "tip");
                TellElements(*dialog, "a", "link");
            }
        }
        WatchTooltip();
        m_told.removeAll(nullptr);
        for (QPointer<QWidget>& window : m_told) {
            if (window && !window->isVisible()) {
                window = nullptr;  // told again when it shows again
            }
        }
        m_told.removeAll(nullptr);
    }

private:
    // The elements of the dialog's page that `selector` finds, where they lie in its view, each on a
    // line that starts with `head`.
    static void TellElements(CHTMDialog& dialog, const char* selector, const std::string& head) {
        htmlengine::HtmlPage* page = dialog.Page();
        if (page == nullptr) {
            return;
        }
        std::vector<CHTMElement> elements;
        CHTMElement::GetRootElement(page).GetChilds(selector, elements);
        for (const CHTMElement& element : elements) {
            const QRect box = page->BorderBox(*element.Element()).value_or(QRect());
            Say(head + " " + element.GetAttribute("id") + " " + std::to_string(box.x()) + " " +
                std::to_string(box.y()) + " " + std::to_string(box.width()) + " " +
                std::to_string(box.height()));
        }
    }

    // Tells the top-most HTML dialog's tooltip as it shows and hides.
    void WatchTooltip() {
        CHTMDialog* dialog = CHTMDialog::FindTopMostHtmlDialog();
        const CHTMElement tooltip = dialog != nullptr ? dialog->m_tooltip.Element() : CHTMElement();
        const bool shown = !tooltip.IsEmpty() && tooltip.Element()->Popup().has_value();
        if (shown == m_tooltipShown) {
            return;
        }
        m_tooltipShown = shown;
        if (!shown) {
            Say("tooltip hidden");
            return;
        }
        Say("tooltip " +
            QString::fromStdString(tooltip.GetText()).replace(QChar(0x00A0), QChar(' ')).toStdString());
        htmlengine::HtmlPage& page = *dialog->Page();
        const auto text = [](const QRect& box) {
            return std::to_string(box.x()) + " " + std::to_string(box.y()) + " " +
                   std::to_string(box.width()) + " " + std::to_string(box.height());
        };
        Say("tooltip box " + text(page.BorderBox(*tooltip.Element()).value_or(QRect())) + " in " +
            text(page.ShownArea(*tooltip.Element()).value_or(QRect())));
    }

    // Accepts the print dialog once it knows what its printer offers, and once the file
    // ZEPHRA_TEST_PRINT_DIALOG_HOLD names exists where it names one (the test changes the print system
    // meanwhile).
    static void AcceptPrintDialog(printengine::PrintDialog* print) {
        const QString hold = qEnvironmentVariable("ZEPHRA_TEST_PRINT_DIALOG_HOLD");
        if (!hold.isEmpty()) {
            Say("print dialog shown");
        }
        auto* poll = new QTimer(print);
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, print, [print, poll, hold, askedAgain = 0]() mutable {
            // A print service of the test's own on a loaded machine may take longer than the program
            // waits for an answer: the printer is chosen again then, which asks again, as a user would.
            auto* printers = print->findChild<QComboBox*>(QStringLiteral("printers"));
            if (print->Offer() == nullptr && !print->Status().startsWith(QStringLiteral("Asking ")) &&
                printers != nullptr && printers->count() > 1 && askedAgain < 5) {
                ++askedAgain;
                const int chosen = printers->currentIndex();
                printers->setCurrentIndex((chosen + 1) % printers->count());
                printers->setCurrentIndex(chosen);
                return;
            }
            if (print->Offer() == nullptr || (!hold.isEmpty() && !QFileInfo::exists(hold))) {
                return;
            }
            poll->stop();
            Say("print dialog accepted");
            print->accept();
        });
        poll->start();
    }

    // Once the printer setup knows what its printer offers, or why no printer is asked, says "print
    // setup dialog: <its line under the printer>" and chooses the paper ZEPHRA_TEST_SETUP_PAPER names
    // (by the printer's name for it) and ZEPHRA_TEST_SETUP_ORIENTATION's orientation and confirms
    // ("print setup accepted"); without a paper named it cancels. With `turnThePage` it turns the page
    // instead (landscape for portrait and back), says "print setup confirmed" and confirms: each
    // confirmation changes the stored setup.
    static void AnswerSetupDialog(printengine::PrinterSetupDialog* setup, bool turnThePage) {
        auto* poll = new QTimer(setup);
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, setup, [setup, poll, turnThePage] {
            if (setup->Offer() == nullptr) {
                return;
            }
            poll->stop();
            Say("print setup dialog: " + setup->Status().replace("\n", " | ").toStdString());
            if (turnThePage) {
                for (const char* side : {"portrait", "landscape"}) {
                    if (auto* turn = setup->findChild<QAbstractButton*>(side);
                        turn != nullptr && !turn->isChecked()) {
                        turn->click();
                        break;
                    }
                }
                Say("print setup confirmed");
                setup->accept();
                return;
            }
            const QString paper = qEnvironmentVariable("ZEPHRA_TEST_SETUP_PAPER");
            auto* papers = setup->findChild<QComboBox*>(QStringLiteral("papers"));
            if (paper.isEmpty() || papers == nullptr || papers->findData(paper) < 0) {
                setup->reject();
                return;
            }
            papers->setCurrentIndex(papers->findData(paper));
            const QString orientation = qEnvironmentVariable("ZEPHRA_TEST_SETUP_ORIENTATION");
            if (auto* turn = setup->findChild<QAbstractButton*>(
                    orientation.isEmpty() ? QStringLiteral("portrait") : orientation)) {
                turn->click();
            }
            Say("print setup accepted");
            setup->accept();
        });
        poll->start();
    }

    // "Install now" of the question that offers a new library, OK of any other box; Cancel of a box
    // that offers it when ZEPHRA_TEST_ANSWER is "cancel", and of the offer to save the pages as PDF
    // unless it is "pdf".
    static void PressInstallNow(CMessageBoxDlg& box) {
        QPointer<CMessageBoxDlg> guard = &box;
        QTimer::singleShot(0, [guard] {
            if (!guard) {
                return;
            }
            for (QPushButton* button : guard->findChildren<QPushButton*>()) {
                if (button->isVisible() && button->text().remove('&') == "Install now") {
                    button->click();
                    return;
                }
            }
            const QString answer = qEnvironmentVariable("ZEPHRA_TEST_ANSWER");
            QPushButton* ok = guard->Button(CMessageBoxDlg::kOk);
            const bool pdfOffer = ok != nullptr && ok->text().remove('&') == "Create PDF...";
            if (QPushButton* cancel = guard->Button(CMessageBoxDlg::kCancel);
                cancel != nullptr && cancel->isVisible() &&
                (answer == "cancel" || (pdfOffer && answer != "pdf"))) {
                cancel->click();
                return;
            }
            if (ok != nullptr && ok->isVisible()) {
                ok->click();
            }
        });
    }

    void OnSettings(CSettingsDlg& settings) {
        const bool confirm =
            m_command == "settingsok" || m_command == "savesettings" || m_command == "dialogs";
        if (m_command == "settings" || confirm) {
            settings.Regulation().setCurrentIndex((settings.Regulation().currentIndex() + 1) %
                                                  settings.Regulation().count());
            settings.StartupCheck().setChecked(!settings.StartupCheck().isChecked());
        }
        if (confirm) {
            settings.DistanceUnit().setCurrentIndex((settings.DistanceUnit().currentIndex() + 1) %
                                                    settings.DistanceUnit().count());
            settings.FillColor().SetColor(0x123456);
            settings.Consent().setChecked(!settings.Consent().isChecked());
            QPointer<CSettingsDlg> guard = &settings;
            QTimer::singleShot(0, [guard] {
                if (!guard) {
                    return;
                }
                for (QPushButton* button : guard->findChildren<QPushButton*>()) {
                    if (button->text() == QStringLiteral("OK")) {
                        button->click();
                        Say("settings confirmed");
                    }
                }
            });
        } else if (m_command == "checknow") {
            QPointer<CSettingsDlg> guard = &settings;
            QTimer::singleShot(0, [guard] {
                if (guard) {
                    guard->CheckNowButton().click();
                }
            });
        } else if (m_command == "settingscolor") {
            QPointer<CSettingsDlg> guard = &settings;
            QTimer::singleShot(0, [guard] {
                if (guard) {
                    guard->FillColor().click();
                }
            });
        }
    }

    std::string m_command;
    QTimer m_timer;
    QList<QPointer<QWidget>> m_told;
    bool m_tooltipShown = false;
};

// The top bar's control that is, or holds, the widget: its name; else the widget's class name.
std::string FocusName(QWidget* widget) {
    const CTopBar* bar = TheTopBar();
    if (bar != nullptr) {
        const struct {
            int id;
            const char* name;
        } controls[] = {{CTopBar::kSearchBox, "search"},
                        {CTopBar::kHistoryButton, "history"},
                        {CTopBar::kPageList, "pages"},
                        {CTopBar::kZoomList, "zoom"},
                        {CTopBar::kFillList, "fill"}};
        for (const auto& control : controls) {
            QWidget* shown = bar->Control(control.id);
            if (shown == widget || shown->isAncestorOf(widget)) {
                return control.name;
            }
        }
    }
    if (auto* button = qobject_cast<QPushButton*>(widget);
        button != nullptr && qobject_cast<CLeftForm*>(button->parentWidget()) != nullptr) {
        return button->text().toStdString();
    }
    return widget->metaObject()->className();
}

// Tells, once the main window shows a page and has the keyboard, what the "watch" command tells.
class CProgramWatch : public QObject {
public:
    explicit CProgramWatch(CZephraApp& app) : m_app(app) {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] { Look(); });
        m_timer.start();
    }

private:
    void Look() {
        CMainFrame* frame = m_app.MainFrame();
        if (frame == nullptr || m_app.View() == nullptr) {
            return;
        }
        if (!m_ready) {
            if (m_app.Document()->GetAirplanes().empty() || !frame->isActiveWindow() ||
                QApplication::focusWidget() == nullptr) {
                return;
            }
            m_ready = true;
            connect(qApp, &QApplication::focusChanged, this, [](QWidget*, QWidget* now) {
                if (now != nullptr) {
                    Say("focus " + FocusName(now));
                }
            });
            Say("ready");
        }
        const int page = m_app.View()->Preview().CurrentPage();
        if (page != m_page) {
            m_page = page;
            Say("page " + std::to_string(page));
        }
        CSettingsDlg* settings = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* shown = qobject_cast<CSettingsDlg*>(window); shown != nullptr && shown->isVisible()) {
                settings = shown;
            }
        }
        const int checkNow = settings == nullptr ? -1 : settings->CheckNowButton().isEnabled() ? 1 : 0;
        if (checkNow != m_checkNow && checkNow >= 0) {
            Say(checkNow == 1 ? "checknow on" : "checknow off");
        }
        m_checkNow = checkNow;
    }

    CZephraApp& m_app;
    QTimer m_timer;
    bool m_ready = false;
    int m_page = 0;
    int m_checkNow = -1;  // -1 no Settings window shows
};

// Runs `then` once, when a page shows and the main window is active (and the keyboard has its first
// place, where `withFocus`): looked at every 10 ms until then.
void OnceAPageShows(CZephraApp& app, std::function<void(CMainFrame&)> then, bool withFocus = false) {
    auto* timer = new QTimer(&app);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [&app, timer, withFocus, then = std::move(then)] {
        CMainFrame* frame = app.MainFrame();
        if (frame == nullptr || app.Document()->GetAirplanes().empty() || !frame->isActiveWindow() ||
            (withFocus && QApplication::focusWidget() == nullptr)) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        then(*frame);
    });
    timer->start();
}

// Puts the keyboard in the search box once a page shows and the window has given the keyboard its
// first place, then tells every move of the focus.
void WatchKeys(CZephraApp& app) {
    OnceAPageShows(
        app,
        [](CMainFrame& frame) {
            frame.TopBar().SearchBox()->setFocus(Qt::OtherFocusReason);
            QObject::connect(qApp, &QApplication::focusChanged, [](QWidget*, QWidget* now) {
                if (now != nullptr) {
                    Say("focus " + FocusName(now));
                }
            });
            Say("ready");
        },
        true);
}

// Says "selected <ids>" whenever the objects the document shows change (ids in the document's order,
// "selected none" when it shows none after having shown some).
void WatchSelection(CZephraApp& app) {
    auto* timer = new QTimer(&app);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [&app, told = std::string("none")]() mutable {
        if (app.Document() == nullptr) {
            return;
        }
        std::string ids;
        for (const std::shared_ptr<CSODefDataBase>& object : app.Document()->GetSelectedObjects()) {
            ids += (ids.empty() ? "" : " ") + std::to_string(object->m_objectInfo.Handle.GetId());
        }
        if (ids.empty()) {
            ids = "none";
        }
        if (ids != told) {
            told = ids;
            Say("selected " + ids);
        }
    });
    timer->start();
}

// Says "input taken <what>" once the program has handled the release of a mouse button ("mouse") or
// of a key (its name, "F1"; not a held key's repeats) that a window received: what a click or a key
// press did has been done by then, a double click's second click too.
class CInputWatch : public QObject {
public:
    CInputWatch() { QApplication::instance()->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Each input event reaches its window first, and then the widgets it is passed to.
        if (!watched->isWindowType()) {
            return false;
        }
        std::string what;
        if (event->type() == QEvent::MouseButtonRelease) {
            what = "mouse";
        } else if (event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (!key->isAutoRepeat()) {
                what = QKeySequence(key->key()).toString().toStdString();
            }
        }
        if (!what.empty()) {
            QTimer::singleShot(0, this, [what] { Say("input taken " + what); });
        }
        return false;
    }
};

// Says "ready" once a page shows and the main window is active, then "tab <index>" at each change
// of the top bar's tab.
void WatchTabs(CZephraApp& app) {
    OnceAPageShows(app, [](CMainFrame& shown) {
        CMainFrame* frame = &shown;
        QObject::connect(frame->TopBar().Tabs(), &QTabBar::currentChanged, frame, [frame](int index) {
            Say("tab " + std::to_string(index));
            if (index == CZephraDoc::TAB_FILE) {
                // Once the program has taken the change and laid the File tab's buttons out.
                QTimer::singleShot(0, frame, [frame] {
                    if (QPushButton* help = FileButton(*frame, QStringLiteral("Help..."))) {
                        const QPoint middle = help->mapToGlobal(help->rect().center());
                        Say("help button " + std::to_string(middle.x()) + " " + std::to_string(middle.y()));
                    }
                });
            }
        });
        Say("ready");
    });
}

// Tells where the main window's controls stand, once a page shows and whenever the window has kept a
// new size for 200 ms (see "layout" above).
class CLayoutWatch : public QObject {
public:
    explicit CLayoutWatch(CZephraApp& app) : m_app(app) {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] { Look(); });
        m_timer.start();
    }

private:
    static constexpr int kSettleTicks = 20;
    static constexpr int kTabs[] = {CZephraDoc::TAB_OVERVIEW, CZephraDoc::TAB_COMPARE, CZephraDoc::TAB_FILE};

    void Look() {
        CMainFrame* frame = m_app.MainFrame();
        if (frame == nullptr || m_app.View() == nullptr || m_app.Document()->GetAirplanes().empty() ||
            !frame->isVisible()) {
            return;
        }
        QTabBar& tabs = *frame->TopBar().Tabs();
        if (m_step > 0) {
            // The tab set one tick ago has been laid out: tell it, then go on to the next.
            Tell(*frame, kTabs[m_step - 1]);
            if (m_step == static_cast<int>(std::size(kTabs))) {
                tabs.setCurrentIndex(CZephraDoc::TAB_OVERVIEW);
                Say("layout told " + std::to_string(frame->width()) + " " + std::to_string(frame->height()));
                m_told = frame->size();
                m_step = 0;
                return;
            }
            tabs.setCurrentIndex(kTabs[m_step++]);
            return;
        }
        if (frame->size() != m_seen) {
            m_seen = frame->size();
            m_still = 0;
            return;
        }
        if (m_seen != m_told && ++m_still >= kSettleTicks) {
            tabs.setCurrentIndex(kTabs[m_step++]);
        }
    }

    // Every shown control of the frame, whole and as much of it as its parents let show, in the
    // frame's coordinates.
    void Tell(CMainFrame& frame, int tab) {
        Say("layout " + std::to_string(tab) + " " + std::to_string(frame.width()) + " " +
            std::to_string(frame.height()));
        QWidget* preview = m_app.View();
        for (QWidget* widget : frame.findChildren<QWidget*>()) {
            if (!IsControl(widget, preview) || !widget->isVisible() ||
                InsideAControl(widget, frame, preview)) {
                continue;
            }
            const QRect whole(widget->mapTo(&frame, QPoint(0, 0)), widget->size());
            QRect shown = whole;
            for (QWidget* parent = widget->parentWidget(); parent != &frame;
                 parent = parent->parentWidget()) {
                shown &= QRect(parent->mapTo(&frame, QPoint(0, 0)), parent->size());
            }
            shown &= frame.rect();
            Say("control " + Name(widget, preview) + " " + Describe(whole) + " " + Describe(shown));
        }
    }
    static bool IsControl(QWidget* widget, QWidget* preview) {
        return widget == preview || qobject_cast<QAbstractButton*>(widget) != nullptr ||
               qobject_cast<QComboBox*>(widget) != nullptr || qobject_cast<QLabel*>(widget) != nullptr ||
               qobject_cast<QTabBar*>(widget) != nullptr ||
               qobject_cast<QAbstractItemView*>(widget) != nullptr;
    }
    // A part of another control: a list's field, the tab bar's scroll buttons, the tree's header.
    static bool InsideAControl(QWidget* widget, CMainFrame& frame, QWidget* preview) {
        for (QWidget* parent = widget->parentWidget(); parent != &frame; parent = parent->parentWidget()) {
            if (IsControl(parent, preview)) {
                return true;
            }
        }
        return false;
    }
    static std::string Name(QWidget* widget, QWidget* preview) {
        if (widget == preview) {
            return "preview";
        }
        std::string name = FocusName(widget);
        if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr) {
            name += "[" + label->text().toStdString() + "]";
        }
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    }
    static std::string Describe(const QRect& rect) {
        return std::to_string(rect.x()) + " " + std::to_string(rect.y()) + " " +
               std::to_string(rect.width()) + " " + std::to_string(rect.height());
    }

    CZephraApp& m_app;
    QTimer m_timer;
    QSize m_seen;
    QSize m_told;
    int m_still = 0;
    int m_step = 0;  // 0: waiting; n: the tab kTabs[n - 1] was set, to be told at the next tick
};

// Tells how the tree fills, every 20 ms while a level fills: "tree loading <the filling level's
// placeholder text> <entries read> of <to read> paints <paints of the tree so far>"; once the top
// level is in, "tree filled". Then it opens "Airplanes / <<Ranked By...>> / Wingspan" and the class
// folder there with the most airplanes, saying "expanding <text>" just before, and "expanded <text>
// <entries> in <ms> ms" once that level is in. With `quitWhileFilling`, once the count of entries
// read and the paints have moved since the first "tree loading", it sends its own process SIGTERM
// (as a user's kill does, while the level certainly fills) and says "sigterm sent".
class CTreeWatch : public QObject {
public:
    CTreeWatch(CZephraApp& app, bool quitWhileFilling) : m_app(app), m_quitWhileFilling(quitWhileFilling) {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] { Look(); });
        m_timer.start();
    }

private:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++m_paints;
        }
        return false;
    }

    void Look() {
        CMainFrame* frame = m_app.MainFrame();
        if (frame == nullptr) {
            return;
        }
        CSelectObjectTreeCtrl& tree = frame->LeftForm().Tree();
        if (m_at == nullptr) {
            m_at = tree.invisibleRootItem();
            tree.viewport()->installEventFilter(this);
        }
        if (QTreeWidgetItem* item = SWaitingTreePeer::ItemBeingFilled(tree)) {
            const int last = item->childCount() - 1;
            const QString text = last >= 0 ? item->child(last)->text(0) : QString();
            Say("tree loading " + text.toStdString() + " " + std::to_string(tree.ProgressCount()) + " of " +
                std::to_string(tree.ProgressTotal()) + " paints " + std::to_string(m_paints));
            if (!m_firstLoading) {
                m_firstLoading = {tree.ProgressCount(), m_paints};
            } else if (m_quitWhileFilling && tree.ProgressCount() > m_firstLoading->first &&
                       m_paints > m_firstLoading->second) {
                m_quitWhileFilling = false;
                Say("sigterm sent");
                ::kill(::getpid(), SIGTERM);
            }
            return;
        }
        constexpr const char* kPath[] = {"Airplanes", "<<Ranked By...>>", "Wingspan"};
        if (m_step == 0) {
            Say("tree filled");
        }
        if (m_step < 3) {
            m_at = tree_testing::Child(m_at, kPath[m_step++]);
        } else if (m_step++ == 3) {
            m_at = LargestChild(tree, m_at);
            if (m_at != nullptr) {
                Say("expanding " + m_at->text(0).toStdString());
                m_opening.start();
            }
        } else {
            Say("expanded " + m_at->text(0).toStdString() + " " + std::to_string(m_at->childCount()) +
                " in " + std::to_string(m_opening.elapsed()) + " ms");
            m_timer.stop();
            return;
        }
        if (m_at == nullptr) {
            m_timer.stop();
            return;
        }
        m_at->setExpanded(true);
    }

    // The child with the most entries in the object-tree table.
    static QTreeWidgetItem* LargestChild(const CSelectObjectTreeCtrl& tree, const QTreeWidgetItem* parent) {
        std::map<int, int> entries;  // tree id -> entries below it
        for (const SObjTreeItem& entry : SObjTreeTable::Instance().Items()) {
            ++entries[entry.parentId];
        }
        QTreeWidgetItem* largest = nullptr;
        int most = -1;
        for (int row = 0; row < parent->childCount(); ++row) {
            const SSelectTreeItem* record = tree.RecordOf(parent->child(row));
            if (record != nullptr && entries[record->treeId] > most) {
                most = entries[record->treeId];
                largest = parent->child(row);
            }
        }
        return largest;
    }

    CZephraApp& m_app;
    bool m_quitWhileFilling;
    QTimer m_timer;
    int m_paints = 0;
    std::optional<std::pair<int, int>> m_firstLoading;  // entries read and paints at the first line
    int m_step = 0;                                     // of the way down to the folder opened
    QTreeWidgetItem* m_at = nullptr;                    // the item reached
    QElapsedTimer m_opening;
};

// Once the main window shows, gives the status bar's panes a cursor of each kind: the "Regulation"
// pane its own from the resources (the test's picture), which wins over its hand flag; the "Unit"
// pane the hand flag, the desktop's hand being switched on; the "Library version" pane the pointing
// hand by handle. Then says "panes" with each pane's middle on the screen, from the first.
void SetPaneCursors(CZephraApp& app) {
    auto* timer = new QTimer(&app);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [&app, timer] {
        CMainFrame* frame = app.MainFrame();
        if (frame == nullptr || frame->windowHandle() == nullptr || !frame->windowHandle()->isExposed()) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        CStatusBarACT& bar = frame->StatusBar();
        const int regulation = bar.PaneIndexOf(CStatusBarACT::kRegulationPaneId);
        const bool set =
            bar.SetPaneCursor(regulation, std::string("zephra_test_cursor")) &&
            bar.SetPaneFlags(regulation, CStatusBarACT::kFitWidth | CStatusBarACT::kHandCursor) &&
            bar.SetPaneFlags(bar.PaneIndexOf(CStatusBarACT::kUnitPaneId),
                             CStatusBarACT::kFitWidth | CStatusBarACT::kHandCursor) &&
            bar.SetPaneCursor(bar.PaneIndexOf(CStatusBarACT::kLibraryPaneId),
                              QCursor(Qt::PointingHandCursor));
        std::string line = set ? "panes" : "panes not set";
        for (int i = 0; i < bar.PaneCount(); ++i) {
            const QPoint middle = bar.Pane(i)->mapToGlobal(bar.Pane(i)->rect().center());
            line += " " + std::to_string(middle.x()) + "," + std::to_string(middle.y());
        }
        Say(line);
    });
    timer->start();
}

// "Create PDF..." from the File tab, saved as $ZEPHRA_TEST_PDF; says "pdf saved" once it is written.
void SavePdf(CZephraApp& app) {
    auto* timer = new QTimer(&app);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [&app, timer, clicked = false]() mutable {
        CMainFrame* frame = app.MainFrame();
        QWidget* modal = QApplication::activeModalWidget();
        if (frame == nullptr) {
            return;
        }
        if (!clicked && modal == nullptr) {
            frame->TopBar().Tabs()->setCurrentIndex(CZephraDoc::TAB_FILE);
            if (QPushButton* button = FileButton(*frame, QStringLiteral("Create PDF..."))) {
                // From the event loop: the button runs its dialog before it returns.
                QTimer::singleShot(0, button, &QPushButton::click);
                clicked = true;
            }
        } else if (clicked && modal != nullptr && modal->isVisible()) {
            if (auto* name = modal->findChild<QLineEdit*>("fileNameEdit")) {
                name->setText(qEnvironmentVariable("ZEPHRA_TEST_PDF"));
            }
            if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->accept();
            }
        } else if (clicked && modal == nullptr &&
                   QFileInfo::exists(qEnvironmentVariable("ZEPHRA_TEST_PDF"))) {
            timer->stop();
            timer->deleteLater();
            Say("pdf saved");
        }
    });
    timer->start();
}

// Clicks the File tab's button for the command once it can be used.
void RunCommand(CZephraApp& app, const std::string& command) {
    const QString text = command == "pdf" || command == "savepdf" ? QStringLiteral("Create PDF...")
                         : command == "print"                     ? QStringLiteral("Print...")
                         : command == "printsetup" || command == "printsetupok"
                             ? QStringLiteral("Print setup...")
                         : command == "about" ? QStringLiteral("About Zephra...")
                                              : QStringLiteral("Settings...");
    // What the user confirms is written; the test quits the program through "Exit" meanwhile.
    const bool tellsExit = command == "settingsok" || command == "savepdf" || command == "printsetupok";
    // A selection asked on the command line is waited for too where the test quits through "Exit", so
    // that its page is built before the dialog, not while the test quits.
    const bool waitsForSelection =
        tellsExit && QCoreApplication::arguments().join(' ').contains(QStringLiteral("selobj="));
    auto* timer = new QTimer(&app);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [&app, timer, text, tellsExit, waitsForSelection] {
        CMainFrame* frame = app.MainFrame();
        // Where the test clicks "Exit" is told once the window manager has framed the window (the
        // frame moves it) and made it active.
        if (frame == nullptr || (tellsExit && !frame->isActiveWindow())) {
            return;
        }
        frame->TopBar().Tabs()->setCurrentIndex(CZephraDoc::TAB_FILE);
        QPushButton* button = FileButton(*frame, text);
        const bool needsPage = waitsForSelection || text == QStringLiteral("Create PDF...") ||
                               text == QStringLiteral("Print...") || text == QStringLiteral("Print setup...");
        if (button == nullptr || !button->isEnabled() ||
            (needsPage && app.Document()->GetAirplanes().empty())) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        if (QPushButton* exit = FileButton(*frame, QStringLiteral("Exit")); exit != nullptr && tellsExit) {
            const QPoint middle = exit->mapToGlobal(exit->rect().center());
            Say("file tab " + std::to_string(middle.x()) + " " + std::to_string(middle.y()));
        }
        // The command's dialogs and messages run within the click; a print's and a printer setup's go
        // on once the print system has answered, until the printer is done with them.
        button->click();
        const CQtPagePrinter* printer = SZephraAppPeer::PagePrinter(app);
        if (printer == nullptr || !printer->Busy()) {
            Say("command ended");
            return;
        }
        Say("print system asked");
        auto* poll = new QTimer(&app);
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [poll, &app, text] {
            const CQtPagePrinter* asking = SZephraAppPeer::PagePrinter(app);
            if (asking == nullptr || !asking->Busy()) {
                poll->stop();
                poll->deleteLater();
                Say("command ended");
                if (text == QStringLiteral("Print setup...") &&
                    !qEnvironmentVariableIsEmpty("ZEPHRA_TEST_PDF")) {
                    SavePdf(app);
                }
            }
        });
        poll->start();
    });
    timer->start();
}

// Holds the calling thread for good: a read of a pipe that nothing writes.
[[noreturn]] void HoldForGood() {
    Say("holding");
    int ends[2] = {-1, -1};
    if (::pipe(ends) != 0) {
        std::abort();
    }
    for (;;) {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(ends[0], &byte, 1);
    }
}

// "hold": the user-interface thread held at once, or when the shut-down deletes the main window.
void HoldTheWindowsThread(CZephraApp& app) {
    OnceAPageShows(app, [](CMainFrame& frame) {
        Say("ready");
        if (qEnvironmentVariable("ZEPHRA_TEST_HOLD") == "shutdown") {
            QObject::connect(&frame, &QObject::destroyed, [] { HoldForGood(); });
        } else {
            QTimer::singleShot(0, [] { HoldForGood(); });
        }
    });
}

// "printthensetup": a print that the test asks for with Ctrl+P, its dialog cancelled, then "Print
// setup...".
void PrintThenSetUp(CZephraApp& app) {
    enum class EStep { kReady, kPrintAsked, kPrinting, kSetupAsked, kSetupDialogShown };
    auto* timer = new QTimer(&app);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [&app, timer, step = EStep::kReady]() mutable {
        CMainFrame* frame = app.MainFrame();
        const CQtPagePrinter* printer = SZephraAppPeer::PagePrinter(app);
        if (frame == nullptr || printer == nullptr) {
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        switch (step) {
            case EStep::kReady:
                if (!app.Document()->GetAirplanes().empty() && frame->isActiveWindow()) {
                    Say("ready");
                    step = EStep::kPrintAsked;
                }
                return;
            case EStep::kPrintAsked:
                if (printer->Busy()) {
                    step = EStep::kPrinting;
                }
                return;
            case EStep::kPrinting:
                if (auto* print = qobject_cast<printengine::PrintDialog*>(modal);
                    print != nullptr && print->isVisible() && !print->Status().startsWith("Asking ")) {
                    Say("print dialog cancelled: " + print->Status().toStdString());
                    print->reject();
                }
                if (!printer->Busy()) {
                    frame->TopBar().Tabs()->setCurrentIndex(CZephraDoc::TAB_FILE);
                    if (QPushButton* setup = FileButton(*frame, QStringLiteral("Print setup..."))) {
                        setup->click();
                        Say("print setup asked");
                        step = EStep::kSetupAsked;
                    }
                }
                return;
            case EStep::kSetupAsked:
                if (auto* setup = qobject_cast<printengine::PrinterSetupDialog*>(modal);
                    setup != nullptr && setup->isVisible()) {
                    Say("print setup dialog shown");
                    step = EStep::kSetupDialogShown;
                } else if (!printer->Busy()) {
                    Say("print setup ended");
                    timer->stop();
                }
                return;
            case EStep::kSetupDialogShown:
                timer->stop();
                return;
        }
    });
    timer->start();
}

// Shows the File tab once a page shows and the main window has the keyboard, and says where its
// "Exit" is once the program has taken the change.
void ShowFileTab(CZephraApp& app) {
    auto* timer = new QTimer(&app);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [&app, timer, tabShown = false]() mutable {
        CMainFrame* frame = app.MainFrame();
        if (frame == nullptr || app.Document()->GetAirplanes().empty() || !frame->isActiveWindow()) {
            return;
        }
        if (!tabShown) {
            frame->TopBar().Tabs()->setCurrentIndex(CZephraDoc::TAB_FILE);
            tabShown = true;
            return;
        }
        timer->stop();
        timer->deleteLater();
        if (QPushButton* exit = FileButton(*frame, QStringLiteral("Exit"))) {
            const QPoint middle = exit->mapToGlobal(exit->rect().center());
            Say("file tab " + std::to_string(middle.x()) + " " + std::to_string(middle.y()));
        }
    });
    timer->start();
}

// Goes through the File tab's dialogs one after the other: each step waits for the modal window of
// the step before to show or to go.
void RunDialogs(CZephraApp& app) {
    struct SStep {
        const char* button;  // pressed once no modal window shows; null: answer the modal window
        std::function<void(QWidget&)> answer;
        // Said when a message box shows instead of the dialog (and is answered OK by the watch)
        const char* refused = nullptr;
    };
    const auto cancel = [](const char* told) {
        return [told](QWidget& window) {
            if (auto* dialog = qobject_cast<QDialog*>(&window)) {
                dialog->reject();
            } else if (CHTMDialog* page = CHTMDialog::DialogForWindow(&window)) {
                page->EndDialog(kResultCancel);
            }
            Say(std::string(told) + " cancelled");
        };
    };
    const auto steps = std::make_shared<std::vector<SStep>>(std::vector<SStep>{
        {"Create PDF...", nullptr},
        {nullptr, cancel("pdf dialog")},
        {"Create PDF...", nullptr},
        {nullptr,
         [](QWidget& window) {
             if (auto* name = window.findChild<QLineEdit*>("fileNameEdit")) {
                 name->setText(qEnvironmentVariable("ZEPHRA_TEST_PDF"));
             }
             if (auto* dialog = qobject_cast<QDialog*>(&window)) {
                 dialog->accept();
             }
         }},
        {"Print...", nullptr},
        {nullptr, cancel("print dialog"), "print refused"},
        {"Print setup...", nullptr},
        {nullptr, cancel("print setup"), "print setup refused"},
        {"About Zephra...", nullptr},
        {nullptr, cancel("about dialog")},
        {"Help...", nullptr},
        {"Settings...", nullptr},
    });
    auto* timer = new QTimer(&app);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout,
                     [&app, timer, steps, next = std::size_t{0}, messagesBefore = 0]() mutable {
                         CMainFrame* frame = app.MainFrame();
                         if (frame == nullptr || app.Document()->GetAirplanes().empty()) {
                             return;
                         }
                         QWidget* modal = QApplication::activeModalWidget();
                         const SStep& step = (*steps)[next];
                         if (step.button != nullptr && modal == nullptr) {
                             frame->TopBar().Tabs()->setCurrentIndex(CZephraDoc::TAB_FILE);
                             QPushButton* button = FileButton(*frame, step.button);
                             if (button == nullptr || !button->isEnabled()) {
                                 return;
                             }
                             // From the event loop: the button runs its dialog before it returns.
                             QTimer::singleShot(0, button, &QPushButton::click);
                             messagesBefore = g_messagesShown;
                         } else if (step.refused != nullptr && g_messagesShown > messagesBefore) {
                             Say(step.refused);  // the watch answers the box
                         } else if (step.button == nullptr && modal != nullptr && modal->isVisible() &&
                                    qobject_cast<CMessageBoxDlg*>(modal) == nullptr) {
                             step.answer(*modal);
                         } else {
                             return;
                         }
                         if (++next == steps->size()) {
                             timer->stop();
                             timer->deleteLater();
                         }
                     });
    timer->start();
}

}  // namespace

// The quit signals are blocked before the libraries' own initialisers run, as the executable's first
// initialiser: one that comes before main waits for the signal thread main starts.
[[gnu::used, gnu::section(".preinit_array")]] static constexpr void (*kBlockQuitSignalsFirst)(
    int, char**, char**) = &CQuitSignalThread::Block;

int main(int argc, char** argv) {
    // As zephra: a quit is heard from the first moment, whatever holds the user-interface thread.
    const CQuitWatchdog watchdog;
    const CQuitSignalThread quitSignals("zephra");
    // As zephra does: a write past the file-size limit fails with EFBIG instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    // The command, when one comes first; the program's arguments after it, taken as zephra takes them,
    // before anything else reads them.
    std::string command;
    int firstProgramArgument = 1;
    if (argc > 1 && !IsAcceptedArgument(argv[1])) {
        command = argv[1];
        firstProgramArgument = 2;
    }
    std::vector<char*> programArgv = {argv[0]};
    for (int i = firstProgramArgument; i < argc; ++i) {
        programArgv.push_back(argv[i]);
    }
    const int programArgc = static_cast<int>(programArgv.size());
    if (const std::optional<std::string> refused = FindRefusedArgument(programArgc, programArgv.data())) {
        std::fprintf(stderr, "zephra: unknown argument \"%s\"\n", refused->c_str());
        return 2;
    }
    const CStartEnvironment environment;
    if (CQuitSignalThread::Taken()) {
        return 0;
    }
    // As zephra does: Qt is given the program's name alone.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    environment.AfterQtStarted();
    QApplication::setApplicationName(QStringLiteral("Zephra"));

    const QByteArray caFile = qgetenv("ZEPHRA_TEST_CA_FILE");
    if (!caFile.isEmpty()) {
        http::SRequestOptions options;
        options.caFile = caFile.toStdString();
        SHttpClientPeer::SetRequestOptions(Hv::Http::GetHttpClientManager(), options);
    }

    CWindowWatch watch(command);
    std::unique_ptr<CInputWatch> inputWatch;  // from the start: the usage question comes before the window
    if (command == "opener") {
        inputWatch = std::make_unique<CInputWatch>();
    }
    SZephraAppOptions options;
    if (command != "opener") {
        // Also what the library installer opens before the main window exists.
        auto launcher = std::make_shared<CTellingLauncher>();
        shell::GetShellOpener().SetLauncher(launcher);
        options.launcher = launcher;
    } else if (const QByteArray opener = qgetenv("ZEPHRA_TEST_OPENER"); !opener.isEmpty()) {
        auto launcher = std::make_shared<CTestOpenerLauncher>(opener.toStdString());
        shell::GetShellOpener().SetLauncher(launcher);
        options.launcher = launcher;
    }
    options.commandLine = JoinCommandLine(programArgc, programArgv.data());
    if (const QByteArray limit = qgetenv("ZEPHRA_TEST_CHECK_LIMIT_MS"); !limit.isEmpty()) {
        options.updateCheckTimeLimit = std::chrono::milliseconds(limit.toLongLong());
    }
    options.runtime = &environment.RuntimeFolder();
    if (command != "treeahead") {
        options.splashWaitMilliseconds = command == "splash" ? 5000 : 0;
    }
    options.buildTreeAhead = command != "tree" && command != "treequit";
    options.onStage = [command, &watch](const std::string& stage) {
        if (stage == "quit") {
            watch.Look();  // what showed before the quit is told before it
        }
        Say("stage " + stage);
        if (stage == "splash") {
            // What the command line asked for, before this instance's left pane takes it.
            Say("requested " + std::to_string(RequestedObjectId().load()));
        }
        if (command == "openquit" && stage == "library opening") {
            // To the process, as a user's kill: taken by the signal thread while the library opens.
            ::kill(::getpid(), SIGTERM);
            Say("sigterm sent");
        }
        if (command == "treeahead" && stage == "splash waited") {
            Say("table entries " + std::to_string(SObjTreeTable::Instance().Items().size()));
        }
    };
    CZephraApp app(std::move(options));
    std::unique_ptr<CProgramWatch> programWatch;
    if (command == "watch") {
        programWatch = std::make_unique<CProgramWatch>(app);
    }
    if (!app.InitInstance()) {
        app.ExitInstance();
        return app.ExitCode();
    }
    WatchSelection(app);
    std::unique_ptr<CTreeWatch> treeWatch;
    std::unique_ptr<CLayoutWatch> layoutWatch;
    if (command == "keys") {
        WatchKeys(app);
    } else if (command == "opener") {
        WatchTabs(app);
    } else if (command == "dialogs") {
        RunDialogs(app);
    } else if (command == "tree" || command == "treeahead" || command == "treequit") {
        treeWatch = std::make_unique<CTreeWatch>(app, command == "treequit");
    } else if (command == "filetab") {
        ShowFileTab(app);
    } else if (command == "printthensetup") {
        PrintThenSetUp(app);
    } else if (command == "hold") {
        HoldTheWindowsThread(app);
    } else if (command == "panecursors") {
        SetPaneCursors(app);
    } else if (command == "layout") {
        layoutWatch = std::make_unique<CLayoutWatch>(app);
    } else if (!command.empty() && command != "splash" && command != "install" && command != "watch") {
        RunCommand(app, command);
    }
    QApplication::exec();
    return app.ExitInstance();
}
