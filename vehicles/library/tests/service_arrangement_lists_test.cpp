#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "geometry/archive.h"
#include "vehicles/library/attr_service_config.h"
#include "vehicles/library/service_arrangement.h"

namespace {

CSODefServiceArr MakeArrangement() {
    CSODefServiceArr arrangement;
    SSODefServiceArrEntry entry;
    entry.objectId = 401;
    entry.serviceType = 3;
    entry.location = CQM2DLocation(12.5, -4.0, 0.25);
    entry.objectIds = {CVehHandle(402)};
    entry.bytes = {1, 2, 3};
    entry.points = {CQM2DPoint(1.0, 2.0)};
    entry.text = "Catering";
    arrangement.entries = {entry, entry};
    arrangement.entries[1].objectId = 405;
    arrangement.embedded.push_back({1000001, std::make_shared<CSODefArchive>()});
    return arrangement;
}

TEST(ServiceArrangementLists, SameOnlyWhenACopyWouldChangeNothing) {
    const CSODefServiceArr source = MakeArrangement();
    struct SCase {
        const char* name;
        std::function<void(CSODefServiceArr&)> change;
        bool same;
    };
    const SCase cases[] = {
        {"copy", [](CSODefServiceArr&) {}, true},
        {"other GUID only", [](CSODefServiceArr& a) { a.configGuid = GetDefaultConfigGuid(); }, true},
        {"text", [](CSODefServiceArr& a) { a.entries[1].text = "Fuel"; }, false},
        {"negative zero", [](CSODefServiceArr& a) { a.entries[0].points[0].x = -0.0; }, false},
        {"location undefined", [](CSODefServiceArr& a) { a.entries[0].location.ClearDefined(); }, false},
        {"angles", [](CSODefServiceArr& a) { a.entries[0].angles.emplace_back(0.5); }, false},
        {"entry missing", [](CSODefServiceArr& a) { a.entries.pop_back(); }, false},
        {"embedded bytes elsewhere",
         [](CSODefServiceArr& a) { a.embedded[0].definition = std::make_shared<CSODefArchive>(); }, false},
    };
    for (const SCase& c : cases) {
        CSODefServiceArr copy = source;
        c.change(copy);
        EXPECT_EQ(HaveSameLists(copy, source), c.same) << c.name;
    }
    // Angles held on both sides: never the same, as assigning over held angles normalises them.
    CSODefServiceArr withAngles = source;
    withAngles.entries[0].angles.emplace_back(0.5);
    EXPECT_FALSE(HaveSameLists(withAngles, withAngles));
}

TEST(ServiceArrangementLists, ConfigurationTakesTheTemplateWhetherOrNotItsListsHoldItAlready) {
    const CSODefServiceArr source = MakeArrangement();
    SSODefServiceConfig held;
    held.arrangement = source;
    held.arrangement.configGuid = GetDefaultConfigGuid();
    held.InitFrom(source);
    EXPECT_EQ(held.arrangement.configGuid.Bytes(), source.configGuid.Bytes());
    ASSERT_EQ(held.arrangement.entries.size(), 2u);
    EXPECT_TRUE(HaveSameLists(held.arrangement, source));

    SSODefServiceConfig other;
    other.arrangement.entries.resize(3);
    other.InitFrom(source);
    EXPECT_TRUE(HaveSameLists(other.arrangement, source));
    EXPECT_EQ(other.arrangement.entries[1].objectId, 405);
}

}  // namespace
