// The program under a real window manager: a zephra process (the state driver) on a virtual X server
// (Xvfb) with openbox, looked at through the window manager's own records (xprop) and given keys
// through the X server (xdotool), as a user's desktop would. What only a window manager decides
// shows here: which window stands above which, what Alt+F4 does, and where the main window goes on
// a small screen.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include "app/tests/startup/desktop_support.h"
#include "app/tests/startup/startup_test_support.h"
#include "app/upgrade/tests/upgrade_test_support.h"

namespace startup_test {
namespace {

namespace fs = std::filesystem;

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
            upgrade_test::WritePackage(package, upgrade_test::PackageEntries(version, notes));
            values["SharedPath"] = "\"" + (m_user.Root() / "shared").string() + "\"";
        }
        CInstallation::WriteMachineSettings(m_machine, CInstallation::Get().DataFolder(), values);
    }

    // Starts the state driver on the desktop with the X11 platform of Qt.
    void Start(CDesktop& desktop, const QStringList& arguments = {}, const QString& scaleFactor = {}) {
        QProcessEnvironment environment = m_user.ProcessEnvironment(m_machine);
        if (!scaleFactor.isEmpty()) {
            environment.insert("QT_SCALE_FACTOR", scaleFactor);
        }
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("DISPLAY", desktop.Environment().value("DISPLAY"));
        m_program.setProcessEnvironment(environment);
        m_program.start(ZEPHRA_STATE_DRIVER, arguments);
        ASSERT_TRUE(m_program.waitForStarted(5000));
    }
    // True once the driver said a line starting with `prefix` (up to 20 s).
    bool WaitForLine(const std::string& prefix) {
        return QTest::qWaitFor(
                   [&] {
                       m_output += m_program.readAllStandardOutput().toStdString();
                       return HasLine(prefix) || m_program.state() == QProcess::NotRunning;
                   },
                   20000) &&
               HasLine(prefix);
    }
    bool HasLine(const std::string& prefix) const {
        return m_output.rfind(prefix, 0) == 0 || m_output.find("\n" + prefix) != std::string::npos;
    }
    void TearDown() override {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(5000);
        }
        CSODefDBReader::Instance().Close();
    }

    CUserFolders m_user;
    fs::path m_machine;
    QProcess m_program;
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
        const std::string shown = version == 150 ? "shown CMessageBoxDlg" : "shown -New Object Library";
        ASSERT_TRUE(WaitForLine(shown)) << m_output;
        std::vector<SXWindow> windows;
        int splash = -1;
        int message = -1;
        (void)QTest::qWaitFor(
            [&] {
                windows = desktop.Stacking();
                splash = message = -1;
                for (std::size_t i = 0; i < windows.size(); ++i) {
                    if (windows[i].title == "Splash Dialog") {
                        splash = static_cast<int>(i);
                    } else if (windows[i].states.contains("_NET_WM_STATE_MODAL")) {
                        message = static_cast<int>(i);
                    }
                }
                return splash >= 0 && message >= 0;
            },
            5000);
        ASSERT_GE(message, 0) << Describe(windows);
        if (splash >= 0) {  // the splash may have ended its time already
            EXPECT_GT(message, splash) << "bottom to top:\n" << Describe(windows);
        }
        m_program.kill();
        m_program.waitForFinished(5000);
        m_output.clear();
    }
}

// Alt+F4 closes what it is pressed on: the library question with release notes counts as "Install
// later" (nothing opens, nothing is asked again), and the start-up goes on to the main window.
TEST_F(WindowManagerTest, AltF4OnTheInstallQuestionIsInstallLater) {
    START_DESKTOP(desktop, 1024, 768);
    InstallWithPackage(205, true);
    Start(desktop);
    ASSERT_TRUE(WaitForLine("shown -New Object Library")) << m_output;
    QTest::qWait(200);  // the window manager gives it the focus
    desktop.Key("alt+F4");
    ASSERT_TRUE(WaitForLine("shown Zephra 3.2")) << m_output;
    EXPECT_FALSE(HasLine("open ")) << m_output;
    EXPECT_EQ(QString::fromStdString(m_output).count("shown -New Object Library"), 1) << m_output;
}

// The main window's first size fits the screen it opens on, its frame included: a 1024x768 screen,
// and a 1920x1080 screen at 150 % scaling, take a smaller window than its own 1280 x 860 (in 150 %
// pixels it would be 1920 x 1290); a 1400x900 screen keeps that size.
TEST_F(WindowManagerTest, TheMainWindowFitsItsScreen) {
    const struct {
        int width;
        int height;
        const char* scale;
        bool ownSize;  // 1280 x 860 (in the scale's pixels) fits
    } cases[] = {{1024, 768, "1", false}, {1920, 1080, "1.5", false}, {1400, 900, "1", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + c.scale);
        START_DESKTOP(desktop, c.width, c.height);
        InstallWithPackage(0, false);
        Start(desktop, {}, c.scale);
        ASSERT_TRUE(WaitForLine("shown Zephra 3.2")) << m_output;
        // The driver says "shown" when Qt showed the window; the server maps it a moment later.
        QString id;
        (void)QTest::qWaitFor(
            [&] {
                id = desktop.Tool("xdotool", {"search", "--name", "^Zephra 3\\.2$"}).section('\n', 0, 0);
                return !id.isEmpty();
            },
            5000);
        ASSERT_FALSE(id.isEmpty()) << "the main window is not on the screen";
        // The window and the frame the window manager gave it, once it has placed it.
        QRect window;
        QList<int> frame;
        (void)QTest::qWaitFor(
            [&] {
                const QString info = desktop.Tool("xwininfo", {"-id", id});
                auto number = [&info](const char* field) {
                    return QRegularExpression(QString(field) + ":\\s+(-?\\d+)")
                        .match(info)
                        .captured(1)
                        .toInt();
                };
                window = QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"),
                               number("Width"), number("Height"));
                frame.clear();
                const QString extents =
                    desktop.Tool("xprop", {"-id", id, "_NET_FRAME_EXTENTS"}).section('=', 1);
                for (const QString& n : extents.split(',', Qt::SkipEmptyParts)) {
                    frame << n.trimmed().toInt();
                }
                return frame.size() == 4 && frame[2] > 0;
            },
            5000);
        ASSERT_EQ(frame.size(), 4) << "no frame extents";
        const QRect framed = window.adjusted(-frame[0], -frame[2], frame[1], frame[3]);
        EXPECT_TRUE(QRect(0, 0, c.width, c.height).contains(framed))
            << "window " << framed.x() << "," << framed.y() << " " << framed.width() << "x" << framed.height()
            << " (frame " << frame[0] << " " << frame[1] << " " << frame[2] << " " << frame[3] << ")";
        const double scale = QString(c.scale).toDouble();
        if (c.ownSize) {
            EXPECT_EQ(window.size(), QSize(static_cast<int>(1280 * scale), static_cast<int>(860 * scale)));
        } else {
            EXPECT_GT(window.width() * window.height(), c.width * c.height / 2) << "it uses the screen";
        }
        m_program.kill();
        m_program.waitForFinished(5000);
        m_output.clear();
    }
}

}  // namespace
}  // namespace startup_test
