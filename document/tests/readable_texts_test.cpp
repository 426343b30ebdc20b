// Texts read from the bottom or from the right of the page, also where a page turns its whole
// drawing round: on the assembled pages of the sample airplanes and helicopters, and for every
// anchor of a text turned upright.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "document/readable_texts.h"
#include "document/tests/page_fixture.h"
#include "document/tests/recording_engine.h"
#include "document/vpe_painter.h"
#include "geometry/block_descriptor.h"

namespace {

using namespace page_testing;

// A recorded turn in tenths of a degree, in (-1800, 1800].
int NormalisedTenths(int tenths) {
    int t = tenths % 3600;
    if (t > 1800) {
        t -= 3600;
    } else if (t <= -1800) {
        t += 3600;
    }
    return t;
}

class ReadableTexts : public PageTest {};

TEST_F(ReadableTexts, NoTextOfAnAssembledPageReadsUpsideDown) {
    struct SCase {
        unsigned id;
        const char* name;  // the type name the plan view carries, turned with it
        int namePage;      // a page that turns the plan by a half turn
    };
    const SCase cases[] = {{kA320, "A320-200", 3}, {kAW139, "AW139", 1}, {kH135, "H135", 1}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_doc->SelectObject(c.id, false));
        Rebuild();
        bool nameFound = false;
        for (int page = 1; page <= m_print->PageCount(); ++page) {
            for (const printengine::PageObject& object : m_print->GetPage(page).objects) {
                if (object.kind != printengine::ObjectKind::kText || object.text == nullptr) {
                    continue;
                }
                const int turn = NormalisedTenths(object.text->rotation);
                EXPECT_TRUE(turn > -900 && turn <= 900) << "page " << page << " \"" << object.text->shown
                                                        << "\" turned " << object.text->rotation;
                nameFound = nameFound || (page == c.namePage && object.text->shown == c.name);
            }
        }
        EXPECT_TRUE(nameFound) << "page " << c.namePage;
    }
}

// The page box a painted text covers once turned, from the page model.
printengine::PageBox CoveredBox(const printengine::PageObject& object) {
    const printengine::PlacedText& text = *object.text;
    const double a = text.rotation * std::numbers::pi / 1800.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    double left = 1e9;
    double top = 1e9;
    double right = -1e9;
    double bottom = -1e9;
    const printengine::PageBox& b = object.box;
    for (const auto& [x, y] : {std::pair{b.left, b.top}, std::pair{b.right, b.top},
                               std::pair{b.left, b.bottom}, std::pair{b.right, b.bottom}}) {
        const double dx = x - text.pivot.x;
        const double dy = y - text.pivot.y;
        const double px = text.pivot.x + dx * c + dy * s;
        const double py = text.pivot.y - dx * s + dy * c;
        left = std::min(left, px);
        right = std::max(right, px);
        top = std::min(top, py);
        bottom = std::max(bottom, py);
    }
    return printengine::PageBox{
        static_cast<std::int32_t>(std::lround(left)), static_cast<std::int32_t>(std::lround(top)),
        static_cast<std::int32_t>(std::lround(right)), static_cast<std::int32_t>(std::lround(bottom))};
}

// Paints a drawing whose two corner lines fix the scale, with the text at (50, 25); returns the
// page box its lines cover and the turn of each line.
printengine::PageBox PaintedText(const CBlockDescriptor& text, std::vector<int>& turns) {
    doc_test::CRecordingEngine engine;
    CBlockDescriptor block;
    block.AddLineXY(SCadStyle(0, 0), "", 0, 0, 1, 0);
    block.AddLineXY(SCadStyle(0, 0), "", 99, 50, 100, 50);
    block.AppendMoved(CBlockDescriptor(text));
    CVpePainter painter(engine);
    painter.SetArea({100, 100, 2000, 2000});
    painter.Fit(block);
    painter.Paint();
    printengine::PageBox covered{1000000, 1000000, -1000000, -1000000};
    for (const printengine::PageObject& object : engine.Document().GetPage(1).objects) {
        if (object.kind == printengine::ObjectKind::kText) {
            const printengine::PageBox line = CoveredBox(object);
            covered = printengine::PageBox{std::min(covered.left, line.left), std::min(covered.top, line.top),
                                           std::max(covered.right, line.right),
                                           std::max(covered.bottom, line.bottom)};
            turns.push_back(object.text->rotation);
        }
    }
    EXPECT_FALSE(turns.empty()) << "no text painted";
    return covered;
}

TEST(TurnTextsUpright, AnUpsideDownTextTurnsAboutItsCentreAndKeepsItsBox) {
    struct SCase {
        const char* name;
        double angle;
        int width;  // 0 centred, 1 starting at the point, 2 ending there
        std::uint32_t vertical;
    };
    const SCase cases[] = {
        {"half_turn_centred_above", std::numbers::pi, 0, 0x0000},
        {"half_turn_starting_above", std::numbers::pi, 1, 0x0000},
        {"half_turn_ending_below", std::numbers::pi, 2, 0x2000},
        {"half_turn_centred_on_point", std::numbers::pi, 0, 0x1000},
        {"quarter_turn_clockwise_starting_below", -std::numbers::pi / 2.0, 1, 0x3000},
        {"three_quarters_ending_above", 1.5 * std::numbers::pi, 2, 0x0000},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CBlockDescriptor text;
        const CQM2DPoint at(50, 25);
        if (c.width == 1) {
            text.AddTextLeft(2.0, at, c.angle, "Fuel panel\\nFp", SCadStyle(0, 0), "");
        } else if (c.width == 2) {
            text.AddTextAligned(2.0, at, c.angle, "Fuel panel\\nFp", SCadStyle(0, 0), "");
        } else {
            text.AddText(2.0, at, c.angle, "Fuel panel\\nFp", SCadStyle(0, 0), "");
        }
        text.GetEntity(-1).SetFlags(c.vertical);
        CBlockDescriptor upright = text;
        TurnTextsUpright(upright);
        const double turn = upright.GetEntity(0).GetGeometry().text.rotation;
        EXPECT_NEAR(std::fabs(std::remainder(turn - c.angle, 2.0 * std::numbers::pi)), std::numbers::pi,
                    1e-9);

        std::vector<int> turnsBefore;
        std::vector<int> turnsAfter;
        const printengine::PageBox was = PaintedText(text, turnsBefore);
        const printengine::PageBox is = PaintedText(upright, turnsAfter);
        for (const int tenths : turnsAfter) {
            EXPECT_TRUE(NormalisedTenths(tenths) > -900 && NormalisedTenths(tenths) <= 900) << tenths;
        }
        EXPECT_NEAR(is.left, was.left, 2);
        EXPECT_NEAR(is.top, was.top, 2);
        EXPECT_NEAR(is.right, was.right, 2);
        EXPECT_NEAR(is.bottom, was.bottom, 2);
    }
    // Readable texts stay as they are: upright, and a quarter turn either way short of upside down.
    for (const double angle :
         {0.0, std::numbers::pi / 2.0, -std::numbers::pi / 3.0, 2.0 * std::numbers::pi}) {
        CBlockDescriptor text;
        text.AddTextLeft(2.0, CQM2DPoint(0, 0), angle, "Door", SCadStyle(0, 0), "");
        TurnTextsUpright(text);
        EXPECT_EQ(text.GetEntity(0).GetGeometry().text.rotation, angle);
        EXPECT_EQ(text.GetEntity(0).GetGeometry().text.width, kCadTextLeftAligned);
    }
}

}  // namespace
