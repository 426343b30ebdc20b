// Every page of every sample airplane and helicopter, in metres, feet and feet and inches, read on
// the page model as a reader reads the printed sheet: no text over another, no disc over a text or
// another disc, no line through a text (page_overlaps.h), and the subject whole in its area
// (legible_pages.h: DrawingFindings). Also the checker itself on pages made to
// fail it, crowded service points, and one page through the PDF.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "document/page_doors.h"
#include "document/tests/legible_pages.h"
#include "document/vpe_engine.h"
#include "document/vpe_table.h"
#include "geometry/plane_distance.h"
#include "platform/printengine/testing/tool_output.h"
#include "vehicles/cad/cad_airplane.h"
#include "vehicles/cad/cad_combination.h"
#include "vehicles/cad/cad_ground_vehicle.h"
#include "vehicles/calc/calc_airplane.h"
#include "vehicles/calc/calc_combination.h"
#include "vehicles/calc/service_layout.h"
#include "vehicles/library/data_airplane.h"
#include "vehicles/library/vehicle_dimensions.h"

namespace {

using namespace page_testing;
using printengine::Rgb;

class PageLegibility : public LegiblePageTest {};

TEST_F(PageLegibility, EveryPageOfEverySampleTypeReadsCleanInEveryUnit) {
    const std::vector<unsigned> ids = SampleTypeIds();
    ASSERT_GE(ids.size(), 19u);
    for (const int unit : kDistanceUnits) {
        m_doc->Settings().m_nDistUnit = unit;
        for (const unsigned id : ids) {
            ASSERT_TRUE(m_doc->SelectObject(id, false)) << id;
            Rebuild();
            const std::string what =
                m_doc->GetSecondDesignation() + " (" + std::to_string(id) + ") in " + DistanceUnitName(unit);
            ExpectBuiltPagesReadClean(what);
            for (const SBuiltPage& page : m_doc->m_builtPages) {
                for (const std::string& finding : DrawingFindings(page, id)) {
                    ADD_FAILURE() << what << ", page \"" << page.name << "\": " << finding;
                }
            }
            // For people to look at: ZEPHRA_PNG_OUT=folder writes every page as a picture.
            if (std::getenv("ZEPHRA_PNG_OUT") != nullptr) {
                WritePagesPdf(std::to_string(id) + "_" + DistanceUnitName(unit));
            }
        }
    }
}

// The outlines of a drawing's filled areas in the given colour (any colour with `anyFill`).
std::vector<std::vector<CPoint2D>> FilledOutlines(const CBlockDescriptor& block, bool anyFill,
                                                  COLORREF fill) {
    std::vector<std::vector<CPoint2D>> outlines;
    for (const CCadEntity& e : block.GetEntities()) {
        if (e.GetKind() == eArea && e.GetFillStyle().HasFill() &&
            (anyFill || e.GetFillStyle().GetColour() == fill)) {
            outlines.push_back(e.GetArea().GetOuter().Flatten(0.01));
        }
    }
    return outlines;
}

bool AnyOverlap(const std::vector<std::vector<CPoint2D>>& a, const std::vector<std::vector<CPoint2D>>& b,
                double tolerance) {
    for (const auto& x : a) {
        for (const auto& y : b) {
            if (PolygonsOverlap(x, y, tolerance)) {
                return true;
            }
        }
    }
    return false;
}

// The least distance from p to the outlines: 0 inside one.
double DistanceToOutlines(const CPoint2D& p, const std::vector<std::vector<CPoint2D>>& outlines) {
    double nearest = DBL_MAX;
    for (const auto& outline : outlines) {
        if (plane::InsideOutline(p, outline)) {
            return 0.0;
        }
        for (std::size_t i = 0; i < outline.size(); ++i) {
            nearest =
                std::min(nearest, plane::DistanceToSegment(p, outline[i], outline[(i + 1) % outline.size()]));
        }
    }
    return nearest;
}

// The least distance between two sets of outlines: 0 where they meet or one lies in the other.
double DistanceBetween(const std::vector<std::vector<CPoint2D>>& a,
                       const std::vector<std::vector<CPoint2D>>& b) {
    double nearest = DBL_MAX;
    for (const auto& x : a) {
        for (const auto& y : b) {
            if (PolygonsOverlap(x, y, 0.0)) {
                return 0.0;
            }
            for (const CPoint2D& p : x) {
                nearest = std::min(nearest, DistanceToOutlines(p, {y}));
            }
            for (const CPoint2D& p : y) {
                nearest = std::min(nearest, DistanceToOutlines(p, {x}));
            }
        }
    }
    return nearest;
}

// What the vehicles of one service type serve on the airplane and how near their docking unit comes
// to it: the places (frame points) and the reach; no places for a vehicle that serves nothing there
// and keeps clear of the airplane (a baggage train).
struct SServed {
    std::string what;
    std::vector<CPoint2D> places;
    double reach = 0.0;
};

constexpr double kPanelReach = 2.0;        // m, a water or lavatory truck from its panel
constexpr double kHoseReach = 5.0;         // m, a hydrant dispenser from the refuel coupling
constexpr double kCableReach = 5.0;        // m, a ground power unit from the 400 Hz receptacle
constexpr double kSillReach = 0.5;         // m, a loader, catering truck or stairs from the door sill
constexpr double kTowReach = 0.5;          // m, the tow-bar's end from the nose gear
constexpr double kVehicleClearance = 0.5;  // m between any two vehicles' outlines

bool IsCargoDoor(const SSODefLabelledItem& door) {
    std::string name = door.text;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name.find("cargo") != std::string::npos;
}

// The sample library's service types (data/sample/library.json) and what each serves.
SServed ServedBy(int serviceType, const CSODefDataAirplane& data) {
    const auto points = [&](std::initializer_list<int> types, const char* what, double reach) {
        SServed served{what, {}, reach};
        for (const SSODefServicePoint& point : data.m_servicePoints.points) {
            if (std::find(types.begin(), types.end(), point.type) != types.end()) {
                served.places.emplace_back(point.x, point.y);
            }
        }
        return served;
    };
    const auto doors = [&](bool cargo, const char* what) {
        SServed served{what, {}, kSillReach};
        for (const SSODefLabelledItem& item : data.m_labelledItems) {
            if (IsCargoDoor(item) == cargo) {
                const SDoorRecord door = ReadDoorRecord(item);
                served.places.emplace_back(door.x, door.y);
            }
        }
        return served;
    };
    switch (serviceType) {
        case 1:
            return {"nose gear", {CPoint2D(data.GetValue(11, 16), 0.0)}, kTowReach};
        case 3:
        case 4:
            return doors(true, "cargo door sill");
        case 5:
        case 10:
            return doors(false, "passenger door sill");
        case 6:
            return points({4, 5}, "refuel coupling", kHoseReach);
        case 7:
            return points({8, 9}, "lavatory panel", kPanelReach);
        case 8:
            return points({14, 15}, "potable water panel", kPanelReach);
        case 9:
            return points({3}, "400 Hz receptacle", kCableReach);
        default:
            return {"nothing", {}, 0.0};
    }
}

// The sample arrangements a planner can believe, on every sample type that has one: every vehicle
// docks at what it serves, measured from that place (a panel, a coupling, a door sill, the nose
// gear) to the unit that docks; only that unit may stand under the airplane (a truck under the
// tailplane at its panel, a dispenser under the wing at its coupling, the tow-bar under the nose),
// and is drawn with its outline over the airplane's fill, so that it reads there. No vehicle stands
// in an engine nacelle, and any two vehicles keep kVehicleClearance between their outlines, room to
// walk between them. Each vehicle is drawn unit by unit in the airplane's frame, as the service view
// places it.
TEST_F(PageLegibility, ServiceVehiclesDockAtWhatTheyServe) {
    constexpr double kTolerance = 0.05;  // m an outline may reach into another
    int arrangements = 0;
    for (const unsigned id : SampleTypeIds()) {
        ASSERT_TRUE(m_doc->SelectObject(id, false));
        if (m_doc->GetAirplanes().empty()) {
            continue;
        }
        const auto* data = dynamic_cast<const CSODefDataAirplane*>(m_doc->GetAirplanes().front().get());
        if (data == nullptr || data->m_serviceArr.entries.empty()) {
            continue;
        }
        ++arrangements;
        const std::string type = m_doc->GetSecondDesignation();
        CSODefCalcAirplane calc(*data, 1);
        m_doc->ApplyAirplaneStyles(calc);
        CSODefCadAirplane cad(&calc);
        CSODefAttrAirplane& attr = *calc.GetModifiableAirplaneAttributes();
        attr.m_gadgets.SetGroupShown(CSODefAttrGadgetList::kAllGroups, true);
        attr.SetDisplayMode(1);
        CBlockDescriptor plan;
        ASSERT_TRUE(cad.DrawView(plan, true));
        const auto airplane = FilledOutlines(plan, false, m_doc->Settings().m_crFill);
        ASSERT_FALSE(airplane.empty()) << type;
        std::vector<std::vector<CPoint2D>> engines;
        for (int i = 1; i <= GetEngineCount(*data); ++i) {
            const SAirplaneEngine engine = GetEngine(*data, i);
            for (const double side : {1.0, -1.0}) {
                engines.push_back({CPoint2D(engine.frontX, side * engine.innerY),
                                   CPoint2D(engine.rearX, side * engine.innerY),
                                   CPoint2D(engine.rearX, side * engine.outerY),
                                   CPoint2D(engine.frontX, side * engine.outerY)});
            }
        }
        CBlockDescriptor service;
        cad.DrawServiceView(service, true);  // places the vehicles
        CSODefServiceLayout* layout = calc.GetServiceLayout();
        ASSERT_NE(layout, nullptr);
        std::vector<std::vector<std::vector<CPoint2D>>> vehicles;
        std::vector<std::string> names;
        for (SSODefPlacedVehicle& placed : layout->GetPlaced()) {
            if (!placed.calc) {
                continue;
            }
            const SSODefServiceArrEntry& entry = data->m_serviceArr.FindEntry(placed.key);
            const std::string name = type + " " + entry.text + " (" + std::to_string(placed.key) + ")";
            // The units one by one, towing unit first; the unit at the docking point docks.
            std::vector<CSODefCalcVehicle*> units;
            if (auto* combination = dynamic_cast<CSODefCalcCombination*>(placed.calc.get())) {
                for (const auto& unit : combination->GetUnits()) {
                    units.push_back(unit.get());
                }
            } else {
                units.push_back(placed.calc.get());
            }
            ASSERT_FALSE(units.empty()) << name;
            const std::size_t docking = entry.rearAttach ? units.size() - 1 : 0;
            const SServed served = ServedBy(entry.serviceType, *data);
            std::vector<std::vector<CPoint2D>> whole;
            for (std::size_t u = 0; u < units.size(); ++u) {
                const auto drawing = MakeGroundVehicleDrawing(*units[u]);
                ASSERT_NE(drawing, nullptr) << name;
                CBlockDescriptor block;
                drawing->DrawFullView(block, true);
                const auto outlines = FilledOutlines(block, true, 0);
                ASSERT_FALSE(outlines.empty()) << name << " unit " << u;
                EXPECT_FALSE(AnyOverlap(outlines, engines, kTolerance))
                    << name << " stands in an engine nacelle";
                if (u == docking && !served.places.empty()) {
                    double nearest = DBL_MAX;
                    for (const CPoint2D& place : served.places) {
                        nearest = std::min(nearest, DistanceToOutlines(place, outlines));
                    }
                    EXPECT_LE(nearest, served.reach)
                        << name << " docks " << nearest << " m from the nearest " << served.what;
                    const auto lines = std::count_if(
                        block.GetEntities().begin(), block.GetEntities().end(),
                        [](const CCadEntity& e) { return e.GetKind() == eLine || e.GetKind() == ePolyLine; });
                    EXPECT_GT(lines, 0) << name << " has no outline to show over the airplane's fill";
                } else {
                    EXPECT_FALSE(AnyOverlap(outlines, airplane, kTolerance))
                        << name << (u == docking ? "" : " unit " + std::to_string(u))
                        << " is drawn into the airplane away from where it docks";
                }
                whole.insert(whole.end(), outlines.begin(), outlines.end());
            }
            vehicles.push_back(std::move(whole));
            names.push_back(name);
        }
        for (std::size_t i = 0; i < vehicles.size(); ++i) {
            for (std::size_t j = i + 1; j < vehicles.size(); ++j) {
                const double apart = DistanceBetween(vehicles[i], vehicles[j]);
                EXPECT_GE(apart, kVehicleClearance)
                    << names[i] << " and " << names[j] << " stand " << apart << " m apart";
            }
        }
    }
    EXPECT_EQ(arrangements, 5);
}

// The service arrangement's numbers, and the discs round them, print at kLegiblePoints at least on
// every paper, A5 either way round included (where its drawing is too small for discs of their own
// size, the discs are drawn larger), and the discs keep off each other and off the vehicles they name
// (every filled shape but the airplane's). A label that grows with its drawing (the type on the
// jet-blast page's small airplanes, the type on the general page's fuselage) prints at
// CVpePainter::kLeastTextPoints at least, or not at all.
TEST_F(PageLegibility, ServiceArrangementNumbersAndLabelsReadOnEveryPaper) {
    const std::pair<const char*, printengine::Orientation> papers[] = {
        {"A5", printengine::Orientation::kPortrait},
        {"A5", printengine::Orientation::kLandscape},
        {"A4", printengine::Orientation::kPortrait},
        {"A4", printengine::Orientation::kLandscape},
        {"A3", printengine::Orientation::kLandscape}};
    const Rgb disc = Rgb::FromColorRef(kArrangementDisc);
    const Rgb airplane = Rgb::FromColorRef(m_doc->Settings().m_crFill);
    for (const auto& [paper, orientation] : papers) {
        m_print->SetPageSetup(printengine::PaperSetup(paper, orientation));
        ASSERT_TRUE(m_doc->SavePrinterSetup());
        for (const unsigned id : {kA380, kB777_300ER, 1011u, kA320}) {
            ASSERT_TRUE(m_doc->SelectObject(id, false));
            Rebuild();
            const std::string what =
                m_doc->GetSecondDesignation() + " on " + paper +
                (orientation == printengine::Orientation::kPortrait ? " portrait" : " landscape");
            int numbers = 0;
            for (const SBuiltPage& page : m_doc->m_builtPages) {
                for (int sheet = page.firstSheet; sheet < page.firstSheet + page.sheets; ++sheet) {
                    const printengine::Page& printed = m_print->GetPage(sheet);
                    const SSheetBody body = BodyOf(printed);
                    const SSheetDrawing drawing = DrawingOf(body);
                    std::vector<Rgb> vehicles;
                    for (const printengine::PageObject& object : printed.objects) {
                        if (object.text != nullptr && !object.text->framed &&
                            object.box.bottom <= drawing.all.bottom && object.box.top >= body.rule) {
                            const std::string& shown = object.text->shown;
                            const int points = object.text->layout->points;
                            const bool number =
                                !shown.empty() && std::all_of(shown.begin(), shown.end(), [](char c) {
                                    return std::isdigit(static_cast<unsigned char>(c)) != 0;
                                });
                            if (page.id == PAGE_SERVICE_ARRANGEMENT && number) {
                                ++numbers;
                                EXPECT_GE(points, kLegiblePoints) << what << ": the number " << shown;
                            }
                            EXPECT_GE(points, CVpePainter::kLeastTextPoints)
                                << what << ", page \"" << page.name << "\": \"" << shown << "\"";
                        }
                        if (object.kind == printengine::ObjectKind::kPolygon &&
                            object.fill.mode != printengine::FillMode::kNone &&
                            !(object.fill.colour == disc) && !(object.fill.colour == airplane) &&
                            !(object.fill.colour == Rgb{0, 0, 0}) &&
                            !(object.fill.colour == Rgb{255, 255, 255}) &&
                            std::find(vehicles.begin(), vehicles.end(), object.fill.colour) ==
                                vehicles.end()) {
                            vehicles.push_back(object.fill.colour);
                        }
                    }
                    if (page.id == PAGE_SERVICE_ARRANGEMENT) {
                        SOverlapColours colours = m_colours;
                        colours.details = vehicles;
                        for (const std::string& finding : FindOverlaps(printed, colours)) {
                            ADD_FAILURE() << what << ", sheet " << sheet << ": " << finding;
                        }
                    }
                }
            }
            EXPECT_GT(numbers, 0) << what;
        }
    }
}

// Points of several types close together beside the type name, all asking for their discs across
// the fuselage, over the name: each disc finds a free place, and its leader still runs from its
// point to it.
TEST_F(PageLegibility, CrowdedServicePointsKeepTheirDiscsApartAndOffTheName) {
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    auto* data = dynamic_cast<CSODefDataAirplane*>(m_doc->GetAirplanes().front().get());
    ASSERT_NE(data, nullptr);
    // The repository keeps the object for the other tests: its points are put back on the way out.
    struct SPutBack {
        CSODefDataAirplane* data;
        CSODefServicePointList points;
        ~SPutBack() { data->m_servicePoints = points; }
    } putBack{data, data->m_servicePoints};
    data->m_servicePoints.points.clear();
    const double nose = data->GetValue(17, 16);
    std::vector<CQM2DPoint> marked;  // where the turned page drawing puts each point
    for (int i = 0; i < 6; ++i) {
        SSODefServicePoint point;
        point.type = static_cast<std::uint16_t>(1 + i);
        point.x = static_cast<float>(nose - 17.0 - 0.4 * i);  // along the name, which stands on the left
        point.y = -0.5f;                                      // of the centre line, on the right
        point.height = 1.5707963f;                            // label direction: to the left
        point.value12 = 1.5f;
        data->m_servicePoints.points.push_back(point);
        marked.emplace_back(-static_cast<double>(point.x), -static_cast<double>(point.y));
    }
    for (const int id : {PAGE_GENERAL, PAGE_JET_BLAST, PAGE_DOORS, PAGE_SERVICE_ARRANGEMENT}) {
        m_doc->SetPageBuilder(id, PageBuilder());
    }
    Rebuild();
    ASSERT_EQ(m_doc->m_builtPages.size(), 1u);
    ExpectBuiltPagesReadClean("the A320 with crowded service points");

    // Each point's leader starts at it and ends at the centre of a disc.
    CBlockDescriptor drawing;
    CVpeDocumentEngine engine(*m_print);
    CVpeTable table(engine);
    ASSERT_TRUE(m_doc->BuildServicePointsPage(drawing, table));
    const double radius = data->GetValue(10, 16) / 50.0;
    std::vector<CQM2DPoint> discs;
    for (const CCadEntity& e : drawing.GetEntities()) {
        if (e.GetKind() == eArea && e.GetFillStyle().GetColour() == kServicePointDisc) {
            const CPoint3D placed = e.GetArea().GetOuter().GetTranslation();
            discs.emplace_back(placed.x - radius, placed.y);
        }
    }
    ASSERT_EQ(discs.size(), marked.size());
    for (const CQM2DPoint& p : marked) {
        const auto leader = std::find_if(
            drawing.GetEntities().begin(), drawing.GetEntities().end(), [&](const CCadEntity& e) {
                return e.GetKind() == eLine &&
                       std::hypot(e.GetStartPoint().x - p.x, e.GetStartPoint().y - p.y) < 1e-4;
            });
        ASSERT_NE(leader, drawing.GetEntities().end()) << p.x << " " << p.y;
        const CQM2DPoint end = leader->GetEndPoint();
        EXPECT_GE(std::hypot(end.x - p.x, end.y - p.y), 2.5 * radius - 1e-9);
        EXPECT_TRUE(
            std::any_of(discs.begin(), discs.end(),
                        [&](const CQM2DPoint& d) { return std::hypot(d.x - end.x, d.y - end.y) < 1e-6; }))
            << "the leader from " << p.x << " " << p.y << " ends at no disc";
    }
}

// The A380's jet-blast scale in feet through the PDF as pdftotext reads it: no two words overlap,
// and the labels stand at least an em apart (a word gap inside a label is a blank).
TEST_F(PageLegibility, JetBlastScaleLabelsStandApartInThePdf) {
    m_doc->Settings().m_nDistUnit = 2;
    ASSERT_TRUE(m_doc->SelectObject(kA380, false));
    for (const int id : {PAGE_GENERAL, PAGE_DOORS, PAGE_SERVICE_POINTS, PAGE_SERVICE_ARRANGEMENT}) {
        m_doc->SetPageBuilder(id, PageBuilder());
    }
    Rebuild();
    ASSERT_EQ(m_doc->m_builtPages.size(), 1u);
    const std::string xml =
        printengine::testing::RunTool("pdftotext -bbox '" + WritePagesPdf("a380_jetblast_ft") + "' -");
    struct SWord {
        double left, top, right, bottom;
        std::string text;
    };
    std::vector<SWord> words;
    const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), word); it != std::sregex_iterator(); ++it) {
        words.push_back(SWord{std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]),
                              std::stod((*it)[4]), (*it)[5]});
    }
    ASSERT_GT(words.size(), 20u) << xml.substr(0, 500);
    for (std::size_t i = 0; i < words.size(); ++i) {
        for (std::size_t j = i + 1; j < words.size(); ++j) {
            const SWord& a = words[i];
            const SWord& b = words[j];
            const bool overlap = a.left < b.right - 0.1 && b.left < a.right - 0.1 && a.top < b.bottom - 0.1 &&
                                 b.top < a.bottom - 0.1;
            EXPECT_FALSE(overlap) << a.text << " and " << b.text;
        }
    }
    // The scale's labels: the line of words that holds "0" followed by "ft".
    std::map<long, std::vector<SWord>> lines;
    for (const SWord& w : words) {
        lines[std::lround(w.top)].push_back(w);
    }
    bool found = false;
    for (auto& [top, line] : lines) {
        std::sort(line.begin(), line.end(), [](const SWord& a, const SWord& b) { return a.left < b.left; });
        const auto units =
            std::count_if(line.begin(), line.end(), [](const SWord& w) { return w.text == "ft"; });
        if (units < 3 || line.size() != 2 * static_cast<std::size_t>(units)) {
            continue;
        }
        found = true;
        const double em = 12.0;  // the labels' size in points, as pdftotext gives lengths
        for (std::size_t i = 1; i < line.size(); i += 2) {
            EXPECT_EQ(line[i].text, "ft");
            if (i + 1 < line.size()) {
                EXPECT_GE(line[i + 1].left - line[i].right, em)
                    << line[i - 1].text << " ft and " << line[i + 1].text << " ft";
            }
        }
    }
    EXPECT_TRUE(found) << "no line of scale labels";
}

// --- The checker itself ---------------------------------------------------------------------------

class OverlapChecker : public PageTest {
protected:
    // A page with what the case draws, in the engine's default font.
    std::vector<std::string> Check(const std::function<void(printengine::PrintDocument&)>& draw) {
        NewPrintDocument();
        draw(*m_print);
        SOverlapColours colours;
        colours.marks.push_back(Rgb::FromColorRef(kServicePointDisc));
        colours.details.push_back(Rgb::FromColorRef(kTyre));
        colours.annotation = Rgb::FromColorRef(kAnnotation);
        colours.bodies.push_back(Rgb::FromColorRef(kBody));
        colours.keys.push_back(Rgb::FromColorRef(kContourFills[0]));
        return FindOverlaps(m_print->GetPage(1), colours);
    }
    // An L of 200 by 200 filled in the colour: a bar 80 wide and a foot 80 high, the notch at the top
    // right.
    static void Filled(printengine::PrintDocument& doc, std::int32_t x, std::int32_t y, COLORREF fill) {
        const std::vector<printengine::PagePoint> points{
            {x, y}, {x + 80, y}, {x + 80, y + 120}, {x + 200, y + 120}, {x + 200, y + 200}, {x, y + 200}};
        doc.SetFillMode(printengine::FillMode::kSolid);
        doc.SetFillColour(Rgb::FromColorRef(fill));
        doc.Polygon(points);
        doc.SetFillMode(printengine::FillMode::kNone);
    }
    static void AnnotationLine(printengine::PrintDocument& doc, std::int32_t x1, std::int32_t y1,
                               std::int32_t x2, std::int32_t y2) {
        doc.SetPenColour(Rgb::FromColorRef(kAnnotation));
        doc.Line(x1, y1, x2, y2);
        doc.SetPenColour(Rgb::FromColorRef(0));
    }
    static void Disc(printengine::PrintDocument& doc, std::int32_t x, std::int32_t y, std::int32_t r) {
        std::vector<printengine::PagePoint> points;
        for (int i = 0; i < 24; ++i) {
            const double a = i * 2.0 * 3.141592653589793 / 24.0;
            points.push_back({x + static_cast<std::int32_t>(std::lround(r * std::cos(a))),
                              y + static_cast<std::int32_t>(std::lround(r * std::sin(a)))});
        }
        doc.SetFillMode(printengine::FillMode::kSolid);
        doc.SetFillColour(Rgb::FromColorRef(kServicePointDisc));
        doc.Polygon(points);
        doc.SetFillMode(printengine::FillMode::kNone);
    }
    // A legend's key: a square of `side` filled in a contour's colour, outlined.
    static void Key(printengine::PrintDocument& doc, std::int32_t x, std::int32_t y, std::int32_t side) {
        const std::vector<printengine::PagePoint> points{
            {x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}};
        doc.SetFillMode(printengine::FillMode::kSolid);
        doc.SetFillColour(Rgb::FromColorRef(kContourFills[0]));
        doc.Polygon(points);
        doc.SetFillMode(printengine::FillMode::kNone);
    }
    static void Tyre(printengine::PrintDocument& doc, std::int32_t x, std::int32_t y) {
        const std::vector<printengine::PagePoint> points{{x, y}, {x + 30, y}, {x + 30, y + 12}, {x, y + 12}};
        doc.SetFillMode(printengine::FillMode::kSolid);
        doc.SetFillColour(Rgb::FromColorRef(kTyre));
        doc.Polygon(points);
        doc.SetFillMode(printengine::FillMode::kNone);
    }
};

TEST_F(OverlapChecker, FindsWhatAReaderCannotReadAndNothingElse) {
    using Doc = printengine::PrintDocument;
    const struct {
        const char* name;
        std::function<void(Doc&)> draw;
        const char* finding;  // a part of the one finding expected; "" for a clean page
    } cases[] = {
        {"two_texts_apart", [](Doc& d) { d.Print(200, 200, "200 ft"), d.Print(600, 200, "400 ft"); }, ""},
        {"two_texts_over_each_other",
         [](Doc& d) { d.Print(200, 200, "2600 ft"), d.Print(260, 200, "2400 ft"); }, "overlaps text"},
        {"two_texts_a_blank_apart",
         [](Doc& d) {
             const std::int32_t right = d.Print(200, 200, "200 ft");
             (void)right;
             d.Print(d.LastObject().right + 10, 200, "400 ft");
         },
         "runs together"},
        {"a_line_through_a_text", [](Doc& d) { d.Print(200, 200, "A380-800"), d.Line(250, 150, 250, 300); },
         "crossed by a line"},
        {"a_line_beside_a_text", [](Doc& d) { d.Print(200, 200, "A380-800"), d.Line(150, 150, 150, 300); },
         ""},
        {"a_disc_with_its_number", [](Doc& d) { Disc(d, 400, 400, 40), d.Print(385, 375, "7"); }, ""},
        {"a_disc_over_a_text", [](Doc& d) { d.Print(200, 200, "A380-800"), Disc(d, 260, 215, 40); },
         "covers text"},
        {"two_discs_over_each_other", [](Doc& d) { Disc(d, 400, 400, 40), Disc(d, 450, 400, 40); },
         "overlap"},
        {"two_discs_touching", [](Doc& d) { Disc(d, 400, 400, 40), Disc(d, 480, 400, 40); }, ""},
        {"a_disc_over_a_tyre", [](Doc& d) { Tyre(d, 420, 380), Disc(d, 400, 400, 40); }, "covers a detail"},
        {"a_disc_beside_a_tyre", [](Doc& d) { Tyre(d, 460, 380), Disc(d, 400, 400, 40); }, ""},
        {"a_disc_in_the_notch_of_a_detail", [](Doc& d) { Filled(d, 300, 300, kTyre), Disc(d, 450, 350, 40); },
         ""},
        {"a_disc_on_the_foot_of_a_detail", [](Doc& d) { Filled(d, 300, 300, kTyre), Disc(d, 450, 460, 40); },
         "covers a detail"},
        {"a_ground_line_through_a_body",
         [](Doc& d) { Filled(d, 300, 300, kBody), AnnotationLine(d, 200, 450, 700, 450); },
         "runs over the body"},
        {"a_ground_line_through_the_notch_of_a_body",
         [](Doc& d) { Filled(d, 300, 300, kBody), AnnotationLine(d, 420, 350, 700, 350); }, ""},
        {"a_ground_line_along_a_body",
         [](Doc& d) { Filled(d, 300, 300, kBody), AnnotationLine(d, 200, 500, 700, 500); }, ""},
        {"two_bodies_over_each_other", [](Doc& d) { Filled(d, 300, 300, kBody), Filled(d, 450, 450, kBody); },
         "overlap"},
        {"two_bodies_whose_boxes_overlap",
         [](Doc& d) { Filled(d, 300, 300, kBody), Filled(d, 390, 110, kBody); }, ""},
        {"a_key_a_millimetre_above_a_tick", [](Doc& d) { Key(d, 400, 300, 40), d.Line(420, 350, 420, 420); },
         ""},
        {"a_key_on_a_tick", [](Doc& d) { Key(d, 400, 300, 40), d.Line(420, 345, 420, 420); },
         "within 1 mm of a line"},
        {"a_tick_through_a_key", [](Doc& d) { Key(d, 400, 300, 40), d.Line(420, 280, 420, 420); },
         "within 1 mm of a line"},
        {"two_keys_touching", [](Doc& d) { Key(d, 400, 300, 40), Key(d, 445, 300, 40); }, "of the key at"},
        {"a_text_over_a_key", [](Doc& d) { Key(d, 400, 300, 40), d.Print(380, 300, "56 km/h"); },
         "covers text"},
        {"a_contour_is_no_key",
         [](Doc& d) {
             d.SetFillMode(printengine::FillMode::kSolid);
             d.SetFillColour(Rgb::FromColorRef(kContourFills[0]));
             const std::vector<printengine::PagePoint> cone{{300, 300}, {700, 280}, {720, 300}, {700, 320}};
             d.Polygon(cone);
             d.SetFillMode(printengine::FillMode::kNone);
             d.Line(400, 295, 400, 420);
         },
         ""},
        {"a_label_on_its_dimension_line",
         [](Doc& d) {
             d.SetPenColour(Rgb::FromColorRef(kAnnotation));
             d.Line(100, 215, 600, 215);
             d.SetFillMode(printengine::FillMode::kSolid);
             d.Print(300, 200, "35.80 m");
             d.SetFillMode(printengine::FillMode::kNone);
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> found = Check(c.draw);
        if (std::string(c.finding).empty()) {
            EXPECT_TRUE(found.empty()) << found.front();
        } else {
            ASSERT_EQ(found.size(), 1u) << (found.empty() ? std::string() : found.front());
            EXPECT_NE(found.front().find(c.finding), std::string::npos) << found.front();
        }
    }
}

}  // namespace
