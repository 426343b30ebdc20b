/*
 * Tests the key paths and the key tree behind the settings store. ParseKeyPath and FormatKeyPath
 * convert between backslash-joined text and a vector of names. Tree holds keys by path, each with
 * its own map of values. The tests drive CreateKey, DeleteKeyTree and CopyKeyTree and observe the
 * results through Keys, FindValues and SubkeyNames. SiblingTrapTree supplies keys whose joined
 * text would mislead a text-prefix range, so subtree operations must compare name by name.
 */
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/registry/settings_tree.h"
#include "platform/registry/testing/key_peer.h"
#include "platform/registry/tests/registry_test_util.h"

using settings::KeyPath;
using settings::ParseKeyPath;
using settings::SubkeyNames;
using settings::Tree;
using settings::Value;

namespace {

// One parse row: the text handed to ParseKeyPath and the list of names expected from it.
struct KeyPathCase {
    const char* name;
    std::string text;
    KeyPath path;
    friend void PrintTo(const KeyPathCase& row, std::ostream* out) { *out << row.name; }
};

class RegistryKeyPath : public testing::TestWithParam<KeyPathCase> {};

TEST_P(RegistryKeyPath, SplitsAtBackslashesOnly) {
    // Only a backslash splits. Empty names from leading, trailing or doubled backslashes are
    // dropped, so "\A\\B\" gives {A, B}, and both "" and "\" give the root path {}.
    EXPECT_EQ(ParseKeyPath(GetParam().text), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(Cases, RegistryKeyPath,
                         testing::Values(KeyPathCase{"Empty", "", {}}, KeyPathCase{"LoneBackslash", "\\", {}},
                                         KeyPathCase{"ApplicationKey",
                                                     "Software\\Harvane\\Zephra\\3.2\\CAD",
                                                     {"Software", "Harvane", "Zephra", "3.2", "CAD"}},
                                         KeyPathCase{"EmptyNamesSkipped", "\\A\\\\B\\", {"A", "B"}},
                                         KeyPathCase{"SlashAndSpaceAreNameText", "a/b c", {"a/b c"}}),
                         registry_test::CaseName<KeyPathCase>);

TEST(RegistryKeyPathFormat, JoinsWithSingleBackslashes) {
    // Three names give two separators, and the root path formats as the empty text.
    EXPECT_EQ(settings::FormatKeyPath({"Software", "Harvane", "3.2"}), "Software\\Harvane\\3.2");
    EXPECT_EQ(settings::FormatKeyPath({}), "");
}

// Keys chosen so that a subtree is not a text prefix range of the joined paths: "A\B 2" sorts
// between "A\B" and "A\B\C" as text, and "A\B2" and "AB" start with the text "A\B" or "A".
Tree SiblingTrapTree() {
    Tree tree;
    for (const char* path : {"A\\B\\C", "A\\B 2", "A\\B2", "AB"}) {
        tree.CreateKey(ParseKeyPath(path));
    }
    // FindValues on an existing key returns a pointer to its value map, which the test fills
    // directly.
    tree.FindValues({"A", "B", "C"})->insert_or_assign("deep", Value{std::uint32_t{7}});
    return tree;
}

// The expected lists below show the order Keys() yields: the root "" first, then keys ordered name
// by name, so "A\B 2" comes before "A\B2" and "AB" comes after every key under A.
std::vector<std::string> AllKeys(const Tree& tree) {
    std::vector<std::string> keys;
    for (const auto& entry : tree.Keys()) {
        keys.push_back(settings::FormatKeyPath(entry.first));
    }
    return keys;
}

TEST(RegistryTree, CreateKeyMakesParentsAndReportsNewKeysOnly) {
    Tree tree;
    // CreateKey returns true only when the full path was new. Creating A\B\C also creates A and
    // A\B, so a later A\B returns false. The root always exists, so {} returns false.
    EXPECT_TRUE(tree.CreateKey({"A", "B", "C"}));
    EXPECT_FALSE(tree.CreateKey({"A", "B", "C"}));
    EXPECT_FALSE(tree.CreateKey({"A", "B"}));
    EXPECT_TRUE(tree.CreateKey({"A", "D"}));
    EXPECT_FALSE(tree.CreateKey({}));
    EXPECT_EQ(AllKeys(tree), (std::vector<std::string>{"", "A", "A\\B", "A\\B\\C", "A\\D"}));
}

TEST(RegistryTree, DeleteKeyTreeRemovesExactlyTheSubtree) {
    Tree tree = SiblingTrapTree();
    // Deleting A\B removes A\B and A\B\C but keeps A\B 2 and A\B2, even though their text starts
    // with "A\B". A second delete finds nothing and returns false.
    EXPECT_TRUE(tree.DeleteKeyTree({"A", "B"}));
    EXPECT_EQ(AllKeys(tree), (std::vector<std::string>{"", "A", "A\\B 2", "A\\B2", "AB"}));
    EXPECT_FALSE(tree.DeleteKeyTree({"A", "B"}));
}

TEST(RegistryTree, DeleteKeyTreeKeepsTheRoot) {
    Tree tree = SiblingTrapTree();
    const Tree before = tree;
    // The root path is never deleted: the call returns false and the tree still equals its copy.
    EXPECT_FALSE(tree.DeleteKeyTree({}));
    EXPECT_EQ(tree, before);
}

TEST(RegistryTree, CopyKeyTreeMergesIntoTheTarget) {
    Tree tree;
    tree.CreateKey({"Old", "CAD", "Sub"});
    tree.FindValues({"Old", "CAD"})->insert_or_assign("Shared", Value{std::string("from old")});
    tree.FindValues({"Old", "CAD"})->insert_or_assign("OnlyOld", Value{std::uint32_t{1}});
    tree.FindValues({"Old", "CAD", "Sub"})->insert_or_assign("Deep", Value{settings::Bytes{1, 2}});
    tree.CreateKey({"New", "CAD"});
    tree.FindValues({"New", "CAD"})->insert_or_assign("Shared", Value{std::string("from new")});
    tree.FindValues({"New", "CAD"})->insert_or_assign("OnlyNew", Value{std::uint32_t{2}});

    // The copy merges rather than replaces. Values under Old overwrite same-named ones under New
    // (Shared), New keeps its own (OnlyNew), and missing subkeys such as Sub are created under the
    // target.
    ASSERT_TRUE(tree.CopyKeyTree({"Old"}, {"New"}));

    const Tree::Values expectedCad{{"OnlyNew", Value{std::uint32_t{2}}},
                                   {"OnlyOld", Value{std::uint32_t{1}}},
                                   {"Shared", Value{std::string("from old")}}};
    EXPECT_EQ(*tree.FindValues({"New", "CAD"}), expectedCad);
    EXPECT_EQ(*tree.FindValues({"New", "CAD", "Sub"}),
              (Tree::Values{{"Deep", Value{settings::Bytes{1, 2}}}}));
    EXPECT_NE(tree.FindValues({"Old", "CAD", "Sub"}), nullptr) << "the source stays";
}

TEST(RegistryTree, CopyKeyTreeIntoItsOwnSubtreeCopiesTheSourceOnce) {
    Tree tree = SiblingTrapTree();
    // When the target lies inside the source, the result must reflect the source as it was before
    // the copy: B, B 2 and B2 appear, and Backup does not appear inside Backup.
    ASSERT_TRUE(tree.CopyKeyTree({"A"}, {"A", "Backup"}));
    EXPECT_EQ(SubkeyNames(tree, {"A", "Backup"}), (std::vector<std::string>{"B", "B 2", "B2"}));
    EXPECT_EQ(tree.FindValues({"A", "Backup", "B", "C"})->at("deep"), Value{std::uint32_t{7}});
    EXPECT_EQ(tree.FindValues({"A", "Backup", "Backup"}), nullptr);
}

TEST(RegistryTree, CopyKeyTreeOfAMissingKeyChangesNothing) {
    Tree tree = SiblingTrapTree();
    const Tree before = tree;
    // A missing source returns false and creates no target; the equality with the copy shows
    // nothing else changed.
    EXPECT_FALSE(tree.CopyKeyTree({"Missing"}, {"Target"}));
    EXPECT_EQ(tree, before);
}

}  // namespace
