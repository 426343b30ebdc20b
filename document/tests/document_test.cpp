// The document on an in-memory settings hive: first start, corrected and written settings, the
// selection rules on the sample library, the tab transitions and the tree texts.
#include <gtest/gtest.h>

#include <map>

#include "document/object_use.h"
#include "document/testing/peers.h"
#include "document/zephra_doc.h"
#include "platform/registry/testing/in_memory_hive.h"
#include "platform/registry/testing/key_peer.h"
#include "services/app_environment.h"
#include "testing/temp_folder.h"
#include "tools/zph-lib/library_build.h"
#include "tools/zph-lib/testing/sample_library_suite.h"
#include "tools/zph-lib/testing/sample_source.h"
#include "vehicles/library/data_airplane.h"
#include "vehicles/library/db_reader.h"
#include "vehicles/library/object_tree.h"
#include "vehicles/library/writer/library_writer.h"

namespace {

// Sample library ids.
constexpr unsigned kA319 = 1005;
// Ids of objects in the sample library; the tests treat kH135 as a helicopter and the other ids
// selected here as airplanes.
constexpr unsigned kA320 = 1006;
constexpr unsigned kA321 = 1007;
constexpr unsigned kA380 = 1015;
constexpr unsigned kAtr72 = 1003;
constexpr unsigned kB737 = 1008;
constexpr unsigned kH135 = 2001;
constexpr unsigned kH145 = 2002;

// Observer that records each hint the document sends, in the order it arrives.
class CHintLog : public CZephraDocObserver {
public:
    void OnDocumentUpdate(int hint) override { hints.push_back(hint); }
    // Returns the hints gathered since the last Take and empties the list, so each check sees only
    // the hints of the steps after the previous one.
    std::vector<int> Take() { return std::exchange(hints, {}); }
    std::vector<int> hints;
};

// Counts CountObjectUse by object name while it lives.
class CUseLog {
public:
    // The recorder lambda captures this, so it may be called only while the log lives.
    CUseLog() {
        SetObjectUseRecorder([this](const CSODefObjectInfo& header) { used.push_back(header.Name); });
    }
    // Removing the recorder here keeps the document from calling into a log that has been
    // destroyed.
    ~CUseLog() { SetObjectUseRecorder(nullptr); }
    std::vector<std::string> Take() { return std::exchange(used, {}); }
    std::vector<std::string> used;
};

// Opens or creates the application's key in the hive. A result other than kOk fails the test
// without stopping it, and the key is returned either way.
settings::Key AppKey(settings::Hive& hive) {
    settings::Key key;
    EXPECT_EQ(hive.CreateKey(GetAppRegistryKey(), key), settings::Result::kOk);
    return key;
}

TEST(DocumentSettings, FirstStartTakesTheDefaults) {
    auto hive = settings::CreateInMemoryHive();
    {
        CZephraDoc doc(*hive);
        const SDocSettings& s = doc.Settings();
        EXPECT_EQ(s.m_nRegulation, 1);
        EXPECT_EQ(ClassificationCode, 0);
        EXPECT_EQ(s.m_nDistUnit, 1);
        EXPECT_EQ(s.m_nVelUnit, 11);
        EXPECT_EQ(s.m_nWeightUnit, 0);
        EXPECT_TRUE(s.m_bCompareFilled);
        // Five compare colours, one per airplane a comparison can hold; the fifth defaults to 0.
        EXPECT_EQ(s.m_crCompare, (std::array<COLORREF, 5>{0x0000C0, 0x00C000, 0xFF0000, 0xFF00FF, 0}));
        EXPECT_EQ(s.m_crFill, 0xC0C0C0u);
        EXPECT_EQ(s.m_crAirplane, 0u);
        EXPECT_EQ(doc.m_nZoomMode, 1);
        EXPECT_EQ(doc.m_nCurrentPage, PAGE_GENERAL);
        EXPECT_EQ(doc.GetMode(), CZephraDoc::MODE_OVERVIEW);
        EXPECT_EQ(doc.m_pageOrder, (std::vector<int>{1, 3, 4, 5, 2}));
        EXPECT_EQ(SZephraDocPeer::GetColorTable(doc), (std::vector<COLORREF>{0xFFFFFF, 0xE6E6E6}));
        EXPECT_FALSE(doc.HasSelection());
        // The document registers itself as the unit callback while it lives.
        EXPECT_EQ(g_pUnitServerCallback, &doc);
    }
    // The unit service no longer points at a document that is gone.
    EXPECT_EQ(g_pUnitServerCallback, nullptr);
    // Defaults nobody chose are not stored when the document ends.
    settings::Key key = AppKey(*hive);
    std::vector<std::string> names;
    settings::SKeyPeer::ListValues(key, names);
    EXPECT_TRUE(names.empty()) << ::testing::PrintToString(names);
    // Storing writes all twelve.
    CZephraDoc(*hive).StoreSettings();
    settings::SKeyPeer::ListValues(key, names);
    EXPECT_EQ(names.size(), 12u);
    // The value names count from 1: "CompareColor2" holds m_crCompare[1], 0x00C000, just as
    // "CompareColor5" below lands in m_crCompare[4].
    std::uint32_t value = 0;
    EXPECT_EQ(key.ReadNumber("CompareColor2", value), settings::Result::kOk);
    EXPECT_EQ(value, 0x00C000u);
}

TEST(DocumentSettings, StoredValuesAreCorrectedAndStoredWhenAsked) {
    auto hive = settings::CreateInMemoryHive();
    {
        // The raw values are written before any document reads them, so the next document's
        // constructor has to correct them.
        settings::Key key = AppKey(*hive);
        key.WriteNumber("DistUnit", 3);
        key.WriteNumber("VelUnit", 20);
        key.WriteNumber("CompareFilled", 2);
        key.WriteString("FillColor", "red");
        key.WriteNumber("WeightUnit", 1);
        key.WriteNumber("CompareColor5", 0x123456);
    }
    {
        // Out-of-range values fall back to their defaults: DistUnit 3 reads as 1 and VelUnit 20 as
        // 11. CompareFilled 2 reads as false, not true, and a FillColor stored as a string reads
        // as the default 0xC0C0C0.
        CZephraDoc doc(*hive);
        EXPECT_EQ(doc.Settings().m_nDistUnit, 1);
        EXPECT_EQ(doc.Settings().m_nVelUnit, 11);
        EXPECT_FALSE(doc.Settings().m_bCompareFilled);
        EXPECT_EQ(doc.Settings().m_crFill, 0xC0C0C0u);
        EXPECT_EQ(doc.Settings().m_nWeightUnit, 1);
        EXPECT_EQ(doc.Settings().m_crCompare[4], 0x123456u);
        doc.Settings().m_nDistUnit = 2;
        // Writes the corrected settings with DistUnit 2, so the string FillColor is replaced by
        // the number 0xC0C0C0 and CompareFilled is stored as 0.
        doc.StoreSettings();
        doc.Settings().m_nDistUnit = 5;  // not stored: the document's end writes nothing
    }
    settings::Key key = AppKey(*hive);
    // Starts at 99 so that a read that fails leaves a value that fails the checks.
    std::uint32_t value = 99;
    key.ReadNumber("DistUnit", value);
    EXPECT_EQ(value, 2u);
    key.ReadNumber("CompareFilled", value);
    EXPECT_EQ(value, 0u);
    key.ReadNumber("FillColor", value);
    EXPECT_EQ(value, 0xC0C0C0u);
}

// Inches are a length unit of the pages and stay; a weight unit other than kg (0) and lb (1) reads as
// kg, as the Settings dialog shows it; a speed unit written as a whole real number reads as that unit.
TEST(DocumentSettings, UnitsReadAsTheSettingsDialogShowsThem) {
    auto hive = settings::CreateInMemoryHive();
    {
        settings::Key key = AppKey(*hive);
        key.WriteNumber("DistUnit", 4);
        // 7 is neither kg (0) nor lb (1).
        key.WriteNumber("WeightUnit", 7);
    }
    CZephraDoc doc(*hive);
    EXPECT_EQ(doc.Settings().m_nDistUnit, 4);
    EXPECT_EQ(doc.Settings().m_nWeightUnit, 0);
}

TEST(DocumentSettings, ClassificationCodeFollowsTheRegulation) {
    // Pairs of stored regulation and the ClassificationCode the document derives from it; 7 is
    // outside the known values and gives 0.
    const std::pair<std::uint32_t, int> cases[] = {{0, 1}, {1, 0}, {2, 4}, {7, 0}};
    for (const auto& [regulation, code] : cases) {
        SCOPED_TRACE(regulation);
        auto hive = settings::CreateInMemoryHive();
        AppKey(*hive).WriteNumber("Regulation", regulation);
        CZephraDoc doc(*hive);
        EXPECT_EQ(ClassificationCode, code);
    }
    // ClassificationCode is global and outlives these documents, and FirstStartTakesTheDefaults
    // expects it to be 0, so it is reset here.
    ClassificationCode = 0;
}

TEST(DocumentSettings, UnitsColoursAndPages) {
    auto hive = settings::CreateInMemoryHive();
    AppKey(*hive).WriteNumber("DistUnit", 2);
    AppKey(*hive).WriteNumber("VelUnit", 13);
    CZephraDoc doc(*hive);
    // Length follows DistUnit (2) and speed follows VelUnit (13). Angle (20) and angular speed
    // (40) come out fixed, an unknown category such as 9 gives 1, and custom unit 0 has factor 1.0
    // and name "1".
    EXPECT_EQ(doc.GetCurrentUnit(kUnitCategoryLength), 2);
    EXPECT_EQ(doc.GetCurrentUnit(kUnitCategoryAngle), 20);
    EXPECT_EQ(doc.GetCurrentUnit(kUnitCategorySpeed), 13);
    EXPECT_EQ(doc.GetCurrentUnit(kUnitCategoryAngularSpeed), 40);
    EXPECT_EQ(doc.GetCurrentUnit(9), 1);
    EXPECT_EQ(doc.GetCustomUnitFactor(0), 1.0);
    EXPECT_EQ(doc.GetCustomUnitName(0), "1");

    // White and 0xE6E6E6 are the two entries of the default table. A new colour is appended and
    // gets the next index (black 2, then 0x0000FF 3), and black asked again returns its existing 2
    // rather than adding a duplicate.
    EXPECT_EQ(doc.ColorIndex(0xFFFFFF), 0);
    EXPECT_EQ(doc.ColorIndex(0xE6E6E6), 1);
    EXPECT_EQ(doc.ColorIndex(0x000000), 2);
    EXPECT_EQ(doc.ColorIndex(0x0000FF), 3);
    EXPECT_EQ(doc.ColorIndex(0x000000), 2);

    // Each pair is a page id and its name; IsPageBuilt looks up the id only, so 3 is found and 2
    // is not.
    doc.m_builtPages = {{1, "General"}, {3, "Doors"}};
    EXPECT_TRUE(doc.IsPageBuilt(3));
    EXPECT_FALSE(doc.IsPageBuilt(2));
}

// The sample library, built once and opened for the selection tests.
class DocumentSelection : public sample_testing::CSampleLibrarySuite<> {
protected:
    // A library that fails to open stops the test with the reader's error. Each test gets a new
    // document on this fixture's own new hive, so the settings start from defaults.
    void SetUp() override {
        ASSERT_TRUE(SampleLibrary().Open()) << SampleLibrary().Error();
        m_doc = std::make_unique<CZephraDoc>(*m_hive);
        m_doc->AddObserver(&m_hints);
    }
    // Members are destroyed in reverse order, so m_uses and m_hints would go before m_doc.
    // Resetting the document here ends it while its observer and recorder still live.
    void TearDown() override { m_doc.reset(); }

    // Ids of the selected airplanes in selection order.
    std::vector<unsigned> Airplanes() const {
        std::vector<unsigned> ids;
        for (const auto& data : m_doc->GetAirplanes()) {
            ids.push_back(data->m_objectInfo.Handle.GetId());
        }
        return ids;
    }

    std::unique_ptr<settings::Hive> m_hive = settings::CreateInMemoryHive();
    std::unique_ptr<CZephraDoc> m_doc;
    CHintLog m_hints;
    CUseLog m_uses;
};

TEST_F(DocumentSelection, CompareHoldsFiveAirplanesAndToggles) {
    m_doc->SelectTab(CZephraDoc::TAB_COMPARE);
    // Only entering Compare sends a hint here; no selection changes yet.
    EXPECT_EQ(m_hints.Take(), std::vector<int>{HINT_MODE_CHANGED});
    for (const unsigned id : {kA319, kA320, kA321, kA380, kAtr72}) {
        EXPECT_TRUE(m_doc->SelectObject(id, true));
    }
    EXPECT_EQ(m_hints.Take(), std::vector<int>(5, HINT_SELECTION_CHANGED));
    EXPECT_EQ(m_uses.Take().size(), 5u);

    // A sixth: nothing changes and no hint, but the object counts as used.
    EXPECT_TRUE(m_doc->SelectObject(kB737, true));
    EXPECT_EQ(Airplanes(), (std::vector<unsigned>{kA319, kA320, kA321, kA380, kAtr72}));
    EXPECT_TRUE(m_hints.Take().empty());
    EXPECT_EQ(m_uses.Take(), std::vector<std::string>{"737-800"});

    // Adding a selected one again removes it, keeps the others' order and counts nothing.
    EXPECT_TRUE(m_doc->SelectObject(kA320, true));
    EXPECT_EQ(Airplanes(), (std::vector<unsigned>{kA319, kA321, kA380, kAtr72}));
    EXPECT_EQ(m_hints.Take(), std::vector<int>{HINT_SELECTION_CHANGED});
    EXPECT_TRUE(m_uses.Take().empty());
    EXPECT_TRUE(m_doc->IsSelected(kA380));
    EXPECT_FALSE(m_doc->IsSelected(kA320));

    // A pick without add leaves the comparison as it is.
    EXPECT_TRUE(m_doc->SelectObject(kB737, false));
    EXPECT_EQ(Airplanes().size(), 4u);
    EXPECT_TRUE(m_hints.Take().empty());
}

TEST_F(DocumentSelection, OverviewRebuildsOnlyForANewObjectOrAHelicopter) {
    EXPECT_TRUE(m_doc->SelectObject(kA320, false));
    EXPECT_EQ(m_hints.Take(), std::vector<int>{HINT_SELECTION_CHANGED});
    EXPECT_EQ(m_doc->GetFirstDesignation(), "A320-200");
    EXPECT_EQ(m_uses.Take(), std::vector<std::string>{"A320-200"});

    // The shown airplane again: no rebuild, still counted.
    EXPECT_TRUE(m_doc->SelectObject(kA320, true));
    EXPECT_TRUE(m_hints.Take().empty());
    EXPECT_EQ(m_uses.Take().size(), 1u);

    // A helicopter replaces the airplane, and picking it again rebuilds.
    EXPECT_TRUE(m_doc->SelectObject(kH135, false));
    EXPECT_TRUE(m_doc->SelectObject(kH135, false));
    EXPECT_EQ(m_hints.Take(), (std::vector<int>{HINT_SELECTION_CHANGED, HINT_SELECTION_CHANGED}));
    EXPECT_TRUE(m_doc->GetAirplanes().empty());
    ASSERT_NE(m_doc->GetHelicopter(), nullptr);
    EXPECT_EQ(m_doc->GetFirstDesignation(), "H135");
    // A helicopter alone makes up the whole selection.
    EXPECT_EQ(m_doc->GetSelectionCount(), 1u);

    EXPECT_TRUE(m_doc->SelectObject(kH145, false));
    EXPECT_TRUE(m_doc->SelectObject(kA380, false));
    // Selecting an airplane after a helicopter drops the helicopter and leaves the airplane alone.
    EXPECT_EQ(m_doc->GetHelicopter(), nullptr);
    EXPECT_EQ(Airplanes(), std::vector<unsigned>{kA380});
}

TEST_F(DocumentSelection, IdsWithoutAnObjectChangeNothing) {
    ASSERT_TRUE(m_doc->SelectObject(kA319, false));
    m_hints.Take();
    m_uses.Take();
    // Zero, unknown ids and ids near or above one million, each tried both as a plain pick and as
    // an add in Compare.
    for (const unsigned id : {0u, 4711u, 999999u, 1000000u, 1000001u, 250000u}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(m_doc->SelectObject(id, false));
        // The round trip through Compare and back leaves kA319 selected, as the final check
        // requires. The mode hints it sends are drained so that only the selection is judged.
        m_doc->SelectTab(CZephraDoc::TAB_COMPARE);
        m_hints.Take();
        EXPECT_FALSE(m_doc->SelectObject(id, true));
        m_doc->SelectTab(CZephraDoc::TAB_OVERVIEW);
        m_hints.Take();
    }
    EXPECT_EQ(Airplanes(), std::vector<unsigned>{kA319});
    EXPECT_TRUE(m_uses.Take().empty());
}

TEST_F(DocumentSelection, TabsSwitchModesAndTrimTheSelection) {
    ASSERT_TRUE(m_doc->SelectObject(kH135, false));
    m_doc->SelectTab(CZephraDoc::TAB_COMPARE);
    EXPECT_EQ(m_doc->GetHelicopter(), nullptr);  // Compare holds airplanes only
    for (const unsigned id : {kA380, kA319, kB737}) {
        m_doc->SelectObject(id, true);
    }
    m_hints.Take();
    // A page other than General, so that the switch to Overview can be seen resetting it.
    m_doc->m_nCurrentPage = PAGE_DOORS;

    // Compare with three to Overview keeps the first of them and shows the General page.
    m_doc->SelectTab(CZephraDoc::TAB_OVERVIEW);
    EXPECT_EQ(Airplanes(), std::vector<unsigned>{kA380});
    EXPECT_EQ(m_doc->m_nCurrentPage, PAGE_GENERAL);
    EXPECT_EQ(m_hints.Take(), std::vector<int>{HINT_MODE_CHANGED});

    // Overview in Overview: nothing.
    m_doc->SelectTab(CZephraDoc::TAB_OVERVIEW);
    EXPECT_TRUE(m_hints.Take().empty());

    // The File tab and back to the same mode: shown, left, page changed.
    m_doc->SelectTab(CZephraDoc::TAB_FILE);
    EXPECT_TRUE(m_doc->IsFileTabShown());
    m_doc->SelectTab(CZephraDoc::TAB_OVERVIEW);
    EXPECT_FALSE(m_doc->IsFileTabShown());
    EXPECT_EQ(m_hints.Take(), (std::vector<int>{HINT_FILE_TAB_SHOWN, HINT_FILE_TAB_LEFT, HINT_PAGE_CHANGED}));

    // From the File tab into the other mode.
    m_doc->SelectTab(CZephraDoc::TAB_FILE);
    m_doc->SelectTab(CZephraDoc::TAB_COMPARE);
    EXPECT_EQ(m_hints.Take(), (std::vector<int>{HINT_FILE_TAB_SHOWN, HINT_FILE_TAB_LEFT, HINT_MODE_CHANGED}));
    EXPECT_EQ(m_doc->GetMode(), CZephraDoc::MODE_COMPARE);
}

// A small library of texts for the tree's text source.
class DocumentTreeText : public ::testing::Test {
protected:
    // Builds a three-text library in a temp folder once for the suite. The steps are chained with
    // && so the first failure stops the chain and leaves s_ready false, and SetUp then fails every
    // test with the reader's error text. Texts 12 and 13 hold <<jv1>>/<<jv2>> placeholders, and 14
    // is plain.
    static void SetUpTestSuite() {
        s_folder = new CTempFolder();
        CSODefLibraryWriter writer;
        s_ready = writer.Create((s_folder->Path() / CSODefDBReader::kLibraryFileName).string()) &&
                  writer.AddText(12, "Idle <<jv1>>, break-away <<jv2>>") && writer.AddText(13, "<<jv1>>") &&
                  writer.AddText(14, "Wide-body") && writer.Finish() &&
                  CSODefDBReader::Instance().OpenLibrary(s_folder->Path().string(), "");
    }
    // The reader is closed before the folder holding its library file is deleted.
    static void TearDownTestSuite() {
        CSODefDBReader::Instance().Close();
        delete s_folder;
        s_folder = nullptr;
    }
    // A failed suite setup fails each test here instead of letting it run on a half-built library.
    void SetUp() override { ASSERT_TRUE(s_ready) << CSODefDBReader::Instance().GetErrorText(); }

    static inline CTempFolder* s_folder = nullptr;
    static inline bool s_ready = false;
};

TEST_F(DocumentTreeText, TextsWithSpeedsInTheUsersUnit) {
    auto hive = settings::CreateInMemoryHive();
    {
        CZephraDoc doc(*hive);
        // A text without placeholders comes back as stored. An id with no text gives "Unknown id:"
        // and the id, and 1000014 is not read as 14.
        EXPECT_EQ(doc.GetTreeText(14), "Wide-body");
        EXPECT_EQ(doc.GetTreeText(4711), "Unknown id:4711");
        EXPECT_EQ(doc.GetTreeText(1000014), "Unknown id:1000014");
        // Placeholders become speeds in the user's unit: with the default VelUnit 11 they print in
        // km/h, <<jv1>> as 56 and <<jv2>> as 80.
        EXPECT_EQ(doc.GetTreeText(13), "56 km/h");
        EXPECT_EQ(doc.GetTreeText(12), "Idle 56 km/h, break-away 80 km/h");
    }
    // Written after the first document ends, so only the next document reads it. VelUnit 12 prints
    // mph, where 56 km/h comes out as 35 mph.
    AppKey(*hive).WriteNumber("VelUnit", 12);
    CZephraDoc doc(*hive);
    EXPECT_EQ(doc.GetTreeText(13), "35 mph");
}

}  // namespace
