// The history button of the top bar on the sample library: the window names the library version in
// its heading as "Library 3.001" with the release date, and it shows the history of the object
// selected, an airplane or a helicopter, with its name in the caption.
#include <QTest>
#include <QToolButton>

#include "app/left_form.h"
#include "app/main_frame.h"
#include "app/tests/startup/startup_test_support.h"
#include "document/view/obj_history_dlg.h"
#include "document/view/rtf_view_ctrl.h"
#include "document/zephra_doc.h"
#include "testing/test_waits.h"
#include "vehicles/library/db_reader.h"
#include "widgets/top_bar.h"

namespace startup_test {
namespace {

using HistoryButtonTest = CInstalledProgramTest;

struct SShownHistory {
    std::string caption;
    std::string text;
};

// Clicks "H" and reads the history window that opens, then closes it.
SShownHistory ClickHistoryButton(CMainFrame& frame) {
    SShownHistory shown;
    widget_test::OnNextModal([&shown](QWidget* window) {
        if (auto* dialog = qobject_cast<CObjHistoryDlg*>(window)) {
            shown.caption = dialog->windowTitle().toStdString();
            shown.text = dialog->View().toPlainText().toStdString();
        }
        window->close();
    });
    QTest::mouseClick(frame.TopBar().HistoryButton(), Qt::LeftButton);
    return shown;
}

TEST_F(HistoryButtonTest, ShowsTheSelectedAirplaneOrHelicopterUnderTheLibraryVersion) {
    struct SCase {
        const char* label;  // tree entry
        unsigned id;
        const char* name;  // the object's name in the caption
    };
    const SCase cases[] = {{"A320-200", kA320, "A320-200"}, {"AW139", kAW139, "AW139"}};

    CZephraApp app(m_user.Options(CInstallation::Get().Root() / "machine.json"));
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.MainFrame();
    CZephraDoc& doc = *app.Document();
    for (const SCase& entry : cases) {
        SCOPED_TRACE(entry.label);
        ASSERT_TRUE(ClickDownTo(frame.LeftForm().Tree(), entry.label));
        ASSERT_TRUE(QTest::qWaitFor([&] { return doc.IsSelected(entry.id); }, test_waits::kWaitMs));
        ASSERT_TRUE(frame.TopBar().HistoryButton()->isVisible());

        const SShownHistory shown = ClickHistoryButton(frame);
        // The version heading alone: no release notes run into the version number.
        EXPECT_EQ(shown.text.substr(0, shown.text.find('\n')), "Library 3.001 - 02 June 2025") << shown.text;
        EXPECT_NE(shown.text.find("\nNew objects\n"), std::string::npos) << shown.text;
        EXPECT_NE(shown.text.find("\nData source:\n"), std::string::npos) << shown.text;
        EXPECT_TRUE(shown.caption.starts_with("Source / Revision information - ")) << shown.caption;
        EXPECT_TRUE(shown.caption.ends_with(std::string(" ") + entry.name)) << shown.caption;
    }

    app.ExitInstance();
    CSODefDBReader::Instance().Close();
}

}  // namespace
}  // namespace startup_test
