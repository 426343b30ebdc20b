// The program driven as a user's hands drive it: a zephra process on a virtual X server with
// openbox, each key, click and wheel turn given through the server's test extension (XTest), so that
// the window manager and Qt route it as they route a user's (to the widget with the keyboard or
// under the pointer, then to its parents while none uses it). Ctrl+wheel over the page, every key of
// the keyboard alone over the page, the tree and the search box, and a seeded run of random clicks,
// wheel turns and keys over the tree, the top bar, the page and the File tab; a window that opens is
// answered with Esc. A test passes only when the program still runs at its end and takes a second
// start's "selobj=" request.
//
// The random run prints its seed; ZEPHRA_INPUT_SEED=<seed> gives the same input again.
#include <QProcess>
#include <QTest>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "app/tests/startup/startup_test_support.h"
#include "platform/testing/test_waits.h"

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
// Where a click gives each part the keyboard.
constexpr QPoint kOnThePage(1200, 450);
constexpr QPoint kInTheTree(150, 600);
constexpr QPoint kInTheSearchBox(180, 40);

constexpr int kRandomSteps = 400;
constexpr unsigned kLeftButton = 1;
constexpr unsigned kRightButton = 3;
constexpr unsigned kWheelUp = 4;
constexpr unsigned kWheelDown = 5;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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
                return (m_main != 0 && x.ActiveWindow() == m_main) || !Running();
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

    // Answers each window that opened over the main window with Esc, as a user closes it; its title
    // when one stays open, or what kept the test from seeing.
    std::string CloseOpenedWindows(CXInput& x) {
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (!Settled(x)) {
                return "the program or the window manager did not take the input" + Ended();
            }
            const CXInput::WindowId active = x.ActiveWindow();
            if (active == 0 || active == m_main) {
                return {};
            }
            x.Key(x.CodeOf("Escape"));
        }
        return "a window that Esc does not close: \"" + x.Title(x.ActiveWindow()) + "\"";
    }

    // A second start with "selobj=1008" hands its request over to the program and ends with 0.
    void ExpectHandOver() {
        QProcess second;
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
    QProcess m_program;
    CXInput::WindowId m_main = 0;
    QRect m_client;
};

// The keys of the keyboard but for Print, which the window manager takes for itself (it runs its
// screenshot command) and never passes on.
std::vector<CXInput::SKey> KeyboardKeys(const CXInput& x) {
    std::vector<CXInput::SKey> keys = x.Keys();
    std::erase_if(keys, [](const CXInput::SKey& key) { return key.name == "Print"; });
    return keys;
}

#define START_PROGRAM_ON_DESKTOP(desktop, x) \
    START_DESKTOP(desktop, 1400, 900);       \
    CXInput& x = desktop.Input();            \
    ASSERT_NO_FATAL_FAILURE(StartProgram(desktop, x))

TEST_F(DesktopInputTest, CtrlWheelAndEveryKeyOverThePageTheTreeAndTheSearchBox) {
    START_PROGRAM_ON_DESKTOP(desktop, x);

    // F1 with the pointer over the page opens the help of the page shown, the General page, once the
    // A320-200 the program started with shows (F1 opens help at most once a second).
    x.MoveTo(At(kOnThePage));
    const bool helpOpened = QTest::qWaitFor(
        [&] {
            x.Key(x.CodeOf("F1"));
            return QTest::qWaitFor(
                [&] {
                    return ReadText(OpenedLog()).find("/Help/Zephra/general-page.html") != std::string::npos;
                },
                1100);
        },
        test_waits::kWaitMs);
    ASSERT_TRUE(helpOpened) << "opened:\n" << ReadText(OpenedLog()) << Ended();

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
            const std::string stuck = CloseOpenedWindows(x);
            ASSERT_EQ(stuck, "") << "after " << key.name << " over " << place.name;
        }
    }
    ExpectHandOver();
}

// A user's hands at random over the main window, one action a step: a click (now and then a right
// or a double click), a turn of the wheel (alone, with Shift or with Ctrl) or a key (alone or with
// Shift, Ctrl or Alt), with the pointer over the tree, the top bar or the page. Now and then they
// open the File tab, act over its commands and its pages for a few steps and go back to Overview or
// Compare.
class CRandomHands {
public:
    CRandomHands(CXInput& x, QRect client, std::uint64_t seed)
        : m_x(x), m_client(client), m_random(seed), m_keys(KeyboardKeys(x)) {
        // Space and Enter would press "Exit" once Tab has put the File tab's keyboard there.
        std::erase_if(m_keys, [](const CXInput::SKey& key) {
            return key.name == "space" || key.name == "Return" || key.name == "KP_Enter";
        });
        m_modifiers = {{"", 0},
                       {"Shift+", x.CodeOf("Shift_L")},
                       {"Ctrl+", x.CodeOf("Control_L")},
                       {"Alt+", x.CodeOf("Alt_L")}};
    }

    // Takes one step; says what it did.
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
    static std::string Where(QPoint point, const char* place) {
        return std::string(" over ") + place + " at (" + std::to_string(point.x()) + ", " +
               std::to_string(point.y()) + ")";
    }
    std::string Click(QPoint point, const char* place) {
        m_x.MoveTo(m_client.topLeft() + point);
        m_x.Click(kLeftButton);
        return "click" + Where(point, place);
    }
    // A click, a wheel turn or a key with the pointer at the point.
    std::string Act(QPoint point, const char* place) {
        m_x.MoveTo(m_client.topLeft() + point);
        const unsigned kind = Pick(10);
        if (kind < 4) {
            switch (Pick(6)) {
                case 0:
                    m_x.Click(kRightButton);
                    return "right click" + Where(point, place);
                case 1:
                    m_x.Click(kLeftButton);
                    m_x.Click(kLeftButton);
                    return "double click" + Where(point, place);
                default:
                    m_x.Click(kLeftButton);
                    return "click" + Where(point, place);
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
                   std::to_string(notches) + Where(point, place);
        }
        const CXInput::SKey* key = nullptr;
        const SModifier* modifier = nullptr;
        do {
            key = &m_keys[Pick(static_cast<unsigned>(m_keys.size()))];
            modifier = &m_modifiers[Pick(2) == 0 ? 0 : Pick(4)];
        } while (EndsTheProgram(modifier->name, key->name));
        m_x.Key(key->code,
                modifier->code != 0 ? std::vector<unsigned>{modifier->code} : std::vector<unsigned>{});
        return "key " + modifier->name + key->name + Where(point, place);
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
    std::vector<CXInput::SKey> m_keys;
    std::vector<SModifier> m_modifiers;
    unsigned m_fileSteps = 0;  // steps left on the File tab, the last one back to another tab
};

std::uint64_t RandomSeed() {
    const QByteArray given = qgetenv("ZEPHRA_INPUT_SEED");
    bool ok = false;
    const qulonglong seed = given.toULongLong(&ok);
    return ok ? seed : (static_cast<std::uint64_t>(std::random_device()()) << 32) ^ std::random_device()();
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
    const auto told = [&] {
        std::string text = "seed " + std::to_string(seed) + ", the last steps:\n";
        for (const std::string& step : recent) {
            text += "  " + step + "\n";
        }
        return text;
    };
    for (int step = 0; step < kRandomSteps; ++step) {
        recent.push_back(std::to_string(step) + ": " + hands.Step());
        if (recent.size() > 12) {
            recent.pop_front();
        }
        const std::string stuck = CloseOpenedWindows(x);
        ASSERT_EQ(stuck, "") << told();
    }
    ExpectHandOver();
}

}  // namespace
}  // namespace startup_test
