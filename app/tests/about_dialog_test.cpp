// The About box's page: versions, release-notes links, the header text shown as text and the
// graphics line on request.
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <map>
#include <vector>

#include "app/about_dialog.h"
#include "htmlui/htm_element.h"
#include "htmlui/testing/fixed_work_area.h"
#include "htmlui/window_frame.h"
#include "platform/htmlengine/html_selector.h"
#include "platform/shell/testing/launcher_scope.h"
#include "platform/shell/testing/recording_launcher.h"
#include "widgets/testing/widget_test_support.h"

namespace {

class CTestAbout : public CHTMAboutDlg {
public:
    std::string library;
    std::string programNotes;
    std::string libraryNotes;
    bool ctrl = false;
    std::map<std::string, std::string> html;  // cell id -> its markup, read after the start
    std::map<std::string, std::string> display;
    std::string title;
    QRect libraryLine;                 // the library version's box
    std::vector<QRect> libraryPieces;  // the boxes of the pieces of a long word in it
    QRect window;                      // the window's content on the screen
    QRect framed;                      // with the frame around it
    int pageHeight = 0;
    QRect closeButton;               // in the window
    bool clickProgramNotes = false;  // click the program's release-notes link before closing

    std::string GetProductName() override { return "Zephra"; }
    std::string GetProgramVersion() override { return "3.2.0.123"; }
    std::string GetLibraryVersion() override { return library; }
    std::string GetProgramReleaseNotesPath() override { return programNotes; }
    std::string GetLibraryReleaseNotesPath() override { return libraryNotes; }

protected:
    bool IsCtrlDown() const override { return ctrl; }
    void OnAfterInit() override {
        const CHTMElement root = CHTMElement::GetRootElement(Page());
        for (const char* id :
             {"txtProgVersion", "txtProgRelNotes", "txtSODVersion", "txtSodRelNotes", "txtExtraInfo"}) {
            html[id] = root.FindChildById(id).GetHtml();
            display[id] = root.FindChildById(id).GetStyle("display");
        }
        title = m_title;
        const CHTMElement libraryCell = root.FindChildById("txtSODVersion");
        libraryLine = Page()->BorderBox(*libraryCell.Element()).value_or(QRect());
        for (const htmlengine::NodePtr& piece : htmlengine::SelectAll(*libraryCell.Element(), "span")) {
            libraryPieces.push_back(Page()->BorderBox(*piece).value_or(QRect()));
        }
        window = m_hwnd->geometry();
        framed = window.marginsAdded(WindowFrameMargins(m_hwnd));
        pageHeight = PageHeight();
        closeButton = Page()->BorderBox(*root.FindChildById("btnClose").Element()).value_or(QRect());
        if (clickProgramNotes) {
            const CHTMElement link = root.FindFirst("#txtProgRelNotes a");
            if (!link.IsEmpty()) {
                const QRect box = Page()->BorderBox(*link.Element()).value_or(QRect());
                QTest::mouseClick(m_hwnd, Qt::LeftButton, {}, box.center());
            }
        }
        EndDialog(1);
    }
};

class AboutBox : public widget_test::WidgetTest {};

}  // namespace

TEST(AboutLibraryVersion, Format) {
    EXPECT_EQ(FormatAboutLibraryVersion(3, "012", "", "5"), "3.012 (5)");
    EXPECT_EQ(FormatAboutLibraryVersion(3, "001", "Spring", "1"), "3.001 Spring (1)");
}

TEST_F(AboutBox, FillsVersionsAndLinksOnlyExistingNotes) {
    QTemporaryDir dir;
    const std::string notes = dir.filePath("Zephra Notes.html").toStdString();
    std::ofstream(notes) << "<p>notes</p>";
    CTestAbout about;
    about.library = "3.012 <b>x</b> (5)";
    about.programNotes = notes;
    about.libraryNotes = dir.filePath("missing.html").toStdString();
    EXPECT_EQ(about.DoModal(nullptr), 1);
    EXPECT_EQ(about.title, "About Zephra");
    EXPECT_EQ(about.html["txtProgVersion"], "Program: 3.2.0.123");
    // The header text is text, not markup.
    EXPECT_NE(about.html["txtSODVersion"].find("&lt;b&gt;x&lt;/b&gt;"), std::string::npos)
        << about.html["txtSODVersion"];
    EXPECT_EQ(about.display["txtSODVersion"], "block");
    EXPECT_NE(about.html["txtProgRelNotes"].find("file://"), std::string::npos)
        << about.html["txtProgRelNotes"];
    EXPECT_NE(about.html["txtProgRelNotes"].find("Zephra%20Notes.html"), std::string::npos);
    EXPECT_NE(about.html["txtProgRelNotes"].find("Open release notes (HTML)"), std::string::npos);
    EXPECT_EQ(about.html["txtSodRelNotes"], "");
    EXPECT_EQ(about.html["txtExtraInfo"], "");
}

// Quotes, blanks and what reads as an entity in the notes' path stay what they are inside the link: a
// click opens that file.
TEST_F(AboutBox, TheNotesLinkOpensItsFileWhateverItsPathHolds) {
    QTemporaryDir dir;
    const std::string notes = dir.filePath("O'Hare & \"JFK\" &lt;notes&gt;.html").toStdString();
    std::ofstream(notes) << "<p>notes</p>";
    auto launcher = std::make_shared<shell_testing::CRecordingLauncher>();
    const shell_testing::CLauncherScope scope(launcher);
    CTestAbout about;
    about.programNotes = notes;
    about.clickProgramNotes = true;
    EXPECT_EQ(about.DoModal(nullptr), 1);
    ASSERT_EQ(launcher->launched.size(), 1u) << about.html["txtProgRelNotes"];
    EXPECT_EQ(launcher->launched[0].back(), notes);
}

// A library text without blanks, wider than the box, wraps inside the version column instead of
// being cut at the box's edge.
TEST_F(AboutBox, ALibraryTextWithoutBlanksWraps) {
    CTestAbout about;
    const std::string text =
        "LIBRARY_2024_SPRING_RELEASE_FOR_AIRPORT_PLANNING_WITH_ALL_TYPES_AND_HELICOPTERS";
    about.library = "3.012 " + text + " (5)";
    EXPECT_EQ(about.DoModal(nullptr), 1);
    ASSERT_FALSE(about.libraryLine.isEmpty());
    ASSERT_EQ(about.libraryPieces.size(), text.size()) << about.html["txtSODVersion"];
    for (const QRect& piece : about.libraryPieces) {
        EXPECT_TRUE(about.libraryLine.contains(piece))
            << piece.x() << "," << piece.y() << " outside " << about.libraryLine.x() << ","
            << about.libraryLine.y() << " " << about.libraryLine.width() << "x" << about.libraryLine.height();
    }
    EXPECT_GT(about.libraryPieces.back().top(), about.libraryPieces.front().bottom()) << "on more lines";
    EXPECT_NE(QString::fromStdString(about.html["txtSODVersion"])
                  .remove("<span>")
                  .remove("</span>")
                  .toStdString()
                  .find(text),
              std::string::npos);
}

// On the screens of 1024x768 and 1280x720 at 100, 125 and 150 %, the box is as high as its page,
// with its Close button inside, and stays on the screen with its frame.
TEST_F(AboutBox, IsAsHighAsItsPageOnEverySmallScreen) {
    FixedWorkArea area;
    SetWorkAreaSource(&area);
    for (const QSize& size : kSmallScreens) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        area.work = area.desktop = QRect(QPoint(0, 0), size);
        CTestAbout about;
        about.library = "3.012 Sample library for demonstration; not for planning (5)";
        EXPECT_EQ(about.DoModal(nullptr), 1);
        EXPECT_EQ(about.window.height(), about.pageHeight);
        EXPECT_TRUE(QRect(QPoint(0, 0), about.window.size()).contains(about.closeButton));
        EXPECT_TRUE(area.work.contains(about.framed));
    }
    SetWorkAreaSource(nullptr);
}

TEST_F(AboutBox, EmptyLibraryHidesItsLineAndCtrlAddsTheGraphicsLine) {
    CTestAbout about;
    about.ctrl = true;
    EXPECT_EQ(about.DoModal(nullptr), 1);
    EXPECT_EQ(about.display["txtSODVersion"], "none");
    EXPECT_NE(about.html["txtExtraInfo"].find("Graphic mode: Software"), std::string::npos)
        << about.html["txtExtraInfo"];
}

TEST_F(AboutBox, ProgramAnswersTheProductPlaceholders) {
    CHTMAboutDialog about;
    // The holder and year of the page footers' copyright line.
    EXPECT_EQ(about.GetTemplateValue("*BuildYear"), std::to_string(CopyrightYear()));
    EXPECT_EQ(about.GetTemplateValue("*companyname"), "The Zephra developers");
    EXPECT_NE(about.GetTemplateValue("*htmlcomponent").find("litehtml"), std::string::npos);
    EXPECT_EQ(about.GetTemplateValue("*partnerinfo"), "");
    EXPECT_FALSE(about.ShowGraphicMode());
}
