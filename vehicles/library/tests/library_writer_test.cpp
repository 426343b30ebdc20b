// The library writer's refusals: a definition it cannot store is refused naming the object, the
// field and the cause, and a library that fails, at its creation or later, leaves no file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testing/temp_folder.h"
#include "vehicles/library/data_airplane.h"
#include "vehicles/library/data_combination.h"
#include "vehicles/library/data_trailer.h"
#include "vehicles/library/writer/library_writer.h"

namespace fs = std::filesystem;

namespace {

// The names in the folder.
std::vector<std::string> Contents(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

template <class TData>
std::unique_ptr<TData> Named(std::uint32_t id, const std::string& name) {
    auto data = std::make_unique<TData>();
    data->m_objectInfo.Handle = CVehHandle(id);
    data->m_objectInfo.Name = name;
    return data;
}

}  // namespace

// Each definition holds one list too long for its stored count: the refusal names the object, the
// list (within its part) and the largest count that can be stored, and the library is gone.
TEST(LibraryWriter, ADefinitionThatCannotBeStoredIsRefusedNamingObjectFieldAndCause) {
    struct SCase {
        const char* name;
        std::function<std::unique_ptr<CSODefDataBase>()> make;
        std::string refusal;
    };
    const SCase cases[] = {
        {"a combination of 300 units",
         [] {
             auto train = Named<CSODefDataCombination>(2401, "Train");
             static_cast<void>(train->AddUnits(CVehHandle(301), 300));  // no library: header not found
             return train;
         },
         "object 2401 (Train): unit entries: 300, at most 255 can be stored"},
        {"an airplane with 300 service points",
         [] {
             auto airplane = Named<CSODefDataAirplane>(1008, "737");
             airplane->m_servicePoints.points.resize(300);
             return airplane;
         },
         "object 1008 (737): service points: 300, at most 255 can be stored"},
        {"a trailer whose second group steers 300 wheel sets",
         [] {
             auto trailer = Named<CSODefDataTrailer>(301, "Dolly");
             trailer->m_axleGroups.resize(2);
             trailer->m_axleGroups[1].wheelsB.sets.resize(300);
             return trailer;
         },
         "object 301 (Dolly): axle group 1: steered wheels: gear groups: 300, at most 255 can be stored"},
    };
    for (const SCase& c : cases) {
        const CTempFolder folder;
        CSODefLibraryWriter writer;
        ASSERT_TRUE(writer.Create((folder.Path() / "library.db").string())) << writer.GetErrorText();
        const std::unique_ptr<CSODefDataBase> data = c.make();
        EXPECT_FALSE(writer.AddObject(*data, data->m_objectInfo.Name)) << c.name;
        EXPECT_EQ(writer.GetErrorText(), c.refusal) << c.name;
        EXPECT_TRUE(Contents(folder.Path()).empty()) << c.name;
        // Nothing more is written, and the first cause stays.
        EXPECT_FALSE(writer.AddText(1, "text")) << c.name;
        EXPECT_FALSE(writer.Finish()) << c.name;
        EXPECT_EQ(writer.GetErrorText(), c.refusal) << c.name;
        EXPECT_TRUE(Contents(folder.Path()).empty()) << c.name;
    }
}

// A library is written whole or not at all: a failed step, and a writer that ends before Finish,
// remove the file; a finished one stays.
TEST(LibraryWriter, OnlyAFinishedLibraryStays) {
    const CTempFolder folder;
    const fs::path path = folder.Path() / "library.db";
    {
        CSODefLibraryWriter writer;
        ASSERT_TRUE(writer.Create(path.string())) << writer.GetErrorText();
        EXPECT_FALSE(writer.AddAttribute(999999, 1, "beyond the tables"));
        EXPECT_NE(writer.GetErrorText().find("attribute 999999"), std::string::npos) << writer.GetErrorText();
        EXPECT_TRUE(Contents(folder.Path()).empty());
    }
    {
        CSODefLibraryWriter writer;
        ASSERT_TRUE(writer.Create(path.string())) << writer.GetErrorText();
        ASSERT_TRUE(writer.AddText(1, "text"));
    }
    EXPECT_TRUE(Contents(folder.Path()).empty());
    CSODefLibraryWriter writer;
    ASSERT_TRUE(writer.Create(path.string())) << writer.GetErrorText();
    ASSERT_TRUE(writer.AddText(1, "text"));
    ASSERT_TRUE(writer.Finish()) << writer.GetErrorText();
    EXPECT_EQ(Contents(folder.Path()), std::vector<std::string>{"library.db"});
    EXPECT_GT(fs::file_size(path), 0u);
}

// A library is created only where nothing stands, not even a link, and a failed creation leaves
// nothing behind.
TEST(LibraryWriter, ACreationThatFailsLeavesNothing) {
    const CTempFolder folder;
    const fs::path target = folder.Path() / "elsewhere.db";
    const fs::path link = folder.Path() / "link.db";
    fs::create_symlink(target, link);  // dangling
    const fs::path existing = folder.Path() / "existing.db";
    { std::ofstream(existing) << "someone's file"; }
    const struct {
        fs::path path;
        const char* why;
    } cases[] = {
        {link, "already exists"},
        {existing, "already exists"},
        {folder.Path() / "missing" / "library.db", "No such file or directory"},
    };
    for (const auto& c : cases) {
        CSODefLibraryWriter writer;
        EXPECT_FALSE(writer.Create(c.path.string())) << c.path;
        EXPECT_NE(writer.GetErrorText().find(c.why), std::string::npos) << writer.GetErrorText();
        EXPECT_FALSE(writer.AddText(1, "text")) << c.path;
    }
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::file_size(existing), 14u);
}
