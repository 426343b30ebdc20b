// The program driven as a user's hands drive it: a zephra process on a virtual X server with
// openbox, each key, click and wheel turn given through the server's test extension (XTest), so that
// the window manager and Qt route it as they route a user's (to the widget with the keyboard or
// under the pointer, then to its parents while none uses it). Ctrl+wheel over the page, every key of
// the keyboard alone over the page, the tree and the search box, and a seeded run of random clicks,
// wheel turns and keys over the tree, the top bar, the page and the File tab, and inside the
// Settings, About and history windows it opens; a window that opens is then answered with Esc. A
// test passes only when the program still runs at its end, takes a second start's "selobj="
// request, and then ends normally on Ctrl+Q (under the sanitizers too, whose findings would end it
// otherwise). Every other random run instead ends with SIGTERM in the state it reached, windows
// over windows included, which must end the program normally.
//
// The random run prints its seed; ZEPHRA_INPUT_SEED=<seed> gives the same input again.
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/tests/startup/startup_test_support.h"
#include "testing/process_file.h"
#include "testing/program_process.h"
#include "testing/test_waits.h"

namespace startup_test {
namespace {

namespace fs = std::filesystem;

// The main window at its own size (1280 x 860 on a 1400 x 900 screen), in client pixels: the top bar
// fills y 0-57 (tabs, the "H" button, the lists and the search box), the left pane x 0-303 below it
// and the view with the page x 309-1279, down to the status bar at y 839. On the File tab the left
// pane shows its commands at y 60-210 and "Exit" at y 215-235, where no click goes.
constexpr QSize kOwnSize(1280, 860);
constexpr QRect kTopBar(2, 2, 1270, 52);
constexpr QRect kLeftPane(4, 62, 292, 768);
constexpr QRect kExitRow(0, 210, 310, 30);  // with a margin
constexpr QRect kPage(316, 64, 956, 768);
constexpr QPoint kFileTabHeader(32, 15);
constexpr QPoint kOverviewTabHeader(112, 15);
constexpr QPoint kCompareTabHeader(204, 15);
constexpr QRect kFileCommands(8, 62, 284, 146);
constexpr QPoint kSettingsCommand(150, 135);
constexpr QPoint kAboutCommand(150, 180);
constexpr QPoint kHistoryButton(318, 39);
// Where a click gives each part the keyboard.
constexpr QPoint kOnThePage(1200, 450);
constexpr QPoint kInTheTree(150, 600);
constexpr QPoint kInTheSearchBox(180, 40);

constexpr int kRandomSteps = 400;
// How long a command's window may take to show, and the program to end on Ctrl+Q, before the
// command or the keys are given again (within a deadline of test_waits::kWaitMs).
constexpr int kRepeatAfterMs = 3000;
constexpr unsigned kLeftButton = 1;
constexpr unsigned kRightButton = 3;
constexpr unsigned kWheelUp = 4;
constexpr unsigned kWheelDown = 5;

// The windows the hands act in before they close them, by the start of their titles: Settings,
// About and the history. Not the PDF and print dialogs, where a path typed at random could write
// outside the test's folders; those are closed at once.
constexpr const char* kWindowsActedIn[] = {"Settings", "About Zephra", "Source / Revision information"};

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The window of kWindowsActedIn that the title names; null for any other.
const char* WindowActedIn(const std::string& title) {
    for (const char* name : kWindowsActedIn) {
        if (title.rfind(name, 0) == 0) {
            return name;
        }
    }
    return nullptr;
}

class CRandomHands;

class DesktopInputTest : public widget_test::WidgetTest {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(CInstallation::Shared(error)) << error;
        m_machine = InstallWithHelp(m_user);
        // The desktop's opener notes what it is asked to open and opens nothing.
        InstallDesktopOpener(m_user, "printf '%s\\n' \"$1\" >>'" + OpenedLog().string() + "'\n");
    }
    void TearDown() override {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(test_waits::kWaitMs);
        }
    }

    fs::path OpenedLog() const { return m_user.Root() / "opened.log"; }

    // Starts zephra on the desktop with the A320-200 picked, and waits for its main window to be
    // active. What a dialog saves or prints goes to the test's own home folder.
    void StartProgram(const CXDesktop& desktop, CXInput& x) {
        m_program.setProcessEnvironment(
            OnOwnDesktop(m_user, desktop.ForProgram(m_user.ProcessEnvironment(m_machine))));
        m_program.start(ZEPHRA_PROGRAM, {"selobj=1006"});
        ASSERT_TRUE(m_program.waitForStarted(test_waits::kWaitMs));
        const bool shown = QTest::qWaitFor(
            [&] {
                for (const CXInput::WindowId window : x.Windows()) {
                    if (x.Title(window) == "Zephra 3.2") {
                        m_main = window;
                    }
                }
                return x.HasKeyboard(m_main) || !Running();
            },
            test_waits::kWaitMs);
        ASSERT_TRUE(shown && Running()) << "the main window did not show" << Ended();
        m_client = x.ClientRect(m_main);
        ASSERT_EQ(m_client.size(), kOwnSize) << "the places of the window's parts are those of its own size";
    }

    bool Running() const { return m_program.state() == QProcess::Running; }
    // How the program ended and what it said.
    std::string Ended() {
        if (Running()) {
            return {};
        }
        return std::string("\nthe program ended: ") +
               (m_program.exitStatus() == QProcess::CrashExit
                    ? "crashed"
                    : "exit code " + std::to_string(m_program.exitCode())) +
               "\n" + m_program.readAllStandardError().toStdString();
    }

    // A point of the main window on the screen.
    QPoint At(QPoint client) const { return m_client.topLeft() + client; }
    // Waits until the program has taken the input sent so far, and the window manager has framed and
    // made active what the program opened for it; false when either did not in time.
    bool Settled(CXInput& x) const {
        return x.HasTakenInput(m_main, test_waits::kWaitMs) &&
               x.WindowManagerHasCaughtUp(test_waits::kWaitMs);
    }

    // What becomes of the windows that opened over the main window once the hands are done in them.
    enum class EOpened { kClosed, kLeftOpen };

    // Answers each window that opened over the main window as a user does: when hands are given
    // and it is a window they act in (kWindowsActedIn), they take a few steps inside it first, each
    // noted by `note`; then Esc closes it, and a window that opens from there is answered the same
    // way. With kLeftOpen every window stays as the hands leave it: the state a quit signal is then
    // sent in. Empty when the main window is active again (when the hands are done); else what kept
    // the windows from closing or the program from taking the input.
    std::string AnswerOpenedWindows(CXInput& x, CRandomHands* hands = nullptr,
                                    const std::function<void(const std::string&)>& note = {},
                                    EOpened then = EOpened::kClosed);

    // SIGTERM, in whatever state the program is, ends it normally (exit 0), leaving no instance lock
    // or socket behind; the windows it showed are answered as cancelled.
    void ExpectSigtermEndsIt(const std::string& told) {
        QElapsedTimer signalled;
        signalled.start();
        ASSERT_EQ(::kill(static_cast<pid_t>(m_program.processId()), SIGTERM), 0);
        const bool ended = m_program.waitForFinished(kProcessDeadlineMs);
        // For the reader of the log; how long a quit takes is quit_bench's figure.
        std::printf("SIGTERM ended the program after %lld ms\n", static_cast<long long>(signalled.elapsed()));
        ASSERT_TRUE(ended) << "still running " << kProcessDeadlineMs / 1000 << " s after SIGTERM\n" << told;
        EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit) << told << Ended();
        EXPECT_EQ(m_program.exitCode(), 0) << told << Ended();
        EXPECT_FALSE(fs::exists(m_user.LockFile()));
        EXPECT_FALSE(fs::exists(m_user.SocketFile()));
    }

    // Waits up to `timeoutMs` until a window over the main window is the active one, as a window that
    // a command opens becomes once the program has built it (which may be after it took the click).
    bool AWindowOpens(CXInput& x, int timeoutMs) const {
        return QTest::qWaitFor(
                   [&] {
                       const CXInput::WindowId active = x.ActiveWindow();
                       return (active != 0 && active != m_main) || !Running();
                   },
                   timeoutMs) &&
               Running();
    }

    // Ctrl+Q ends the program as a user ends it, so its whole shut-down runs (under the sanitizers
    // too, whose findings end it otherwise), leaving no instance lock or socket behind. A list that
    // pops up over the window (the search box's, after a pause in typing) takes the keys while it
    // shows: Esc closes it first, and both keys are given again while the program runs, for up to a
    // minute.
    void ExpectCtrlQEndsIt(CXInput& x) {
        const QDeadlineTimer deadline(kProcessDeadlineMs);
        while (Running() && !deadline.hasExpired()) {
            x.Key(x.CodeOf("Escape"));
            x.Key(x.CodeOf("q"), {x.CodeOf("Control_L")});
            m_program.waitForFinished(kRepeatAfterMs);
        }
        ASSERT_FALSE(Running()) << "still running " << kProcessDeadlineMs / 1000 << " s after Ctrl+Q";
        EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit) << Ended();
        EXPECT_EQ(m_program.exitCode(), 0) << Ended();
        EXPECT_FALSE(fs::exists(m_user.LockFile()));
        EXPECT_FALSE(fs::exists(m_user.SocketFile()));
    }

    // A second start with "selobj=1008" hands its request over to the program and ends with 0.
    void ExpectHandOver() {
        test_process::CProgramProcess second;
        second.setProcessEnvironment(m_program.processEnvironment());
        second.start(ZEPHRA_PROGRAM, {"selobj=1008"});
        ASSERT_TRUE(second.waitForStarted(test_waits::kWaitMs));
        const bool ended =
            QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, test_waits::kWaitMs);
        if (!ended) {
            second.kill();
            second.waitForFinished(test_waits::kWaitMs);
        }
        EXPECT_TRUE(ended) << "the second start is still running";
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
        EXPECT_TRUE(Running()) << Ended();
    }

    CUserFolders m_user;
    fs::path m_machine;
    test_process::CProgramProcess m_program;
    CXInput::WindowId m_main = 0;
    QRect m_client;
    std::set<std::string> m_windowsActedIn;  // of kWindowsActedIn, those the hands took steps in
};

// The keys of the keyboard but for Print, which the window manager takes for itself (it runs its
// screenshot command) and never passes on.
std::vector<CXInput::SKey> KeyboardKeys(const CXInput& x) {
    std::vector<CXInput::SKey> keys = x.Keys();
    std::erase_if(keys, [](const CXInput::SKey& key) { return key.name == "Print"; });
    return keys;
}

// Whether an opener the program started (the desktop's xdg-open) still runs: once none does, the log
// holds every page the program asked to open.
bool AnOpenerRuns(qint64 program) {
    std::error_code failed;
    for (fs::directory_iterator it("/proc/" + std::to_string(program) + "/task", failed), end;
         !failed && it != end; it.increment(failed)) {
        std::istringstream children(test_process::ReadProcessFile(it->path() / "children"));
        for (long child = 0; children >> child;) {
            const std::string process = "/proc/" + std::to_string(child);
            const std::string stat = test_process::ReadProcessFile(process + "/stat");
            const std::size_t close = stat.rfind(')');
            if (close != std::string::npos && stat.compare(close, 3, ") Z") != 0 &&
                test_process::ReadProcessFile(process + "/cmdline").find("xdg-open") != std::string::npos) {
                return true;
            }
        }
    }
    return false;
}

#define START_PROGRAM_ON_DESKTOP(desktop, x) \
    START_DESKTOP(desktop, 1400, 900);       \
    CXInput& x = desktop.Input();            \
    ASSERT_NO_FATAL_FAILURE(StartProgram(desktop, x))

TEST_F(DesktopInputTest, CtrlWheelAndEveryKeyOverThePageTheTreeAndTheSearchBox) {
    START_PROGRAM_ON_DESKTOP(desktop, x);

    // F1 with the pointer over the page opens the help of the page shown, the General page, once the
    // A320-200 the program started with shows. A press the program took without opening it (before the
    // page showed, or within a second of its start: it opens help at most once a second) is given
    // again, but none while an opener it started runs: the desktop's xdg-open takes seconds on a busy
    // machine, and its log line is what the test waits for.
    x.MoveTo(At(kOnThePage));
    const auto helpLogged = [&] {
        return ReadText(OpenedLog()).find("/Help/Zephra/general-page.html") != std::string::npos;
    };
    const QDeadlineTimer helpDeadline(kProcessDeadlineMs);
    while (!helpLogged() && Running() && !helpDeadline.hasExpired()) {
        if (!AnOpenerRuns(m_program.processId())) {
            x.Key(x.CodeOf("F1"));
        }
        static_cast<void>(QTest::qWaitFor(helpLogged, 1100));
    }
    ASSERT_TRUE(helpLogged()) << "opened:\n" << ReadText(OpenedLog()) << Ended();

    // Ctrl+wheel over the page, the zoom gesture: ten notches in, ten out.
    const unsigned control = x.CodeOf("Control_L");
    x.MoveTo(At(kOnThePage) + QPoint(1, 1));
    x.PressKey(control);
    for (int notch = 0; notch < 20; ++notch) {
        x.Click(notch < 10 ? kWheelUp : kWheelDown);
        ASSERT_TRUE(Settled(x)) << "Ctrl+wheel over the page, notch " << notch << Ended();
    }
    x.ReleaseKey(control);

    // Each key alone, where a click has put the keyboard, with the pointer there.
    const std::vector<CXInput::SKey> keys = KeyboardKeys(x);
    ASSERT_GT(keys.size(), 100u) << "the keyboard map";
    const struct {
        const char* name;
        QPoint point;
    } places[] = {{"the page", kOnThePage}, {"the tree", kInTheTree}, {"the search box", kInTheSearchBox}};
    for (const auto& place : places) {
        for (const CXInput::SKey& key : keys) {
            x.MoveTo(At(place.point));
            x.Click(kLeftButton);
            x.Key(key.code);
            const std::string stuck = AnswerOpenedWindows(x);
            ASSERT_EQ(stuck, "") << "after " << key.name << " over " << place.name;
        }
    }
    ExpectHandOver();
    ExpectCtrlQEndsIt(x);
}

// F1 held down opens the help once per press, on every tab: the key's repeats while it is held open
// nothing. Each press is held for a second and a half, in which the X server repeats it (after 660 ms,
// 25 times a second, its default) as it does for a user's held key; taken as presses, the repeats
// would open the help again once the program's second between two helps has passed.
TEST_F(DesktopInputTest, HoldingF1OpensTheHelpOncePerPress) {
    START_PROGRAM_ON_DESKTOP(desktop, x);
    const unsigned f1 = x.CodeOf("F1");
    const auto opened = [&](const std::string& page) {
        const std::string log = ReadText(OpenedLog());
        std::size_t count = 0;
        for (std::size_t at = log.find(page); at != std::string::npos; at = log.find(page, at + 1)) {
            ++count;
        }
        return count;
    };
    // Each tab's own help: the page shown on Overview (the pointer over it), Compare's and the File
    // tab's.
    const struct {
        const char* name;
        QPoint header;
        const char* page;
    } tabs[] = {{"Overview", kOverviewTabHeader, "/Help/Zephra/general-page.html"},
                {"Compare", kCompareTabHeader, "/Help/Zephra/compare.html"},
                {"File", kFileTabHeader, "/Help/Zephra/file-tab.html"}};
    for (const auto& tab : tabs) {
        x.MoveTo(At(tab.header));
        x.Click(kLeftButton);
        x.MoveTo(At(kOnThePage));
        ASSERT_TRUE(Settled(x)) << tab.name << Ended();
        // The program opens no help within a second of its start or of the help before, which came
        // before its opener wrote it down: a second and a tenth after that, this press is one it takes.
        QTest::qWait(1100);
        const std::size_t before = opened(tab.page);
        x.SetKeyRepeat(true);
        x.PressKey(f1);
        QTest::qWait(1500);  // how long the key is held is the input here, not a wait for the program
        x.SetKeyRepeat(false);
        x.ReleaseKey(f1);
        // Once the program has taken the press and its repeats, it has started every opener it will.
        ASSERT_TRUE(Settled(x)) << tab.name << Ended();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !AnOpenerRuns(m_program.processId()); }, test_waits::kWaitMs))
            << tab.name << ": the opener did not end";
        EXPECT_EQ(opened(tab.page) - before, 1u) << "F1 held on the " << tab.name << " tab; opened:\n"
                                                 << ReadText(OpenedLog());
    }
    ExpectCtrlQEndsIt(x);
}

// A user's hands at random over the main window, one action a step: a click (now and then a right
// or a double click), a turn of the wheel (alone, with Shift or with Ctrl) or a key (alone or with
// Shift, Ctrl or Alt), with the pointer over the tree, the top bar or the page. Now and then they
// open the File tab, act over its commands and its pages for a few steps and go back to Overview or
// Compare. In a window that opened they act the same way at points inside it, for a few steps.
class CRandomHands {
public:
    CRandomHands(CXInput& x, QRect client, std::uint64_t seed)
        : m_x(x), m_client(client), m_random(seed), m_windowKeys(KeyboardKeys(x)), m_keys(m_windowKeys) {
        // Space and Enter would press "Exit" once Tab has put the File tab's keyboard there.
        std::erase_if(m_keys, [](const CXInput::SKey& key) {
            return key.name == "space" || key.name == "Return" || key.name == "KP_Enter";
        });
        m_modifiers = {{"", 0},
                       {"Shift+", x.CodeOf("Shift_L")},
                       {"Ctrl+", x.CodeOf("Control_L")},
                       {"Alt+", x.CodeOf("Alt_L")}};
    }

    // Takes one step over the main window; says what it did.
    std::string Step() {
        if (m_fileSteps > 0) {
            if (--m_fileSteps == 0) {
                return Click(Pick(2) == 0 ? kOverviewTabHeader : kCompareTabHeader, "a tab");
            }
            return Act(Pick(2) == 0 ? PointIn(kFileCommands) : PointIn(kPage), "the File tab");
        }
        if (Pick(10) == 0) {
            m_fileSteps = 2 + Pick(4);
            return Click(kFileTabHeader, "the File tab");
        }
        switch (Pick(3)) {
            case 0: {
                QPoint point;
                do {
                    point = PointIn(kLeftPane);
                } while (kExitRow.contains(point));
                return Act(point, "the tree");
            }
            case 1:
                if (Pick(4) == 0) {
                    return Act(Pick(2) == 0 ? kOverviewTabHeader : kCompareTabHeader, "a tab");
                }
                return Act(PointIn(kTopBar), "the top bar");
            default:
                return Act(PointIn(kPage), "the page");
        }
    }

    // How many steps the hands take in a window that opened before they close it.
    unsigned StepsInAWindow() { return 2 + Pick(5); }
    // One step at a point inside the window's client area (on the screen); Space and Enter included,
    // which answer the window as a user may.
    std::string StepIn(QRect window, const std::string& title) {
        const QPoint point = PointIn(QRect(QPoint(0, 0), window.size()));
        return ActAt(window.topLeft() + point, Where(point, "\"" + title + "\""), m_windowKeys);
    }

    // A click on the main window (a tab, a command, a button).
    std::string Click(QPoint point, const std::string& place) {
        m_x.MoveTo(m_client.topLeft() + point);
        m_x.Click(kLeftButton);
        return "click" + Where(point, place);
    }

private:
    struct SModifier {
        std::string name;
        unsigned code;
    };

    unsigned Pick(unsigned count) { return static_cast<unsigned>(m_random() % count); }
    QPoint PointIn(const QRect& area) {
        return {area.x() + static_cast<int>(Pick(static_cast<unsigned>(area.width()))),
                area.y() + static_cast<int>(Pick(static_cast<unsigned>(area.height())))};
    }
    static std::string Where(QPoint point, const std::string& place) {
        return " over " + place + " at (" + std::to_string(point.x()) + ", " + std::to_string(point.y()) +
               ")";
    }
    // A click, a wheel turn or a key with the pointer at the point of the main window.
    std::string Act(QPoint point, const std::string& place) {
        return ActAt(m_client.topLeft() + point, Where(point, place), m_keys);
    }
    // A click, a wheel turn or a key (one of `keys`) with the pointer at the point of the screen.
    std::string ActAt(QPoint onScreen, const std::string& where, const std::vector<CXInput::SKey>& keys) {
        m_x.MoveTo(onScreen);
        const unsigned kind = Pick(10);
        if (kind < 4) {
            switch (Pick(6)) {
                case 0:
                    m_x.Click(kRightButton);
                    return "right click" + where;
                case 1:
                    m_x.Click(kLeftButton);
                    m_x.Click(kLeftButton);
                    return "double click" + where;
                default:
                    m_x.Click(kLeftButton);
                    return "click" + where;
            }
        }
        if (kind < 6) {
            const SModifier& modifier = m_modifiers[Pick(3)];  // none, Shift or Ctrl
            const unsigned button = Pick(2) == 0 ? kWheelUp : kWheelDown;
            const unsigned notches = 1 + Pick(3);
            if (modifier.code != 0) {
                m_x.PressKey(modifier.code);
            }
            for (unsigned notch = 0; notch < notches; ++notch) {
                m_x.Click(button);
            }
            if (modifier.code != 0) {
                m_x.ReleaseKey(modifier.code);
            }
            return modifier.name + "wheel " + (button == kWheelUp ? "up" : "down") + " x" +
                   std::to_string(notches) + where;
        }
        const CXInput::SKey* key = nullptr;
        const SModifier* modifier = nullptr;
        do {
            key = &keys[Pick(static_cast<unsigned>(keys.size()))];
            modifier = &m_modifiers[Pick(2) == 0 ? 0 : Pick(4)];
        } while (EndsTheProgram(modifier->name, key->name));
        m_x.Key(key->code,
                modifier->code != 0 ? std::vector<unsigned>{modifier->code} : std::vector<unsigned>{});
        return "key " + modifier->name + key->name + where;
    }
    // Ctrl+Q and Alt+F4 end the program as a user asks it to; the window manager takes Alt with
    // Escape, Space or Tab for itself.
    static bool EndsTheProgram(const std::string& modifier, const std::string& key) {
        return (modifier == "Ctrl+" && key == "q") ||
               (modifier == "Alt+" && (key == "F4" || key == "Escape" || key == "space" || key == "Tab"));
    }

    CXInput& m_x;
    QRect m_client;
    std::mt19937_64 m_random;
    std::vector<CXInput::SKey> m_windowKeys;  // every key a window may take
    std::vector<CXInput::SKey> m_keys;        // those the main window takes
    std::vector<SModifier> m_modifiers;
    unsigned m_fileSteps = 0;  // steps left on the File tab, the last one back to another tab
};

std::string DesktopInputTest::AnswerOpenedWindows(CXInput& x, CRandomHands* hands,
                                                  const std::function<void(const std::string&)>& note,
                                                  EOpened then) {
    std::map<CXInput::WindowId, unsigned> stepsLeft;
    std::map<CXInput::WindowId, int> escapes;
    for (int turn = 0; turn < 200; ++turn) {
        if (!Settled(x)) {
            return "the program or the window manager did not take the input" + Ended();
        }
        const CXInput::WindowId active = x.ActiveWindow();
        if (active == 0 || active == m_main) {
            return {};
        }
        const std::string title = x.Title(active);
        const char* actedIn = hands != nullptr ? WindowActedIn(title) : nullptr;
        unsigned* left = nullptr;
        if (actedIn != nullptr) {
            left = &stepsLeft.try_emplace(active, hands->StepsInAWindow()).first->second;
        }
        if (left != nullptr && *left > 0) {
            --*left;
            m_windowsActedIn.insert(actedIn);
            const std::string step = hands->StepIn(x.ClientRect(active), title);
            if (note) {
                note(step);
            }
            continue;
        }
        if (then == EOpened::kLeftOpen) {
            return {};
        }
        if (++escapes[active] > 20) {
            return "a window that Esc does not close: \"" + title + "\"";
        }
        x.Key(x.CodeOf("Escape"));
    }
    return "windows kept opening over the main window";
}

// The windows on the screen, bottom to top, by their titles; the active one marked.
std::string OpenWindows(CXInput& x) {
    const CXInput::WindowId active = x.ActiveWindow();
    std::string text;
    for (const CXInput::WindowId window : x.Windows()) {
        if (x.IsOnScreen(window)) {
            text += std::string(text.empty() ? "" : ", ") + "\"" + x.Title(window) + "\"" +
                    (window == active ? " (active)" : "");
        }
    }
    return text;
}

std::uint64_t RandomSeed() {
    const QByteArray given = qgetenv("ZEPHRA_INPUT_SEED");
    bool ok = false;
    const qulonglong seed = given.toULongLong(&ok);
    return ok ? seed : (static_cast<std::uint64_t>(std::random_device()()) << 32) ^ std::random_device()();
}

// An opener the hands started (F1 opens the help) ends by itself, also on a loaded machine where the
// desktop's xdg-open takes seconds: the program's end would leave it running, outliving the test.
void ExpectNoOpenerRuns(qint64 program, const std::string& told) {
    EXPECT_TRUE(QTest::qWaitFor([program] { return !AnOpenerRuns(program); }, test_waits::kWaitMs))
        << "an opener the program started still runs\n"
        << told;
}

TEST_F(DesktopInputTest, ARandomRunOfClicksWheelTurnsAndKeys) {
    const std::uint64_t seed = RandomSeed();
    std::printf("random input seed %llu (ZEPHRA_INPUT_SEED=%llu gives the same input)\n",
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed));
    std::fflush(stdout);
    RecordProperty("seed", std::to_string(seed));
    START_PROGRAM_ON_DESKTOP(desktop, x);

    CRandomHands hands(x, m_client, seed);
    std::deque<std::string> recent;  // the last steps, for the message
    const auto note = [&](const std::string& step) {
        recent.push_back(step);
        if (recent.size() > 12) {
            recent.pop_front();
        }
    };
    const auto told = [&] {
        std::string text = "seed " + std::to_string(seed) + ", the last steps:\n";
        for (const std::string& step : recent) {
            text += "  " + step + "\n";
        }
        return text;
    };
    // Every other run ends with SIGTERM at a step of the second half, in whatever windows the hands
    // left open there (nested ones among them: a colour choice over Settings, a message box).
    const bool endsBySignal = (seed & 1U) != 0;
    const int signalStep = kRandomSteps / 2 + static_cast<int>((seed >> 1) % (kRandomSteps / 2));
    for (int step = 0; step < kRandomSteps; ++step) {
        note(std::to_string(step) + ": " + hands.Step());
        if (endsBySignal && step == signalStep) {
            ASSERT_EQ(AnswerOpenedWindows(x, &hands, note, EOpened::kLeftOpen), "") << told();
            const std::string windows = OpenWindows(x);
            note("SIGTERM over " + windows);
            std::printf("SIGTERM came with these windows open, bottom to top: %s\n", windows.c_str());
            ExpectNoOpenerRuns(m_program.processId(), told());
            ExpectSigtermEndsIt(told());
            return;
        }
        const std::string stuck = AnswerOpenedWindows(x, &hands, note);
        ASSERT_EQ(stuck, "") << told();
    }

    // Each window the hands act in once more, opened where a user opens it: Settings and About from
    // the File tab's commands, the history from "H" on the Overview tab's bar. A tab lays out its
    // controls once its page is built, which may be after it took the click, and a window still to
    // come from an earlier step may take a click: the tab and the command are clicked again, for up
    // to a minute, until the hands have acted in the command's window.
    const auto open = [&](QPoint tab, QPoint command, const char* window) {
        m_windowsActedIn.clear();
        const QDeadlineTimer deadline(kProcessDeadlineMs);
        while (!m_windowsActedIn.contains(window) && !deadline.hasExpired() && Running()) {
            note(hands.Click(tab, "a tab"));
            ASSERT_TRUE(Settled(x)) << told() << Ended();
            note(hands.Click(command, std::string("the command of \"") + window + "\""));
            if (AWindowOpens(x, kRepeatAfterMs)) {
                ASSERT_EQ(AnswerOpenedWindows(x, &hands, note), "") << told();
            }
        }
        ASSERT_TRUE(m_windowsActedIn.contains(window)) << "\"" << window << "\" did not open\n"
                                                       << told() << Ended();
    };
    ASSERT_NO_FATAL_FAILURE(open(kFileTabHeader, kSettingsCommand, kWindowsActedIn[0]));
    ASSERT_NO_FATAL_FAILURE(open(kFileTabHeader, kAboutCommand, kWindowsActedIn[1]));
    // "H" shows once an airplane is picked, which the random steps may have undone: a second start
    // picks one on the Overview tab.
    note(hands.Click(kOverviewTabHeader, "a tab"));
    ASSERT_TRUE(Settled(x)) << told() << Ended();
    ASSERT_NO_FATAL_FAILURE(ExpectHandOver());
    ASSERT_NO_FATAL_FAILURE(open(kOverviewTabHeader, kHistoryButton, kWindowsActedIn[2]));
    ExpectNoOpenerRuns(m_program.processId(), told());
    ExpectCtrlQEndsIt(x);
}

}  // namespace
}  // namespace startup_test
