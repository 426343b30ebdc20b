/*
 * Tests the settings hive that is kept in memory. The fixture makes the kCad key with CreateKey
 * before each test and keeps its handle in cad_. Tests write through one Key handle and often read
 * through another handle opened by path, which shows that values live in the hive and not in the
 * handle. The cases cover typed reads and writes, path spelling, type mismatches, read-only
 * handles, key creation, deleting and copying key trees, and writes from several threads. Failed
 * reads are also checked to leave their output arguments unchanged.
 */
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/registry/settings_store.h"
#include "platform/registry/testing/in_memory_hive.h"
#include "platform/registry/testing/key_peer.h"

using settings::Bytes;
using settings::Hive;
using settings::Key;
using settings::Result;
using settings::SKeyPeer;
using settings::Value;

namespace {

constexpr const char* kCad = "Software\\Harvane\\Zephra\\3.2\\CAD";

class RegistryHive : public testing::Test {
protected:
    // ASSERT in SetUp ends the test before its body runs if the key cannot be made, so every test
    // may use cad_ as an open, writable handle.
    void SetUp() override { ASSERT_EQ(hive_->CreateKey(kCad, cad_), Result::kOk); }

    // gtest builds a new fixture object for each test, so each test starts with a fresh, empty
    // hive.
    std::unique_ptr<Hive> hive_ = settings::CreateInMemoryHive();
    Key cad_;
};

TEST_F(RegistryHive, TypedValuesReadBackAsWritten) {
    // The bytes include 0x00 and 0xFF and lie on both sides of 0x7F/0x80, so a store that treated
    // the data as text or as signed chars would change them.
    const Bytes setup{0x00, 0x7F, 0x80, 0xFF};
    ASSERT_EQ(cad_.WriteString("DataPath", "/srv/zephra"), Result::kOk);
    // 0xFFFFFFFF is the largest 32-bit value, so reading it back shows the number is kept at full
    // width with no sign or truncation.
    ASSERT_EQ(cad_.WriteNumber("DistUnit", 0xFFFFFFFF), Result::kOk);
    ASSERT_EQ(cad_.WriteBytes("PrinterSetup", setup), Result::kOk);

    // Read through a second handle, opened later, to show the values live in the hive.
    Key reader;
    // OpenKey without creating gives a handle that can only read, as
    // KeyOpenedForReadingRefusesChanges shows, which is enough here.
    ASSERT_EQ(hive_->OpenKey(kCad, reader), Result::kOk);
    std::string text;
    std::uint32_t number = 0;
    Bytes bytes;
    EXPECT_EQ(reader.ReadString("DataPath", text), Result::kOk);
    EXPECT_EQ(reader.ReadNumber("DistUnit", number), Result::kOk);
    EXPECT_EQ(reader.ReadBytes("PrinterSetup", bytes), Result::kOk);
    EXPECT_EQ(text, "/srv/zephra");
    EXPECT_EQ(number, 0xFFFFFFFFu);
    EXPECT_EQ(bytes, setup);
}

TEST_F(RegistryHive, EqualPathTextsNameTheSameKey) {
    Key other;
    // This is the kCad path with a leading, a doubled and a trailing separator; the open succeeds
    // and a write through cad_ is seen here, so empty path parts do not change which key is named.
    ASSERT_EQ(hive_->OpenKey("\\Software\\Harvane\\\\Zephra\\3.2\\CAD\\", other), Result::kOk);
    ASSERT_EQ(cad_.WriteNumber("Regulation", 2), Result::kOk);
    std::uint32_t number = 0;
    EXPECT_EQ(other.ReadNumber("Regulation", number), Result::kOk);
    EXPECT_EQ(number, 2u);
}

// Each stored type read by each typed reader: only the matching one succeeds, and a failed read
// leaves its output as it was.
TEST_F(RegistryHive, ReadOfAnotherTypeIsWrongTypeAndLeavesTheOutput) {
    ASSERT_EQ(cad_.WriteString("Text", "x"), Result::kOk);
    ASSERT_EQ(cad_.WriteNumber("Number", 1), Result::kOk);
    ASSERT_EQ(cad_.WriteBytes("Bytes", Bytes{1}), Result::kOk);
    // For each name, this is what ReadValue must return: the same alternative that was written.
    const std::vector<std::pair<std::string, Value>> stored{
        {"Text", Value{std::string("x")}}, {"Number", Value{std::uint32_t{1}}}, {"Bytes", Value{Bytes{1}}}};
    for (const auto& [name, value] : stored) {
        SCOPED_TRACE(name);
        // These outputs are set to values that no successful read in this loop produces, so any
        // change shows that a failed read wrote to its output.
        std::string text = "untouched";
        std::uint32_t number = 77;
        Bytes bytes{9, 9};
        const Result asText = cad_.ReadString(name, text);
        const Result asNumber = cad_.ReadNumber(name, number);
        const Result asBytes = cad_.ReadBytes(name, bytes);
        EXPECT_EQ(asText, name == "Text" ? Result::kOk : Result::kWrongType);
        EXPECT_EQ(asNumber, name == "Number" ? Result::kOk : Result::kWrongType);
        EXPECT_EQ(asBytes, name == "Bytes" ? Result::kOk : Result::kWrongType);
        EXPECT_EQ(text, name == "Text" ? "x" : "untouched");
        EXPECT_EQ(number, name == "Number" ? 1u : 77u);
        EXPECT_EQ(bytes, name == "Bytes" ? Bytes{1} : Bytes({9, 9}));

        // ReadValue accepts any stored type, so it succeeds for all three names.
        Value any;
        EXPECT_EQ(cad_.ReadValue(name, any), Result::kOk);
        EXPECT_EQ(any, value);
    }
}

TEST_F(RegistryHive, WriteReplacesTheTypeOfAValue) {
    ASSERT_EQ(cad_.WriteNumber("HVID", 5), Result::kOk);
    // Writing a string over the number replaces the value and its type, instead of failing with
    // kWrongType.
    ASSERT_EQ(cad_.WriteString("HVID", "{0000}"), Result::kOk);
    std::uint32_t number = 0;
    std::string text;
    EXPECT_EQ(cad_.ReadNumber("HVID", number), Result::kWrongType);
    EXPECT_EQ(cad_.ReadString("HVID", text), Result::kOk);
    EXPECT_EQ(text, "{0000}");
}

TEST_F(RegistryHive, MissingKeysAndValuesAreNotFound) {
    std::string text = "untouched";
    Key missing;
    EXPECT_EQ(hive_->OpenKey("Software\\Harvane\\Zephra\\3.0", missing), Result::kNotFound);
    // A failed OpenKey leaves the handle closed, and reads and writes through a closed handle
    // report kNotFound.
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(missing.ReadString("DataPath", text), Result::kNotFound);
    EXPECT_EQ(missing.WriteString("DataPath", "x"), Result::kNotFound);
    // An open key that lacks the value also reports kNotFound, and text keeps its earlier content.
    EXPECT_EQ(cad_.ReadString("DataPath", text), Result::kNotFound);
    EXPECT_EQ(text, "untouched");
}

TEST_F(RegistryHive, KeyOpenedForReadingRefusesChanges) {
    ASSERT_EQ(cad_.WriteNumber("Regulation", 1), Result::kOk);
    Key reader;
    ASSERT_EQ(hive_->OpenKey(kCad, reader), Result::kOk);
    // A handle from OpenKey refuses every kind of write, WriteValues included, and the stored
    // value stays 1.
    EXPECT_EQ(reader.WriteNumber("Regulation", 2), Result::kReadOnly);
    EXPECT_EQ(reader.WriteString("New", "x"), Result::kReadOnly);
    EXPECT_EQ(reader.WriteBytes("New", Bytes{1}), Result::kReadOnly);
    EXPECT_EQ(reader.WriteValues({{"Regulation", Value{std::uint32_t{2}}}}), Result::kReadOnly);
    std::uint32_t number = 0;
    EXPECT_EQ(reader.ReadNumber("Regulation", number), Result::kOk);
    EXPECT_EQ(number, 1u);
}

TEST_F(RegistryHive, CreateKeyReportsWhetherTheKeyIsNew) {
    Key key;
    bool created = false;
    // Sub does not exist yet, so created becomes true; the next call names kCad, which SetUp made,
    // so it sets created to false and still returns kOk.
    ASSERT_EQ(hive_->CreateKey("Software\\Harvane\\Zephra\\3.2\\CAD\\Sub", key, &created), Result::kOk);
    EXPECT_TRUE(created);
    ASSERT_EQ(hive_->CreateKey(kCad, key, &created), Result::kOk);
    EXPECT_FALSE(created);
}

TEST_F(RegistryHive, DeletedKeyIsGoneForEveryHandle) {
    Key sub;
    ASSERT_EQ(hive_->CreateKey(std::string(kCad) + "\\Sub", sub), Result::kOk);
    ASSERT_EQ(sub.WriteNumber("Deep", 1), Result::kOk);
    // This deletes the parent of kCad, removing kCad and Sub with it while both handles are still
    // open.
    ASSERT_EQ(hive_->DeleteKeyTree("Software\\Harvane\\Zephra\\3.2"), Result::kOk);

    std::uint32_t number = 0;
    std::vector<std::string> names;
    EXPECT_EQ(sub.ReadNumber("Deep", number), Result::kNotFound);
    EXPECT_EQ(cad_.WriteNumber("Regulation", 1), Result::kNotFound) << "a write must not bring the key back";
    // ListValues on a handle to a deleted key also reports kNotFound.
    EXPECT_EQ(SKeyPeer::ListValues(cad_, names), Result::kNotFound);
    EXPECT_EQ(hive_->OpenKey(kCad, sub), Result::kNotFound);
    // Deleting the same tree a second time finds nothing to delete.
    EXPECT_EQ(hive_->DeleteKeyTree("Software\\Harvane\\Zephra\\3.2"), Result::kNotFound);
    EXPECT_EQ(hive_->OpenKey("Software\\Harvane\\Zephra", sub), Result::kOk) << "the parent stays";
}

TEST_F(RegistryHive, RootCannotBeDeleted) {
    // An empty path and a lone separator both name the root, and both are refused; opening kCad
    // afterwards shows nothing was removed.
    EXPECT_EQ(hive_->DeleteKeyTree(""), Result::kBadArgument);
    EXPECT_EQ(hive_->DeleteKeyTree("\\"), Result::kBadArgument);
    Key key;
    EXPECT_EQ(hive_->OpenKey(kCad, key), Result::kOk);
}

// First start of a new version: the previous version's user key is copied into the new one and then
// deleted; the settings of its CAD subkey are found under the new CAD key.
TEST_F(RegistryHive, CopyThenDeleteCarriesAVersionKeyOver) {
    Key old;
    ASSERT_EQ(hive_->CreateKey("Software\\Harvane\\Zephra\\3.0\\CAD", old), Result::kOk);
    ASSERT_EQ(old.WriteNumber("DistUnit", 3), Result::kOk);
    ASSERT_EQ(old.WriteBytes("PrinterSetup", Bytes{4, 5}), Result::kOk);

    // The target already exists because SetUp made kCad, so the copy merges into it, and cad_
    // still sees the copied values afterwards.
    ASSERT_EQ(hive_->CopyKeyTree("Software\\Harvane\\Zephra\\3.0", "Software\\Harvane\\Zephra\\3.2"),
              Result::kOk);
    ASSERT_EQ(hive_->DeleteKeyTree("Software\\Harvane\\Zephra\\3.0"), Result::kOk);

    std::uint32_t number = 0;
    Bytes bytes;
    EXPECT_EQ(cad_.ReadNumber("DistUnit", number), Result::kOk);
    EXPECT_EQ(cad_.ReadBytes("PrinterSetup", bytes), Result::kOk);
    EXPECT_EQ(number, 3u);
    EXPECT_EQ(bytes, (Bytes{4, 5}));
    EXPECT_EQ(hive_->OpenKey("Software\\Harvane\\Zephra\\3.0", old), Result::kNotFound);
    // Copying from a source that no longer exists fails with kNotFound, and the next line checks
    // that the target X was not made.
    EXPECT_EQ(hive_->CopyKeyTree("Software\\Harvane\\Zephra\\3.0", "X"), Result::kNotFound);
    EXPECT_EQ(hive_->OpenKey("X", old), Result::kNotFound) << "a failed copy creates no target";
}

// Changes from several threads at once: none may be lost.
TEST_F(RegistryHive, ConcurrentWritesAreAllKept) {
    constexpr int kThreads = 4;
    constexpr std::uint32_t kWritesPerThread = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread opens its own handle with CreateKey, so no handle is shared between threads;
        // kCad already exists from SetUp.
        threads.emplace_back([this, t] {
            Key key;
            hive_->CreateKey(kCad, key);
            for (std::uint32_t i = 0; i < kWritesPerThread; ++i) {
                // Each name holds the thread and loop index, so all 800 names are distinct and no
                // write overwrites another.
                key.WriteNumber("t" + std::to_string(t) + "-" + std::to_string(i), i);
                std::uint32_t ignored = 0;
                // Reads are mixed in so that readers run alongside writers; the result is ignored
                // because t0-0 may not exist yet.
                key.ReadNumber("t0-0", ignored);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::vector<std::string> names;
    ASSERT_EQ(SKeyPeer::ListValues(cad_, names), Result::kOk);
    // 4 threads times 200 writes give 800 names; any lost write would leave fewer.
    EXPECT_EQ(names.size(), kThreads * kWritesPerThread);
}

}  // namespace
