// The program under a real window manager: a zephra process (the state driver) on a virtual X server
// (Xvfb) with openbox, looked at through the window manager's own records and given keys through the
// X server (XTest), as a user's desktop would. What only a window manager decides shows here: which
// window stands above which, what Alt+F4 does, and where the main window goes on a small screen.
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/tests/startup/startup_test_support.h"
#include "app/tests/startup/update_service_support.h"
#include "app/upgrade/testing/upgrade_test_support.h"
#include "testing/program_process.h"
#include "testing/test_waits.h"

namespace startup_test {
namespace {

namespace fs = std::filesystem;

// The window of the title as the window manager placed it: its content in `window` and with its
// frame in `framed`; false when it is not on the screen framed. The program may place its window
// again once it knows its frame, so the places are read once it has taken what the window manager
// told it and the window manager has done what it asked.
bool PlacedWindow(CXInput& x, const std::string& title, QRect& window, QRect& framed) {
    CXInput::WindowId id = 0;
    std::optional<QMargins> frame;
    (void)QTest::qWaitFor(
        [&] {
            id = x.WindowTitled(title);
            frame = id != 0 ? x.FrameExtents(id) : std::nullopt;
            return frame && frame->top() > 0;
        },
        test_waits::kWaitMs);
    if (!frame || !x.HasTakenInput(id, test_waits::kWaitMs) ||
        !x.WindowManagerHasCaughtUp(test_waits::kWaitMs)) {
        return false;
    }
    frame = x.FrameExtents(id);
    window = x.ClientRect(id);
    framed = window.marginsAdded(frame.value_or(QMargins()));
    return true;
}

std::string Describe(const QRect& rect) {
    return std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " " + std::to_string(rect.width()) +
           "x" + std::to_string(rect.height());
}

// The windows, one a line: id, title and states.
std::string Describe(CXInput& x, const std::vector<CXInput::WindowId>& windows) {
    std::string text;
    for (const CXInput::WindowId window : windows) {
        text += "  " + std::to_string(window) + " \"" + x.Title(window) + "\"";
        for (const std::string& state : x.States(window)) {
            text += " " + state;
        }
        text += "\n";
    }
    return text;
}

// Waits up to a minute until the window manager has made a window whose title holds `title` active and
// the server gives it the keyboard, so that keys go to it.
bool WaitUntilActive(CXInput& x, const std::string& title) {
    return QTest::qWaitFor(
        [&] {
            const CXInput::WindowId active = x.ActiveWindow();
            return x.Title(active).find(title) != std::string::npos && x.HasKeyboard(active);
        },
        test_waits::kWaitMs);
}

class WindowManagerTest : public widget_test::WidgetTest {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(CInstallation::Shared(error)) << error;
        m_machine = m_user.Root() / "machine.json";
    }

    // The machine settings name a shared folder holding a package of the version (0: none).
    void InstallWithPackage(int version, bool notes) {
        std::map<std::string, std::string> values = {{"DisableUpdateCheck", "1"}};
        if (version != 0) {
            const fs::path package = m_user.Root() / "shared/Library Upgrades" /
                                     ("Zph32." + std::to_string(version) + ".libupg.zip");
            fs::create_directories(package.parent_path());
            WriteInstallationPackage(package, version, notes);
            values["SharedPath"] = "\"" + (m_user.Root() / "shared").string() + "\"";
        }
        CInstallation::WriteMachineSettings(m_machine, CInstallation::Get().DataFolder(), values);
    }

    // Starts the state driver on the desktop with the X11 platform of Qt.
    void Start(const CXDesktop& desktop, const QStringList& arguments = {}, const QString& scaleFactor = {}) {
        QProcessEnvironment environment = desktop.ForProgram(m_user.ProcessEnvironment(m_machine));
        if (!scaleFactor.isEmpty()) {
            environment.insert("QT_SCALE_FACTOR", scaleFactor);
        }
        m_program.setProcessEnvironment(environment);
        m_program.start(ZEPHRA_STATE_DRIVER, arguments);
        ASSERT_TRUE(m_program.waitForStarted(test_waits::kWaitMs));
    }
    // Starts the state driver on an installation whose start-up check asks `service`, which answers
    // one byte a second.
    void StartWithASlowStartUpCheck(const CXDesktop& desktop, CUpdateService& service,
                                    const QStringList& arguments = {}) {
        ASSERT_TRUE(service.Ok()) << "openssl could not make a certificate";
        service.AnswerSlowly();
        CInstallation::WriteMachineSettings(m_machine, CInstallation::Get().DataFolder(),
                                            service.MachineValues(true));
        qputenv("ZEPHRA_TEST_CA_FILE", QByteArray::fromStdString(service.CertificateFile()));
        // The check waits as long as the test acts, however busy the machine, not the program's 10 s.
        qputenv("ZEPHRA_TEST_CHECK_LIMIT_MS", QByteArray::number(10 * test_waits::kWaitMs));
        Start(desktop, arguments);
        qunsetenv("ZEPHRA_TEST_CA_FILE");
        qunsetenv("ZEPHRA_TEST_CHECK_LIMIT_MS");
    }
    // True once the driver said a line starting with `prefix` (up to a minute).
    bool WaitForLine(const std::string& prefix) {
        return QTest::qWaitFor(
                   [&] {
                       m_output += m_program.readAllStandardOutput().toStdString();
                       return HasLine(prefix) || m_program.state() == QProcess::NotRunning;
                   },
                   test_waits::kWaitMs) &&
               HasLine(prefix);
    }
    bool HasLine(const std::string& prefix) const {
        return m_output.rfind(prefix, 0) == 0 || m_output.find("\n" + prefix) != std::string::npos;
    }
    void TearDown() override {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(test_waits::kWaitMs);
        }
        CSODefDBReader::Instance().Close();
    }

    CUserFolders m_user;
    fs::path m_machine;
    test_process::CProgramProcess m_program;
    std::string m_output;
};

// The installer's message at start-up ("This program requires Library version ...") and its question
// stand above the top-most splash, where they can be read and answered.
TEST_F(WindowManagerTest, StartUpMessagesStandAboveTheSplash) {
    for (const int version : {150, 205}) {
        SCOPED_TRACE(version);
        START_DESKTOP(desktop, 1024, 768);
        InstallWithPackage(version, false);
        Start(desktop);
        const std::string shown = version == 150 ? "shown CMessageBoxDlg" : "shown New Object Library";
        ASSERT_TRUE(WaitForLine(shown)) << m_output;
        CXInput& x = desktop.Input();
        std::vector<CXInput::WindowId> windows;
        int splash = -1;
        int message = -1;
        (void)QTest::qWaitFor(
            [&] {
                windows = x.Windows();
                splash = message = -1;
                for (std::size_t i = 0; i < windows.size(); ++i) {
                    const std::vector<std::string> states = x.States(windows[i]);
                    if (x.Title(windows[i]) == "Splash Dialog") {
                        splash = static_cast<int>(i);
                    } else if (std::find(states.begin(), states.end(), "_NET_WM_STATE_MODAL") !=
                               states.end()) {
                        message = static_cast<int>(i);
                    }
                }
                return splash >= 0 && message >= 0;
            },
            test_waits::kWaitMs);
        ASSERT_GE(message, 0) << Describe(x, windows);
        if (splash >= 0) {  // the splash may have ended its time already
            EXPECT_GT(message, splash) << "bottom to top:\n" << Describe(x, windows);
        }
        m_program.kill();
        m_program.waitForFinished(test_waits::kWaitMs);
        m_output.clear();
    }
}

// Alt+F4 closes what it is pressed on: the library question with release notes counts as "Install
// later" (nothing opens, nothing is asked again), and the start-up goes on to the main window.
TEST_F(WindowManagerTest, AltF4OnTheInstallQuestionIsInstallLater) {
    START_DESKTOP(desktop, 1024, 768);
    InstallWithPackage(205, true);
    Start(desktop);
    ASSERT_TRUE(WaitForLine("shown New Object Library")) << m_output;
    CXInput& x = desktop.Input();
    ASSERT_TRUE(WaitUntilActive(x, "New Object Library")) << "active: " << x.Title(x.ActiveWindow());
    // The question's title bar reads the title as given, nothing before it.
    EXPECT_EQ(x.Title(x.ActiveWindow()), "New Object Library");
    ASSERT_TRUE(x.KeyCombination("alt+F4"));
    ASSERT_TRUE(WaitForLine("shown Zephra 3.2")) << m_output;
    EXPECT_FALSE(HasLine("open ")) << m_output;
    EXPECT_EQ(QString::fromStdString(m_output).count("shown New Object Library"), 1) << m_output;
}

// The main window's first size fits the screen it opens on, its frame included: a 1024x768 screen,
// and a 1920x1080 screen at 150 % scaling, take a smaller window than its own 1280 x 860 (in 150 %
// pixels it would be 1920 x 1290); so does a 1024x768 screen at 150 %, narrower than the panes'
// own minimum widths (1082 pixels); a 1400x900 screen keeps that size. It is mapped inside the screen,
// not moved in once the window manager has framed it.
TEST_F(WindowManagerTest, TheMainWindowFitsItsScreen) {
    const struct {
        int width;
        int height;
        const char* scale;
        bool ownSize;  // 1280 x 860 (in the scale's pixels) fits
    } cases[] = {{1024, 768, "1", false},
                 {1920, 1080, "1.5", false},
                 {1024, 768, "1.5", false},
                 {1400, 900, "1", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + c.scale);
        START_DESKTOP(desktop, c.width, c.height);
        CXInput sizes(desktop.Display());
        sizes.KeepTopLevelSizes();
        InstallWithPackage(0, false);
        Start(desktop, {}, c.scale);
        ASSERT_TRUE(WaitForLine("shown Zephra 3.2")) << m_output;
        // The driver says "shown" when Qt showed the window; the server maps it a moment later.
        QRect window;
        QRect framed;
        ASSERT_TRUE(PlacedWindow(desktop.Input(), "Zephra 3.2", window, framed))
            << "the main window is not placed";
        EXPECT_TRUE(QRect(0, 0, c.width, c.height).contains(framed)) << "window " << Describe(framed);
        // Nor was it wider or taller before: a window mapped at its panes' own minimum size would
        // stand out of the screen until it fitted itself.
        for (const QSize& size : sizes.TopLevelSizes()) {
            EXPECT_TRUE(size.width() <= c.width && size.height() <= c.height)
                << "a window took " << size.width() << "x" << size.height();
        }
        // Nor did it stand out of the screen for a moment: a window mapped where its frame does not fit
        // is seen there until it is moved in.
        for (const QRect& place : sizes.ShownTopLevelPlaces()) {
            EXPECT_TRUE(QRect(0, 0, c.width, c.height).contains(place))
                << "a window stood at " << Describe(place);
        }
        const double scale = QString(c.scale).toDouble();
        if (c.ownSize) {
            EXPECT_EQ(window.size(), QSize(static_cast<int>(1280 * scale), static_cast<int>(860 * scale)));
        } else {
            EXPECT_GT(window.width() * window.height(), c.width * c.height / 2) << "it uses the screen";
        }
        m_program.kill();
        m_program.waitForFinished(test_waits::kWaitMs);
        m_output.clear();
    }
}

// One control as the state driver tells it: whole, and the part of it that its parents let show.
struct SToldControl {
    std::string name;
    QRect whole;
    QRect shown;
};
// One tab of the main window as the driver told it.
struct SToldLayout {
    int tab = -1;
    QSize window;
    std::vector<SToldControl> controls;
};

// The tabs of the driver's last complete "layout" round, and the window size it ends with.
std::vector<SToldLayout> LastToldLayouts(const std::string& output, QSize& window) {
    std::vector<SToldLayout> round;
    std::vector<SToldLayout> last;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "layout") {
            std::string what;
            int width = 0;
            int height = 0;
            words >> what >> width >> height;
            if (what == "told") {
                last = round;
                round.clear();
                window = QSize(width, height);
            } else {
                round.push_back({std::stoi(what), QSize(width, height), {}});
            }
        } else if (kind == "control" && !round.empty()) {
            SToldControl control;
            int r[8] = {};
            words >> control.name;
            for (int& value : r) {
                words >> value;
            }
            control.whole = QRect(r[0], r[1], r[2], r[3]);
            control.shown = QRect(r[4], r[5], r[6], r[7]);
            round.back().controls.push_back(control);
        }
    }
    return last;
}

// Every control the main window shows, on each tab, lies whole inside the window, nothing of it cut
// by the pane or bar that holds it, and overlaps no other: on a 1024x768 screen at 100, 125 and
// 150 % (where the panes are narrower than the top bar's lists over the preview want), as the window
// opens and maximised.
TEST_F(WindowManagerTest, EveryControlOfTheMainWindowShowsWhole) {
    for (const char* scale : {"1", "1.25", "1.5"}) {
        SCOPED_TRACE(std::string("1024x768 at ") + scale);
        START_DESKTOP(desktop, 1024, 768);
        InstallWithPackage(0, false);
        Start(desktop, {"layout", "selobj=1006"}, scale);
        ASSERT_TRUE(WaitForLine("shown Zephra 3.2")) << m_output;
        CXInput& x = desktop.Input();
        for (const bool maximised : {false, true}) {
            SCOPED_TRACE(maximised ? "maximised" : "as it opens");
            QRect window;
            QRect framed;
            ASSERT_TRUE(PlacedWindow(x, "Zephra 3.2", window, framed)) << "the main window is not placed";
            if (maximised) {
                const QSize before = window.size();
                x.Maximise(x.WindowTitled("Zephra 3.2"));
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] {
                        window = x.ClientRect(x.WindowTitled("Zephra 3.2"));
                        return window.size() != before;
                    },
                    test_waits::kWaitMs))
                    << "the window was not maximised";
                ASSERT_TRUE(x.WindowManagerHasCaughtUp(test_waits::kWaitMs));
                window = x.ClientRect(x.WindowTitled("Zephra 3.2"));
            }
            // The driver tells the window's size in Qt's pixels, the server in the screen's.
            const double ratio = QString(scale).toDouble();
            const auto told = [&](const QSize& size) {
                return std::abs(size.width() * ratio - window.width()) <= 2 &&
                       std::abs(size.height() * ratio - window.height()) <= 2;
            };
            // The window manager may still move or size the window after it has caught up with the
            // requests so far: the window is compared as it stands when the driver has told it.
            std::vector<SToldLayout> layouts;
            QSize size;
            (void)QTest::qWaitFor(
                [&] {
                    m_output += m_program.readAllStandardOutput().toStdString();
                    layouts = LastToldLayouts(m_output, size);
                    window = x.ClientRect(x.WindowTitled("Zephra 3.2"));
                    return !layouts.empty() && told(size);
                },
                test_waits::kWaitMs);
            ASSERT_TRUE(told(size)) << "window " << Describe(window) << "; told " << size.width() << "x"
                                    << size.height() << "\n"
                                    << m_output;
            ASSERT_EQ(layouts.size(), 3u) << m_output;
            for (const SToldLayout& layout : layouts) {
                SCOPED_TRACE("tab " + std::to_string(layout.tab));
                const QRect inside(QPoint(0, 0), layout.window);
                std::vector<std::string> names;
                for (const SToldControl& control : layout.controls) {
                    names.push_back(control.name);
                    EXPECT_FALSE(control.whole.isEmpty()) << control.name;
                    EXPECT_TRUE(inside.contains(control.whole))
                        << control.name << " " << Describe(control.whole);
                    EXPECT_EQ(Describe(control.shown), Describe(control.whole)) << control.name << " is cut";
                    for (const SToldControl& other : layout.controls) {
                        if (&other < &control) {
                            EXPECT_FALSE(control.whole.intersects(other.whole))
                                << control.name << " " << Describe(control.whole) << " overlaps "
                                << other.name << " " << Describe(other.whole);
                        }
                    }
                }
                // The top bar's controls of the tab are among them.
                const auto has = [&](const char* name) {
                    return std::find(names.begin(), names.end(), name) != names.end();
                };
                if (layout.tab == 0) {
                    EXPECT_TRUE(has("Exit")) << m_output;
                } else {
                    for (const char* name : {"search", "history", "pages", "zoom", "preview"}) {
                        EXPECT_TRUE(has(name)) << name;
                    }
                    EXPECT_EQ(has("fill"), layout.tab == 2);
                }
            }
        }
        m_program.kill();
        m_program.waitForFinished(test_waits::kWaitMs);
        m_output.clear();
    }
}

// The first start's usage question on screens lower than its page: 1280x720 and 1024x768 at 125 and
// 150 %. The window, its frame and title bar included, stays on the screen, and its frame has no close
// button, as its page asks.
TEST_F(WindowManagerTest, TheUsageQuestionFitsLowScreensWithoutACloseButton) {
    const struct {
        QSize screen;
        const char* scale;
    } cases[] = {{{1280, 720}, "1.25"}, {{1024, 768}, "1.25"}, {{1280, 720}, "1.5"}, {{1024, 768}, "1.5"}};
    for (const auto& [screen, scale] : cases) {
        SCOPED_TRACE(std::to_string(screen.width()) + "x" + std::to_string(screen.height()) + " at " + scale);
        START_DESKTOP(desktop, screen.width(), screen.height());
        CXInput places(desktop.Display());
        places.KeepTopLevelSizes();
        InstallWithPackage(0, false);
        std::ofstream(m_user.UserSettingsFile()) << "{}\n";  // no answer stored yet
        Start(desktop, {}, scale);
        ASSERT_TRUE(WaitForLine("shown Harvane Product Improvment Program")) << m_output;
        QRect window;
        QRect framed;
        ASSERT_TRUE(PlacedWindow(desktop.Input(), "Harvane Product Improvment Program", window, framed));
        EXPECT_TRUE(QRect(QPoint(0, 0), screen).contains(framed)) << "window " << Describe(framed);
        for (const QRect& place : places.ShownTopLevelPlaces()) {
            EXPECT_TRUE(QRect(QPoint(0, 0), screen).contains(place))
                << "a window stood at " << Describe(place);
        }
        // Its page asks for no close button: the window asks the window manager for a frame it may
        // move but not close. (Openbox keeps a close button whatever a window asks; it ends the
        // question as "Remind Me Later" does.)
        constexpr unsigned long kFunctionsGiven = 1;
        constexpr unsigned long kAllFunctions = 1;
        constexpr unsigned long kClose = 32;
        const std::vector<unsigned long> hints =
            desktop.Input().FrameHints(desktop.Input().WindowTitled("Harvane Product Improvment Program"));
        ASSERT_GE(hints.size(), 2u) << "the window asks nothing of its frame";
        EXPECT_NE(hints[0] & kFunctionsGiven, 0u) << "the functions it allows";
        EXPECT_EQ(hints[1] & (kAllFunctions | kClose), 0u) << "a close button";
        m_program.kill();
        m_program.waitForFinished(test_waits::kWaitMs);
        m_output.clear();
    }
}

// Tab goes through the top bar as its controls stand from left to right, Shift+Tab back: the search
// box, "H", the page list, the zoom list (the fill list is Compare's).
TEST_F(WindowManagerTest, TabGoesThroughTheTopBarFromLeftToRight) {
    START_DESKTOP(desktop, 1024, 768);
    InstallWithPackage(0, false);
    Start(desktop, {"keys", "selobj=1006"});
    ASSERT_TRUE(WaitForLine("ready")) << m_output;
    CXInput& x = desktop.Input();
    ASSERT_TRUE(WaitUntilActive(x, "Zephra 3.2")) << "active: " << x.Title(x.ActiveWindow());
    const std::size_t ready = m_output.find("ready\n");
    std::vector<std::string> moves;
    for (const char* key : {"Tab", "Tab", "Tab", "shift+Tab", "shift+Tab", "shift+Tab"}) {
        ASSERT_TRUE(x.KeyCombination(key));
        const std::size_t told = moves.size() + 1;
        (void)QTest::qWaitFor(
            [&] {
                m_output += m_program.readAllStandardOutput().toStdString();
                moves.clear();
                std::istringstream lines(m_output.substr(ready));
                for (std::string line; std::getline(lines, line);) {
                    if (line.rfind("focus ", 0) == 0) {
                        moves.push_back(line.substr(6));
                    }
                }
                return moves.size() >= told;
            },
            test_waits::kWaitMs);
    }
    EXPECT_EQ(moves, (std::vector<std::string>{"history", "pages", "zoom", "pages", "history", "search"}))
        << m_output;
}

// While the start-up check waits on a slow service, the program reads as one: the splash is gone
// from the screen; on the page at the fitted zoom Page Down, End, Home and Page Up turn pages; the
// File tab's "Settings..." opens Settings with "Check Now" off (a check runs), and after OK the
// keyboard is back on "Settings...". Keys through the X server only.
TEST_F(WindowManagerTest, KeysTurnPagesAndComeBackFromSettingsWhileTheStartUpCheckWaits) {
    START_DESKTOP(desktop, 1280, 1024);
    CUpdateService service;
    ASSERT_NO_FATAL_FAILURE(StartWithASlowStartUpCheck(desktop, service, {"watch", "selobj=1006"}));
    ASSERT_TRUE(WaitForLine("ready")) << m_output;
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.Requests() > 0; }, test_waits::kWaitMs))
        << "the check did not start";
    CXInput& x = desktop.Input();
    for (const CXInput::WindowId window : x.Windows()) {
        EXPECT_NE(x.Title(window), "Splash Dialog") << "the splash stays over the main window";
    }
    // Each key, the window that has the keyboard for it, and the line the program tells for it.
    const struct {
        const char* key;
        const char* window;
        const char* told;
    } steps[] = {{"F6", "Zephra 3.2", "focus CZephraView"},
                 {"Next", "Zephra 3.2", "page 2"},
                 {"End", "Zephra 3.2", "page 5"},
                 {"Home", "Zephra 3.2", "page 1"},
                 {"Prior", "Zephra 3.2", ""},
                 {"ctrl+shift+Tab", "Zephra 3.2", "focus Print..."},
                 {"Tab", "Zephra 3.2", "focus Print setup..."},
                 {"Tab", "Zephra 3.2", "focus Create PDF..."},
                 {"Tab", "Zephra 3.2", "focus Settings..."},
                 {"space", "Zephra 3.2", "checknow off"},
                 {"Return", "Settings", "focus Settings..."}};
    // Where the output stood when a key that tells nothing was pressed: what came after it, up to the
    // next key's line (the program has taken it by then), is checked to hold no page turn.
    std::optional<std::size_t> quietFrom;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.key);
        const std::size_t before = m_output.size();
        ASSERT_TRUE(WaitUntilActive(x, step.window)) << "active: " << x.Title(x.ActiveWindow());
        ASSERT_TRUE(x.KeyCombination(step.key));
        if (*step.told == '\0') {
            quietFrom = before;
            continue;
        }
        std::size_t toldAt = std::string::npos;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                m_output += m_program.readAllStandardOutput().toStdString();
                toldAt = m_output.find(std::string("\n") + step.told + "\n", before == 0 ? 0 : before - 1);
                return toldAt != std::string::npos;
            },
            test_waits::kWaitMs))
            << m_output.substr(before);
        if (quietFrom) {
            EXPECT_EQ(m_output.substr(*quietFrom, toldAt - *quietFrom).find("page "), std::string::npos)
                << "Page Up on the first page";
            quietFrom.reset();
        }
    }
    EXPECT_FALSE(HasLine("stage ready")) << "the start-up check still waits";
}

// About's release-notes link takes the keyboard: Tab reaches it, Enter opens the notes, and the box
// stays open.
TEST_F(WindowManagerTest, TabAndEnterOpenAboutsReleaseNotes) {
    START_DESKTOP(desktop, 1024, 768);
    InstallWithPackage(0, false);
    const fs::path notes = CInstallation::Get().DataFolder() / "Help/ZephraReleaseNotes.html";
    fs::create_directories(notes.parent_path());
    std::ofstream(notes) << "<p>Program release notes</p>";
    Start(desktop, {"about"});
    CXInput& x = desktop.Input();
    const bool shown = WaitForLine("shown About Zephra");
    const bool active = shown && WaitUntilActive(x, "About Zephra");
    const CXInput::WindowId about = x.ActiveWindow();
    const bool opened =
        active && x.KeyCombination("Tab") && x.KeyCombination("Return") && WaitForLine("open ");
    fs::remove_all(notes.parent_path());
    ASSERT_TRUE(shown) << m_output;
    ASSERT_TRUE(active) << "active: " << x.Title(x.ActiveWindow());
    ASSERT_TRUE(opened) << m_output;
    EXPECT_NE(m_output.find("ZephraReleaseNotes.html"), std::string::npos) << m_output;
    // Once the program has taken both keys, a box they closed would be off the screen.
    ASSERT_TRUE(x.HasTakenInput(x.WindowTitled("Zephra 3.2"), test_waits::kWaitMs)) << m_output;
    EXPECT_TRUE(x.IsOnScreen(about)) << "Enter on the link closed the box";
}

// While the start-up check waits on a service that answers one byte a second, the main window
// answers the window manager's ping at once: the desktop never greys it out as not responding.
TEST_F(WindowManagerTest, TheMainWindowAnswersThePingWhileTheStartUpCheckWaits) {
    START_DESKTOP(desktop, 1280, 1024);
    CUpdateService service;
    ASSERT_NO_FATAL_FAILURE(StartWithASlowStartUpCheck(desktop, service));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.Requests() > 0; }, test_waits::kWaitMs))
        << "the check did not start";
    CXInput& x = desktop.Input();
    CXInput::WindowId main = 0;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (main = x.WindowTitled("Zephra 3.2")) != 0; }, test_waits::kWaitMs))
        << "the main window is not on the screen";
    // A ping as each of three bytes of the answer comes in, while the check reads it. Each is
    // answered, and the check goes on reading after the last answer: two more bytes reach it (after
    // the check ended, at most one more write would succeed), so no answer waited for the check's end.
    for (int ping = 0; ping < 3; ++ping) {
        const int sent = service.BytesSent();
        ASSERT_TRUE(QTest::qWaitFor([&] { return service.BytesSent() > sent; }, test_waits::kWaitMs))
            << "the service stopped";
        ASSERT_TRUE(x.AnswersPing(main, test_waits::kWaitMs)) << "ping " << ping;
    }
    const int answered = service.BytesSent();
    EXPECT_TRUE(QTest::qWaitFor([&] { return service.BytesSent() >= answered + 2; }, test_waits::kWaitMs))
        << "the check had ended when the window answered: its wait held the window";
    EXPECT_EQ(service.Requests(), 1) << "still the start-up check's one request";
}

}  // namespace
}  // namespace startup_test
