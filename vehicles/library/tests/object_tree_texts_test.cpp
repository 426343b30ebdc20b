// The object tree over a library whose names are a quarter of a megabyte long: every entry and every
// path the tree is opened at shows the first characters only, and the paths still lead to the
// entries shown.
#include <gtest/gtest.h>

#include "platform/display_text/display_text.h"
#include "testing/bounded_walk.h"
#include "testing/temp_folder.h"
#include "vehicles/library/data_airplane.h"
#include "vehicles/library/db_reader.h"
#include "vehicles/library/object_tree.h"
#include "vehicles/library/writer/library_writer.h"

namespace {

// Ids of this file only: the repository caches objects by id for the whole test program.
constexpr std::uint32_t kLongNamed = 62001;

void BuildLongNamesLibrary(const std::filesystem::path& folder, const std::string& longText) {
    CSODefLibraryWriter w;
    ASSERT_TRUE(w.Create((folder / CSODefDBReader::kLibraryFileName).string())) << w.GetErrorText();
    // The tree lists airplanes by their group and every criterion's value.
    ASSERT_TRUE(w.AddAttribute(134, 1, "Group"));
    for (const int attr :
         {109, 113, 108, 112, 114, 110, 123, 124, 117, 116, 115, 122, 120, 121, 139, 140, 118, 119}) {
        ASSERT_TRUE(w.AddAttribute(attr, 2, "criterion"));
    }
    CSODefDataAirplane a;
    a.m_objectInfo.Handle = CVehHandle(kLongNamed);
    a.m_objectInfo.Name = "N" + longText;
    a.m_objectInfo.Title = "T" + longText;
    a.m_objectInfo.Flags = object_flags::kAirplane;
    ASSERT_TRUE(w.AddObject(a, "long")) << w.GetErrorText();
    ASSERT_TRUE(w.SetAttributeValue(CVehHandle(kLongNamed), 134, "G" + longText));
    ASSERT_TRUE(w.SetAttributeValue(CVehHandle(kLongNamed), 109, "35.8"));
    ASSERT_TRUE(w.Finish()) << w.GetErrorText();
}

TEST(ObjectTreeTexts, LongNamesShowTheirFirstCharactersAndPathsStillLeadToThem) {
    const std::string longText(1 << 18, 'x');  // three of them in one header: below its bound of 1 MiB
    CTempFolder folder;
    BuildLongNamesLibrary(folder.Path(), longText);
    CSODefDBReader reader;
    ASSERT_TRUE(reader.OpenLibrary(folder.Path().string(), "")) << reader.GetErrorText();
    BuildObjectTree(reader, CSODefObjectFilter{});

    // Every text the tree shows, by parent, walked from the top.
    std::vector<std::string> shown;
    std::vector<int> parents = {-1};
    std::map<std::string, int> ids;
    while (!parents.empty()) {
        const int parent = parents.back();
        parents.pop_back();
        int cursor = -1;
        STreeControlItem item;
        test_walks::CBoundedWalk walk("the tree items under " + std::to_string(parent));
        while (walk.Step() && NextMatchingTreeItem(cursor, parent, CSODefObjectFilter{}, item)) {
            EXPECT_LE(item.displayText.size(), 4 * display_text::kMaxTreeCharacters);
            shown.push_back(item.displayText);
            ids[std::to_string(parent) + "/" + item.displayText] = item.id;
            parents.push_back(item.id);
        }
    }
    EXPECT_GT(shown.size(), 10u);
    // The table keeps no copy of the long name per criterion it is filed under.
    for (const SObjTreeItem& entry : SObjTreeTable::Instance().Items()) {
        if (entry.handle != 0) {
            EXPECT_LE(entry.name.str().size(), 4 * display_text::kMaxTreeCharacters);
        }
    }

    std::vector<std::vector<std::string>> paths;
    ASSERT_TRUE(GetObjectTreePath(reader, CVehHandle(kLongNamed), paths));
    const auto shortened = [](const std::string& text) {
        return display_text::Shortened(text, display_text::kMaxTreeCharacters);
    };
    ASSERT_EQ(paths.back(), (std::vector<std::string>{"Airplanes", shortened("G" + longText),
                                                      shortened("T" + longText), shortened("N" + longText)}));
    int parent = -1;
    for (const std::string& text : paths.back()) {
        const auto found = ids.find(std::to_string(parent) + "/" + text);
        ASSERT_NE(found, ids.end()) << "no entry shows " << text.substr(0, 20) << "...";
        parent = found->second;
    }
    reader.Close();
}

}  // namespace
