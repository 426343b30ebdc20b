// Turned texts of a drawing land at their anchor: the painter lays the box out around the anchor in
// the text's own frame and the engine turns it about that anchor, in the page model and in the PDF.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <regex>
#include <string>

#include "document/testing/peers.h"
#include "document/tests/recording_engine.h"
#include "document/vpe_painter.h"
#include "geometry/block_descriptor.h"
#include "platform/printengine/pdf/pdf_writer.h"
#include "platform/printengine/testing/tool_output.h"
#include "testing/temp_folder.h"

namespace {

using printengine::PagePoint;

const SCadStyle kBlack(0x000000, 0);
constexpr double kTenthsPerPoint = 254.0 / 72.0;

struct STurnCase {
    const char* name;
    double angle;         // radians
    std::uint32_t flags;  // vertical anchor in bits 12-13
    double width;         // kCadTextCentred, kCadTextLeftAligned, ...
    // Where the anchor sits in the text's own frame, as fractions of the box from its left and its
    // top: the centre is (0.5, 0.5), the start of the base line (0, 1).
    double alongWidth;
    double alongHeight;
};

const STurnCase kCases[] = {
    {"centred_quarter_turn", std::numbers::pi / 2.0, 0x1000, kCadTextCentred, 0.5, 0.5},
    {"centred_half_turn", std::numbers::pi, 0x1000, kCadTextCentred, 0.5, 0.5},
    {"starting_above_its_point_quarter_turn", std::numbers::pi / 2.0, 0x0000, kCadTextLeftAligned, 0.0, 1.0},
    {"starting_above_its_point_half_turn", std::numbers::pi, 0x0000, kCadTextLeftAligned, 0.0, 1.0},
};

// Where a point of the unturned box lands once the box is turned counter-clockwise about the pivot
// (page y grows downwards).
void Turned(double x, double y, const PagePoint& pivot, int tenths, double& outX, double& outY) {
    const double a = tenths * std::numbers::pi / 1800.0;
    const double dx = x - pivot.x;
    const double dy = y - pivot.y;
    outX = pivot.x + dx * std::cos(a) + dy * std::sin(a);
    outY = pivot.y - dx * std::sin(a) + dy * std::cos(a);
}

class TurnedText : public ::testing::Test {
protected:
    // Paints a drawing of one line that fixes the scale and the case's text at (50, 25).
    void Paint(const STurnCase& c) {
        CBlockDescriptor block;
        block.AddLineXY(kBlack, "", 0, 0, 100, 50);
        if (c.width == kCadTextLeftAligned) {
            block.AddTextLeft(2.0, CQM2DPoint(50, 25), c.angle, "Wingtip", kBlack, "");
        } else {
            block.AddText(2.0, CQM2DPoint(50, 25), c.angle, "Wingtip", kBlack, "");
        }
        block.GetEntity(-1).SetFlags(c.flags);
        m_engine = std::make_unique<doc_test::CRecordingEngine>();
        CVpePainter painter(*m_engine);
        painter.SetArea({100, 100, 2000, 2000});
        painter.Fit(block);
        painter.Paint();
        m_anchor = PagePoint{static_cast<std::int32_t>(SVpePainterPeer::GetOffsetX(painter) +
                                                       std::trunc(painter.GetScale() * 50)),
                             static_cast<std::int32_t>(SVpePainterPeer::GetOffsetY(painter) -
                                                       std::trunc(painter.GetScale() * 25))};
        m_used = SVpePainterPeer::GetUsed(painter);
    }
    const printengine::PageObject& TextObject() {
        for (const printengine::PageObject& object : m_engine->Document().GetPage(1).objects) {
            if (object.kind == printengine::ObjectKind::kText) {
                return object;
            }
        }
        ADD_FAILURE() << "no text";
        return m_engine->Document().GetPage(1).objects.back();
    }

    std::unique_ptr<doc_test::CRecordingEngine> m_engine;
    PagePoint m_anchor;
    CVpePainter::SRect m_used;
};

TEST_F(TurnedText, TheAnchorOfTheBoxStaysOnTheDrawnPointInThePageModel) {
    for (const STurnCase& c : kCases) {
        SCOPED_TRACE(c.name);
        Paint(c);
        const printengine::PageObject& object = TextObject();
        const printengine::PlacedText& text = *object.text;
        EXPECT_EQ(text.rotation, static_cast<int>(std::trunc(c.angle * 1800.0 / std::numbers::pi)));
        const printengine::PageBox& box = object.box;
        double x = 0.0;
        double y = 0.0;
        Turned(box.left + c.alongWidth * box.Width(), box.top + c.alongHeight * box.Height(), text.pivot,
               text.rotation, x, y);
        EXPECT_NEAR(x, m_anchor.x, 1.0);
        EXPECT_NEAR(y, m_anchor.y, 1.0);
        // The painter reports the turned box it covered, not the unturned one.
        double farX = 0.0;
        double farY = 0.0;
        Turned(box.right, box.bottom, text.pivot, text.rotation, farX, farY);
        EXPECT_LE(m_used.left, std::floor(std::min(farX, x)));
        EXPECT_GE(m_used.bottom, std::ceil(std::max(farY, y)) - 1);
    }
}

TEST_F(TurnedText, TheAnchorOfTheWordStaysOnTheDrawnPointInThePdf) {
    const CTempFolder folder;
    for (const STurnCase& c : kCases) {
        SCOPED_TRACE(c.name);
        Paint(c);
        const std::string pdf = (folder.Path() / (std::string(c.name) + ".pdf")).string();
        const printengine::PdfResult written = printengine::WritePdf(m_engine->Document(), pdf, {});
        ASSERT_TRUE(written.ok) << written.error;
        const std::string html = printengine::testing::RunTool("pdftotext -bbox '" + pdf + "' -");
        std::smatch word;
        ASSERT_TRUE(
            std::regex_search(html, word,
                              std::regex("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                                         "yMax=\"([0-9.]+)\">Wingtip</word>")))
            << html;
        const double xMin = std::stod(word[1]) * kTenthsPerPoint;
        const double yMin = std::stod(word[2]) * kTenthsPerPoint;
        const double xMax = std::stod(word[3]) * kTenthsPerPoint;
        const double yMax = std::stod(word[4]) * kTenthsPerPoint;
        // The word's box in the text's own frame: `along` measures from its left (along the
        // reading direction) and from its top.
        const int quarterTurns = static_cast<int>(std::lround(c.angle / (std::numbers::pi / 2.0))) % 4;
        double x = 0.0;
        double y = 0.0;
        if (quarterTurns == 1) {  // reads upwards: its left is at the bottom, its top at the left
            x = xMin + c.alongHeight * (xMax - xMin);
            y = yMax - c.alongWidth * (yMax - yMin);
        } else {  // upside down: its left is at the right, its top at the bottom
            x = xMax - c.alongWidth * (xMax - xMin);
            y = yMax - c.alongHeight * (yMax - yMin);
        }
        // Within 0.3 mm: the PDF reader measures glyph boxes, not the layout's line boxes.
        EXPECT_NEAR(x, m_anchor.x, 3.0);
        EXPECT_NEAR(y, m_anchor.y, 3.0);
    }
}

}  // namespace
