// What the pointer shows over the status bar's panes, as the X server shows it: the program (the
// state driver) on a virtual X server with openbox gives its panes cursors (a picture of its
// resources named by a pane, the hand flag alone, a cursor given by handle), and the pointer, moved
// through the server's test extension, is read back from the server over each pane.
#include <QImage>
#include <sstream>

#include "app/tests/startup/library_process_support.h"
#include "testing/test_waits.h"

namespace startup_test {
namespace {

using library_process::CDriver;

// The panes' middles on the screen, from the driver's "panes" line.
std::vector<QPoint> PaneMiddles(const std::string& said) {
    std::vector<QPoint> middles;
    const std::size_t line = said.find("panes ");
    if (line == std::string::npos) {
        return middles;
    }
    std::istringstream in(said.substr(line + 6, said.find('\n', line) - line - 6));
    int x = 0;
    int y = 0;
    char comma = 0;
    while (in >> x >> comma >> y) {
        middles.emplace_back(x, y);
    }
    return middles;
}

// The test's cursor picture as the server shows it: premultiplied ARGB, the hot spot in its middle.
CXInput::SCursorImage ExpectedPicture() {
    const QImage image =
        QImage(QString::fromLatin1(ZEPHRA_SOURCE_DIR "/app/tests/res/zephra_test_cursor.png"))
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    CXInput::SCursorImage picture{image.width(), image.height(), image.width() / 2, image.height() / 2, {}};
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            picture.pixels.push_back(image.pixel(x, y));
        }
    }
    return picture;
}

class PaneCursorTest : public widget_test::WidgetTest {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(CInstallation::Shared(error)) << error;
    }
    CUserFolders m_user;
};

TEST_F(PaneCursorTest, ThePointerShowsEachPanesCursor) {
    START_DESKTOP(desktop, 1400, 900);
    CXInput& x = desktop.Input();
    ASSERT_FALSE(x.CursorImage().pixels.empty()) << "the server does not show its pointer";
    CDriver driver(
        ZEPHRA_STATE_DRIVER,
        desktop.ForProgram(m_user.ProcessEnvironment(CInstallation::Get().Root() / "machine.json")),
        "panecursors", std::nullopt);
    ASSERT_TRUE(driver.WaitFor("panes ")) << driver.Said();
    const std::vector<QPoint> panes = PaneMiddles(driver.Said());
    ASSERT_EQ(panes.size(), 4u) << driver.Said();

    // The picture the pointer shows over a pane once it differs from `before`, or equals `wanted`.
    CXInput::SCursorImage shown;
    auto over = [&](int pane, const std::function<bool(const CXInput::SCursorImage&)>& done) {
        x.MoveTo(panes[static_cast<std::size_t>(pane)]);
        return QTest::qWaitFor(
            [&] {
                shown = x.CursorImage();
                return done(shown);
            },
            test_waits::kWaitMs);
    };
    const CXInput::SCursorImage picture = ExpectedPicture();
    ASSERT_TRUE(over(1, [&](const CXInput::SCursorImage& image) { return image == picture; }))
        << "\"Regulation\": its own cursor, named from the resources, wins over its hand flag; shown "
        << shown.width << "x" << shown.height;
    ASSERT_TRUE(over(0, [&](const CXInput::SCursorImage& image) { return !(image == picture); }));
    const CXInput::SCursorImage plain = shown;
    ASSERT_TRUE(over(3, [&](const CXInput::SCursorImage& image) { return !(image == plain); }))
        << "\"Library version\": the pointing hand given by handle";
    EXPECT_TRUE(over(2, [&](const CXInput::SCursorImage& image) { return image == plain; }))
        << "\"Unit\": the hand flag alone leaves the bar's cursor";
    EXPECT_EQ(driver.Quit(), 0) << driver.Said();
}

}  // namespace
}  // namespace startup_test
