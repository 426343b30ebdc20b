// Tooltips of the HTML dialogs as a user meets them: the program (the state driver) on a virtual X
// server with openbox shows the update notification of a service that offers an update with a long
// name; the pointer, moved through the server (XTest), rests on the name's cell, whose tooltip then
// shows the whole name after the desktop's tooltip delay, and hides when the pointer moves off the
// cell or out of the window. The tooltip stays in the window, on two lines for a name wider than
// the window.
#include <QTest>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/tests/startup/library_process_support.h"
#include "app/tests/startup/startup_test_support.h"
#include "app/tests/startup/update_service_support.h"
#include "testing/test_waits.h"

namespace startup_test {
namespace {

namespace fs = std::filesystem;

// Wider than the notification: its tooltip needs two lines.
constexpr const char* kLongUpdateName =
    "Zephra 3.2 Service Release 4 for airport planning <b>offices</b>, with the jet-blast pages in every "
    "unit";

// The box the driver told last after `head` ("<head> <x> <y> <w> <h>"); empty when it told none.
QRect ToldBox(const std::string& said, const std::string& head) {
    const std::size_t at = said.rfind(head);
    if (at == std::string::npos) {
        return {};
    }
    std::istringstream numbers(said.substr(at + head.size()));
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    numbers >> left >> top >> width >> height;
    return {left, top, width, height};
}

// Whether the tooltip the driver told last lies where it can show ("tooltip box <box> in <area>").
bool ToldTooltipShowsWhole(const std::string& said) {
    const std::size_t at = said.rfind("tooltip box ");
    if (at == std::string::npos) {
        return false;
    }
    const std::string line = said.substr(at, said.find('\n', at) - at);
    const QRect box = ToldBox(line, "tooltip box ");
    return !box.isEmpty() && ToldBox(line, " in ").contains(box);
}

class HtmlTooltipProcess : public widget_test::WidgetTest {};

TEST_F(HtmlTooltipProcess, RestingOnTheUpdateNameShowsItWholeAndMovingAwayHidesIt) {
    std::string error;
    ASSERT_TRUE(CInstallation::Shared(error)) << error;
    CUserFolders user;
    CUpdateService service;
    ASSERT_TRUE(service.Ok()) << "openssl could not make a certificate";
    service.OfferUpdateNamed(kLongUpdateName);
    const fs::path machine = user.Root() / "machine.json";
    CInstallation::WriteMachineSettings(machine, CInstallation::Get().DataFolder(),
                                        service.MachineValues(true));
    START_DESKTOP(desktop, 1280, 800);
    CXInput& x = desktop.Input();
    QProcessEnvironment environment = desktop.ForProgram(user.ProcessEnvironment(machine));
    environment.insert("ZEPHRA_TEST_CA_FILE", QString::fromStdString(service.CertificateFile()));
    library_process::CDriver program(ZEPHRA_STATE_DRIVER, environment, "", std::nullopt);
    ASSERT_TRUE(program.WaitFor("tip divUpdateName ")) << program.Said();
    CXInput::WindowId notification = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            notification = x.ActiveWindow();
            return notification != 0 && x.Title(notification) == "Automatic Updates Notification";
        },
        test_waits::kWaitMs))
        << "the notification is not the active window";
    const QRect client = x.ClientRect(notification);
    const QRect cell = ToldBox(program.Said(), "tip divUpdateName ").translated(client.topLeft());
    ASSERT_FALSE(cell.isEmpty()) << program.Said();
    const std::string shown = std::string("tooltip ") + kLongUpdateName;

    // Resting on the name shows it whole, in the window; moving onto the row's label hides it.
    x.MoveTo(cell.center());
    ASSERT_TRUE(program.WaitFor(shown)) << program.Said();
    ASSERT_TRUE(program.WaitFor("tooltip box "));
    EXPECT_TRUE(ToldTooltipShowsWhole(program.Said())) << program.Said();
    x.MoveTo(QPoint(cell.left() - 40, cell.center().y()));
    ASSERT_TRUE(program.WaitFor("tooltip hidden")) << program.Said();
    // Resting on it again shows it again; leaving the window hides it.
    x.MoveTo(cell.center() + QPoint(3, 0));
    ASSERT_TRUE(program.WaitFor(shown, 2)) << program.Said();
    x.MoveTo(client.bottomRight() + QPoint(40, 40));
    ASSERT_TRUE(program.WaitFor("tooltip hidden", 2)) << program.Said();
    EXPECT_EQ(program.Quit(), 0) << program.Said();
}

}  // namespace
}  // namespace startup_test
