// A painted plan drawing with a data table under it, rendered through the print engine's Qt
// renderer: the ink lands where the painter and the table say it does. With ZEPHRA_PNG_OUT set
// the page is also written there as a PNG for a look.
#ifdef ZEPHRA_DOCUMENT_TESTS_QT

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <numbers>

#include "document/vpe_painter.h"
#include "document/vpe_table.h"
#include "platform/printengine/qt/page_renderer.h"
#include "platform/printengine/qt/qt_fonts.h"
#include "tools/zph-lib/definition_builder.h"
#include "tools/zph-lib/source_reader.h"
#include "tools/zph-lib/testing/sample_source.h"
#include "vehicles/library/data_airplane.h"

#include "document/testing/peers.h"
#include "document/tests/recording_engine.h"
#include "testing/qt_test_application.h"

namespace {

// Each test calls this before it loads fonts or renders a page; the returned reference goes
// unused.
QGuiApplication& Application() {
    return test_scope::TestApplication<QGuiApplication>("zephra_document_tests");
}

// Reads the sample library, builds the airplane whose source name matches and returns its drawing.
// A failed read or build is only recorded, so the loop still runs. When no airplane matches, it
// records a failure and returns an empty descriptor, which the caller's IsEmpty assertion stops
// on.
CBlockDescriptor SamplePlan(const std::string& name) {
    SLibrarySources sources;
    std::string error;
    EXPECT_TRUE(ReadLibrarySources(SampleLibrarySource(), sources, error)) << error;
    for (const SAirplaneSource& source : sources.airplanes) {
        if (source.name == name) {
            CSODefDataAirplane airplane;
            EXPECT_TRUE(BuildAirplane(source, sources.library, airplane, error)) << error;
            return airplane.GetDrawing(1, 5);
        }
    }
    ADD_FAILURE() << "no sample airplane " << name;
    return CBlockDescriptor();
}

// Dark pixels inside the page box (0.1 mm) of an image at `dpi`.
int InkIn(const QImage& image, const printengine::PageBox& box, double dpi) {
    // Page units are tenths of a millimetre and an inch is 254 of them. At 100 dpi one tenth is
    // about 0.394 px, so a box from 0 to 2100 maps to pixels 0 to 826; the casts truncate toward
    // zero.
    const double perTenth = dpi / 254.0;
    int ink = 0;
    for (int y = static_cast<int>(box.top * perTenth); y < static_cast<int>(box.bottom * perTenth); ++y) {
        for (int x = static_cast<int>(box.left * perTenth); x < static_cast<int>(box.right * perTenth); ++x) {
            // Boxes may reach past the image, so only pixels inside it are read; a pixel counts as
            // ink when its grey level is below half.
            if (x >= 0 && y >= 0 && x < image.width() && y < image.height() &&
                qGray(image.pixel(x, y)) < 128) {
                ++ink;
            }
        }
    }
    return ink;
}

TEST(RenderedPage, PlanDrawingAndTableLandWhereReported) {
    Application();
    std::string error;
    const std::unique_ptr<printengine::QtFontFaces> faces =
        printengine::QtFontFaces::Load(doc_test::Fonts(), &error);
    ASSERT_NE(faces, nullptr) << error;

    doc_test::CRecordingEngine engine;
    engine.logQueries = false;
    CBlockDescriptor block = SamplePlan("A320-200");
    ASSERT_FALSE(block.IsEmpty());
    // A filled disc and a labelled, vertically centred text on white, as the pages add them.
    CCadPolyLine disc;
    // The disc has radius 2 at the drawing's origin; Fit below runs after it is added, so it
    // counts toward the drawing's extents.
    disc.SetCircle(2.0, CQM2DPoint(0, 0));
    block.AddPolygonArea(SCadStyle(0xE6E6E6, 0), "", -1).SetOuter(disc);
    block.AddText(1.2, CQM2DPoint(0, 0), 0.0, "MLG\\ncentre", SCadStyle(0, 0), "");
    block.GetEntity(-1).SetFlags(0x1000 | 0x0800);

    CVpePainter painter(engine);
    painter.SetArea({150, 250, 1950, -1700});
    painter.Fit(block);
    painter.Paint();
    // The box the painter actually drew into: the ink checks below are bounded by it, and its top
    // must sit exactly on the area's top.
    const CVpePainter::SRect used = SVpePainterPeer::GetUsed(painter);
    EXPECT_GE(used.left, 150);
    EXPECT_LE(used.right, 1950);
    EXPECT_EQ(used.top, 250);

    CVpeTable table(engine);
    // Cell (0, 2) is reached before the merge so row 0 already extends to column 2 when the header
    // merges to the last column.
    table.Cell(0, 2);
    SVpeTableCell& header = table.Cell(0, 0).Merge(SVpeTableCell::kToLastColumn);
    header.text = "Main dimensions";
    header.styleFlags = 1;
    header.alignment = 2;
    header.background = 0xE6E6E6;
    header.backgroundSet = 1;
    table.Column(0).border = 15;
    table.Column(1).border = 13;
    table.Column(1).defaultText = "(m)";
    table.Column(2).alignment = 3;
    const char* rows[][2] = {{"Wingspan", "35.80"}, {"Overall length", "37.57"}, {"Tail height", "11.76"}};
    for (int r = 0; r < 3; ++r) {
        table.Cell(r + 1, 0).text = rows[r][0];
        table.Cell(r + 1, 2).text = rows[r][1];
    }
    // The table goes 60 tenths (6 mm) under the document's last object and is centred across a
    // 2100-wide page: a table 1200 wide starts at 450.
    const std::int32_t top = engine.Document().LastObject().bottom + 60;
    const std::int32_t left = (2100 - table.GetWidth()) / 2;
    table.Render(left, top);

    const double dpi = 100.0;
    const QImage image = printengine::RenderPageImage(engine.Document(), 1, *faces, dpi);
    // Ink must fill the drawing's box and the table's box. Nothing may lie above the drawing, up
    // to half a millimetre short of its top, or lower than 1 mm under the table, down to the
    // page's 2970 bottom.
    EXPECT_GT(InkIn(image, {used.left, used.top, used.right, used.bottom}, dpi), 2000);
    EXPECT_EQ(InkIn(image, {0, 0, 2100, used.top - 5}, dpi), 0);
    const printengine::PageBox tableBox{left, top, left + table.GetWidth(), top + table.GetHeight()};
    EXPECT_GT(InkIn(image, tableBox, dpi), 500);
    EXPECT_EQ(InkIn(image, {0, tableBox.bottom + 10, 2100, 2970}, dpi), 0);

    // The optional look is rendered again at 150 dpi, apart from the 100 dpi image the checks use.
    if (const char* out = std::getenv("ZEPHRA_PNG_OUT")) {
        std::filesystem::create_directories(out);
        const QImage large = printengine::RenderPageImage(engine.Document(), 1, *faces, 150.0);
        EXPECT_TRUE(large.save(QString::fromStdString(std::string(out) + "/painted_page.png")));
    }
}

// A text turned by a quarter and a half turn, centred on its point: its ink lies in the box centred
// on that point (its unturned size turned with it), not beside it.
TEST(RenderedPage, TurnedTextInkStaysAroundItsPoint) {
    Application();
    std::string error;
    const std::unique_ptr<printengine::QtFontFaces> faces =
        printengine::QtFontFaces::Load(doc_test::Fonts(), &error);
    ASSERT_NE(faces, nullptr) << error;
    // One and two quarter turns: the text rotated by 90 and by 180 degrees.
    for (const int quarterTurns : {1, 2}) {
        SCOPED_TRACE(quarterTurns);
        doc_test::CRecordingEngine engine;
        engine.logQueries = false;
        CBlockDescriptor block;
        // The two line ends span 0..100 by 0..50, so the fit scales the drawing around them and
        // the text's point (50, 25) lies at their middle.
        block.AddLineXY(SCadStyle(0, 0), "", 0, 0, 1, 0);  // two short lines fix the scale
        block.AddLineXY(SCadStyle(0, 0), "", 99, 50, 100, 50);
        block.AddText(2.0, CQM2DPoint(50, 25), quarterTurns * std::numbers::pi / 2.0, "Wingtip",
                      SCadStyle(0, 0), "");
        block.GetEntity(-1).SetFlags(0x1000);
        CVpePainter painter(engine);
        painter.SetArea({100, 100, 2000, 2000});
        painter.Fit(block);
        painter.Paint();
        // The last text object on the page is kept; this block adds only one text.
        const printengine::PageObject* text = nullptr;
        for (const printengine::PageObject& object : engine.Document().GetPage(1).objects) {
            if (object.kind == printengine::ObjectKind::kText) {
                text = &object;
            }
        }
        ASSERT_NE(text, nullptr);
        // The drawing point mapped to the page: x adds the scaled distance to the offset, y
        // subtracts it because the drawing's y grows upward and the page's downward.
        const std::int32_t x =
            SVpePainterPeer::GetOffsetX(painter) + static_cast<std::int32_t>(painter.GetScale() * 50);
        const std::int32_t y =
            SVpePainterPeer::GetOffsetY(painter) - static_cast<std::int32_t>(painter.GetScale() * 25);
        // A quarter turn swaps the text box's sides. Half of each side plus 2 tenths is the reach
        // from the point: a 400 by 60 box turned once gives w 32 and h 202.
        const std::int32_t w = (quarterTurns == 1 ? text->box.Height() : text->box.Width()) / 2 + 2;
        const std::int32_t h = (quarterTurns == 1 ? text->box.Width() : text->box.Height()) / 2 + 2;
        const double dpi = 150.0;
        const QImage image = printengine::RenderPageImage(engine.Document(), 1, *faces, dpi);
        const int around = InkIn(image, {x - w, y - h, x + w, y + h}, dpi);
        // A 1200-tenth square around the point; equal counts mean no ink of the text falls outside
        // the tight box.
        const int near = InkIn(image, {x - 600, y - 600, x + 600, y + 600}, dpi);
        EXPECT_GT(around, 100);
        EXPECT_EQ(around, near);
    }
}

}  // namespace

#endif
