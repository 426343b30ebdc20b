// The installer against real libraries built by the library tool, answered by a script.
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/upgrade/library_swap.h"
#include "app/upgrade/testing/upgrade_test_support.h"
#include "platform/registry/settings_hive.h"
#include "platform/registry/testing/in_memory_hive.h"
#include "platform/zip/testing/zip_patch.h"
#include "testing/other_user.h"
#include "testing/same_bytes.h"

namespace {

using namespace upgrade_test;

// The running program's version, 3.2, passed to every check below except where a case names
// another program version.
const CModuleVersion kProgram32 = ProgramVersion(3, 2);

// Turns a braced list into a vector so it compares with an upgrader's recorded events in
// EXPECT_EQ; an empty list gives an empty vector.
std::vector<std::string> Events(std::initializer_list<std::string> events) {
    return events;
}

// Fails for any entry directly in the library folder that is named as the installer's backup
// folder or that starts with its staging prefix, so a finished install must have removed both.
void ExpectNoLeftovers(const fs::path& sod) {
    for (const auto& entry : fs::directory_iterator(sod)) {
        const std::string name = entry.path().filename().string();
        EXPECT_NE(name, kBackupFolderName);
        // rfind with start position 0 can only match at the front, so a result of 0 means the name
        // begins with the staging prefix; the name is streamed to show which entry failed.
        EXPECT_NE(name.rfind(kStagingFolderPrefix, 0), 0u) << name;
    }
}

// Installed library is 203; only the two well-named .libupg.zip files, 205 and 207, count, and of
// these only 207, the highest, is offered.
TEST(LibraryUpgrader, SharedFolderOffersOnlyTheHighestNewerPackage) {
    CInstallation installation(203);
    WritePackage(installation.Shared() / "Zph32.205.libupg.zip", PackageEntries(205));
    WritePackage(installation.Shared() / "Zph32.207.libupg.zip", PackageEntries(207));
    WritePackage(installation.Shared() / "Zph32.209.other.zip", PackageEntries(209));  // not a package name
    fs::create_directories(installation.Shared() / "Zph32.300.libupg.zip");            // a folder
    CScriptedUpgrader& upgrader = installation.Upgrader();
    // The folder is given with a trailing slash here and without one in later tests, so both
    // spellings must be accepted.
    upgrader.CheckSharedFolder(installation.Shared().string() + "/", kProgram32);
    EXPECT_EQ(upgrader.events,
              Events({"ask: Library version 3.207 was found on the shared network folder [2 buttons]"}));
    // With no scripted answers the question gets the script's default, and the library folder must
    // match its state when the installation was made.
    installation.ExpectUnchanged();  // "Install later" (the script's default) changes nothing

    // Not newer than the installed library, or no shared folder: nothing is shown.
    CScriptedUpgrader& again = installation.Upgrader();
    fs::remove(installation.Shared() / "Zph32.207.libupg.zip");
    fs::remove(installation.Shared() / "Zph32.205.libupg.zip");
    // Version 203 equals the installed library, so it is not newer and raises no question.
    WritePackage(installation.Shared() / "Zph32.203.libupg.zip", PackageEntries(203));
    again.CheckSharedFolder(installation.Shared().string() + "/", kProgram32);
    // An empty shared folder path means there is no shared folder, and this must also stay silent.
    again.CheckSharedFolder("", kProgram32);
    EXPECT_TRUE(again.events.empty());
}

// Both names carry 207; "a" sorts before "b" by byte, and the "b" file is no archive, so a stored
// version of 207 proves the "a" package was the one taken.
TEST(LibraryUpgrader, AmongEqualVersionsTheFirstNameInByteOrderWins) {
    CInstallation installation(203);
    WritePackage(installation.Shared() / "Zph32.207.a.libupg.zip", PackageEntries(207));
    WriteFile(installation.Shared() / "Zph32.207.b.libupg.zip", "no archive at all");
    CScriptedUpgrader& upgrader = installation.Upgrader();
    // Answers are button indices used in order; in these tests 0 is the install choice.
    upgrader.answers = {0};
    upgrader.CheckSharedFolder(installation.Shared().string(), kProgram32);
    EXPECT_EQ(installation.library.GetStoredLibraryVersion(), 207);
}

TEST(LibraryUpgrader, InstallNowLeavesTheNewLibraryOpen) {
    CInstallation installation(203);
    // The second argument adds release notes; with notes the question shows 3 buttons instead of
    // 2.
    WritePackage(installation.Shared() / "Zph32.207.libupg.zip", PackageEntries(207, true));
    CScriptedUpgrader& upgrader = installation.Upgrader();
    upgrader.answers = {0};
    upgrader.CheckSharedFolder(installation.Shared().string(), kProgram32);

    EXPECT_EQ(upgrader.events,
              Events({"ask: Library version 3.207 was found on the shared network folder [3 buttons]"}));
    EXPECT_TRUE(installation.library.IsOpen());
    EXPECT_EQ(installation.library.GetStoredLibraryVersion(), 207);
    // After the install the shared library source must point at this installation's library
    // object, not at some other copy.
    EXPECT_EQ(GetLibrarySource(), &installation.library);
    // Progress must have reached 100 percent by the end of the install.
    EXPECT_EQ(upgrader.lastProgress, 100);
    EXPECT_SAME_BYTES(ReadFile(installation.Sod() / kLibraryName), LibraryBytes(207));
    EXPECT_EQ(ReadFile(installation.Sod() / kNotesName), "<html>notes of 207</html>");
    // The ini left in the library folder is the one from the package, with no program version
    // required.
    EXPECT_EQ(ReadFile(installation.Sod() / kIniName), RequiredVersionIni(0, 0));
    ExpectNoLeftovers(installation.Sod());
}

TEST(LibraryUpgrader, ReleaseNotesAreShownAndTheQuestionAskedAgain) {
    CInstallation installation(203);
    WritePackage(installation.Shared() / "Zph32.207.libupg.zip", PackageEntries(207, true));
    CScriptedUpgrader& upgrader = installation.Upgrader();
    // Answer 2 shows the release notes and asks again. The script answers 2 twice, so the same
    // question appears three times, and then answers 1, which leaves the library as it was.
    upgrader.answers = {2, 2, 1};
    upgrader.CheckSharedFolder(installation.Shared().string(), kProgram32);
    const std::string ask = "ask: Library version 3.207 was found on the shared network folder [3 buttons]";
    EXPECT_EQ(upgrader.events, Events({ask, ask, ask}));
    ASSERT_EQ(installation.shell.opened.size(), 2u);
    const fs::path notes = installation.shell.opened[0];
    EXPECT_EQ(notes.filename(), kNotesName);
    // The notes are opened from a copy outside the library folder, so showing them writes nothing
    // there.
    EXPECT_NE(notes.parent_path(), installation.Sod());
    EXPECT_EQ(ReadFile(notes), "<html>notes of 207</html>");
    // Of all permission bits, the folder holding the notes copy may keep only the owner's, which
    // is mode 0700.
    EXPECT_EQ(fs::status(notes.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    installation.ExpectUnchanged();
}

// Release notes the desktop cannot open are told with the desktop's reason, and the question comes
// again with its choices unchanged.
TEST(LibraryUpgrader, ReleaseNotesTheDesktopCannotOpenAreTold) {
    CInstallation installation(203);
    WritePackage(installation.Shared() / "Zph32.207.libupg.zip", PackageEntries(207, true));
    // The fake desktop shell fails every open with this reason; the installer must pass that text
    // on unchanged.
    installation.shell.failure = "xdg-open has no method available to open it (exit status 3).";
    CScriptedUpgrader& upgrader = installation.Upgrader();
    // One request for the notes, which fails, then answer 1; only one open is attempted.
    upgrader.answers = {2, 1};
    upgrader.CheckSharedFolder(installation.Shared().string(), kProgram32);
    ASSERT_EQ(installation.shell.opened.size(), 1u);
    const std::string ask = "ask: Library version 3.207 was found on the shared network folder [3 buttons]";
    EXPECT_EQ(upgrader.events,
              Events({ask,
                      "message: Can not open the release notes:\n" + installation.shell.opened[0] +
                          "\n\nxdg-open has no method available to open it (exit status 3).",
                      ask}));
    installation.ExpectUnchanged();
    // The test removes the folder that held the notes copy itself, since that folder lies outside
    // the library folder.
    fs::remove_all(fs::path(installation.shell.opened[0]).parent_path());
}

TEST(LibraryUpgrader, AQuitWhileTheQuestionShowsCountsAsInstallLaterAndAsksNothingMore) {
    CInstallation installation(203);
    WritePackage(installation.Shared() / "Zph32.207.libupg.zip", PackageEntries(207, true));
    // A second, newer package (209) is put outside the shared folder and named on the clipboard,
    // so the same start can also check the clipboard.
    const fs::path copied = installation.Root() / "copied" / "Zph32.209.libupg.zip";
    fs::create_directories(copied.parent_path());
    WritePackage(copied, PackageEntries(209, true));
    installation.clipboard.uriList = "file://" + copied.string() + "\r\n";

    // The box the quit closes answers as its close box does: "Show release notes".
    CScriptedUpgrader& upgrader = installation.Upgrader();
    upgrader.answers = {2};
    // Quits while the first question shows. The scripted answer 2 is what the closed box returns,
    // but no notes may be opened after a quit.
    upgrader.quitAtQuestion = 1;
    upgrader.CheckSharedFolder(installation.Shared().string(), kProgram32);
    // Once the quit is seen, the clipboard check that follows must ask nothing, so the event list
    // holds only the first question.
    upgrader.CheckClipboard(kProgram32);
    EXPECT_EQ(upgrader.events,
              Events({"ask: Library version 3.207 was found on the shared network folder [3 buttons]"}));
    EXPECT_TRUE(installation.shell.opened.empty()) << "no release notes";
    // No temporary notes folder was made either.
    EXPECT_TRUE(upgrader.NotesFolder().empty());
    installation.ExpectUnchanged();

    // A clipboard package stays unhandled, whatever the closed box answered: the next start offers it
    // again.
    CScriptedUpgrader& clipboard = installation.Upgrader();
    clipboard.answers = {0};
    // Even with the install answer 0 scripted, quitting at the question must not install and must
    // not take the clipboard copy.
    clipboard.quitAtQuestion = 1;
    clipboard.CheckClipboard(kProgram32);
    EXPECT_EQ(clipboard.events,
              Events({"ask: Library version 3.209 was found in the clip board [3 buttons]"}));
    // The URI list is exactly as it was, so the next start finds the same package.
    EXPECT_EQ(installation.clipboard.uriList, "file://" + copied.string() + "\r\n");  // the copy stays
    installation.ExpectUnchanged();
}

TEST(LibraryUpgrader, ClipboardPackageNotNewerIsReportedAndWithCtrlOffered) {
    // Installed library 205 and a clipboard package of 205: same version, so it is not newer.
    CInstallation installation(205);
    const fs::path package = installation.Root() / "copied" / "Zph32.205.libupg.zip";
    fs::create_directories(package.parent_path());
    WritePackage(package, PackageEntries(205));
    installation.clipboard.uriList = "file://" + package.string() + "\r\n";

    // Both versions show as 3.<library version>, here 3.205 on both sides.
    const std::vector<std::string> notNewer = Events(
        {"message: The library upgrade version (3.205) is the same or older as the currently installed "
         "(3.205)\nIt will not be installed."});
    CScriptedUpgrader& first = installation.Upgrader();
    first.CheckClipboard(kProgram32);
    EXPECT_EQ(first.events, notNewer);
    // The copy is taken: the clipboard is empty, and the next start finds nothing there.
    EXPECT_EQ(installation.clipboard.uriList, "");
    CScriptedUpgrader& nothing = installation.Upgrader();
    nothing.CheckClipboard(kProgram32);
    EXPECT_TRUE(nothing.events.empty());

    // The same file copied again (same path, size and time): a new copy is a new offer.
    installation.clipboard.uriList = "file://" + package.string() + "\r\n";
    CScriptedUpgrader& again = installation.Upgrader();
    again.CheckClipboard(kProgram32);
    EXPECT_EQ(again.events, notNewer);

    // Ctrl held: offered for re-installation.
    installation.clipboard.uriList = "file://" + package.string() + "\r\n";
    // With Ctrl held, a package that is not newer is asked about instead of refused, with 2
    // buttons since it has no release notes.
    installation.keys.ctrl = true;
    CScriptedUpgrader& withCtrl = installation.Upgrader();
    withCtrl.CheckClipboard(kProgram32);
    EXPECT_EQ(withCtrl.events,
              Events({"ask: Library version 3.205 was found in the clip board [2 buttons]"}));
    // The clipboard is emptied in the Ctrl case as well; no answer is scripted, so the default
    // leaves the library unchanged.
    EXPECT_EQ(installation.clipboard.uriList, "");
    installation.ExpectUnchanged();
}

TEST(LibraryUpgrader, ClipboardWithoutAPackageShowsNothing) {
    CInstallation installation(203);
    // Four lists: an empty one, a web URL that is not a file, a file that is no package, and a
    // package name whose file was never written.
    for (const std::string& list : {std::string(), std::string("https://example.org/Zph32.207.libupg.zip"),
                                    "file://" + (installation.Root() / "notes.txt").string(),
                                    "file://" + (installation.Root() / "Zph32.207.libupg.zip").string()}) {
        installation.clipboard.uriList = list;
        CScriptedUpgrader& upgrader = installation.Upgrader();
        upgrader.CheckClipboard(kProgram32);
        EXPECT_TRUE(upgrader.events.empty()) << list;
        // What the user copied stays on the clipboard: it names no package file.
        EXPECT_EQ(installation.clipboard.text, "the user's copied text") << list;
        EXPECT_EQ(installation.clipboard.uriList, list) << list;
    }
    installation.ExpectUnchanged();
}

TEST(LibraryUpgrader, PackagesTheProgramCannotUseAreReported) {
    // Each case sets the package's library version, its ini requirement, the running program
    // version and the one event expected.
    const struct {
        const char* name;
        int version;
        std::string ini;
        CModuleVersion program;
        std::string event;
    } cases[] = {
        {"library too old", 150, RequiredVersionIni(0, 0), kProgram32,
         "message: The library found on the shared network folder is not compatible with this Zephra "
         "version.\n"
         "This program requires Library version 3.201 or later."},
        {"program too old", 207, RequiredVersionIni(3u << 16 | 2u, 0), ProgramVersion(3, 1),
         "message: The library found on the shared network folder is not compatible with this Zephra "
         "version.\n"
         "It requires Zephra version 3.2.0.0 or later."},
        {"program new enough", 207, RequiredVersionIni(3u << 16 | 2u, 0), kProgram32,
         "ask: Library version 3.207 was found on the shared network folder [2 buttons]"},
        {"requirement by build", 207, RequiredVersionIni(3u << 16 | 2u, 9u << 16), kProgram32,
         "message: The library found on the shared network folder is not compatible with this Zephra "
         "version.\n"
         "It requires Zephra version 3.2.9.0 or later."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Version 150 needs an older installed library (140) so that it counts as newer and gets
        // past the version check to the compatibility check.
        CInstallation installation(c.version == 150 ? 140 : 203);
        Entries entries = PackageEntries(c.version);
        // Entry 0 of PackageEntries is the ini, which is replaced by the case's requirement.
        entries[0].second = c.ini;
        WritePackage(installation.Shared() / ("Zph32." + std::to_string(c.version) + ".libupg.zip"), entries);
        CScriptedUpgrader& upgrader = installation.Upgrader();
        upgrader.CheckSharedFolder(installation.Shared().string(), c.program);
        EXPECT_EQ(upgrader.events, Events({c.event}));
        installation.ExpectUnchanged();
    }
}

// Entries named as the installer's own folders are refused before anything is written, in any letter
// case, and the refusal leaves nothing behind: a valid package installs next.
TEST(LibraryUpgrader, APackageUsingTheInstallersNamesIsRefusedAndTheNextOneInstalls) {
    // The names differ only in letter case, so the check against the installer's own names must
    // ignore case, both for the fixed name and for the prefix.
    for (const char* name : {"Saved", "saved", "SAVED", ".upgrade-Ab12Cd", ".UPGRADE-x"}) {
        SCOPED_TRACE(name);
        CInstallation installation(203);
        const fs::path refused = installation.Shared() / "Zph32.207.libupg.zip";
        Entries entries = PackageEntries(207);
        // The reserved name is added as an extra file entry next to an otherwise valid 207
        // package.
        entries.emplace_back(name, "not a folder");
        WritePackage(refused, entries);
        CScriptedUpgrader& upgrader = installation.Upgrader();
        upgrader.answers = {0};
        upgrader.CheckSharedFolder(installation.Shared().string(), kProgram32);
        // The refusal is a message only: no question comes, even though the install answer 0 was
        // scripted.
        EXPECT_EQ(upgrader.events, Events({"message: Library package refused\nThe package " +
                                           refused.string() + " is refused: entry \"" + name +
                                           "\" uses a name the library installer keeps for itself."}));
        installation.ExpectUnchanged();

        // Removing the refused package and offering 208 shows the refusal left nothing that would
        // stop the next install.
        fs::remove(refused);
        WritePackage(installation.Shared() / "Zph32.208.libupg.zip", PackageEntries(208));
        CScriptedUpgrader& next = installation.Upgrader();
        next.answers = {0};
        next.CheckSharedFolder(installation.Shared().string(), kProgram32);
        EXPECT_EQ(next.events,
                  Events({"ask: Library version 3.208 was found on the shared network folder [2 buttons]"}));
        EXPECT_EQ(installation.library.GetStoredLibraryVersion(), 208);
        // The reserved entry must not have been written into the library folder at any point.
        EXPECT_FALSE(fs::exists(installation.Sod() / "Saved"));
    }
}

// A package file may replace a file of the library folder, never a folder there.
TEST(LibraryUpgrader, APackageThatWouldReplaceAFolderIsRefused) {
    CInstallation installation(203);
    fs::create_directories(installation.Sod() / "Manuals");
    WriteFile(installation.Sod() / "Manuals" / "kept.pdf", "the user's manual");
    // The snapshot is taken again so that the user's Manuals folder and its file are part of the
    // state that must survive.
    installation.before = Snapshot(installation.Sod());
    const fs::path package = installation.Shared() / "Zph32.207.libupg.zip";
    Entries entries = PackageEntries(207);
    // A file entry named Manuals would overwrite the existing folder of that name, so the whole
    // package is refused.
    entries.emplace_back("Manuals", "a file");
    WritePackage(package, entries);
    CScriptedUpgrader& upgrader = installation.Upgrader();
    upgrader.answers = {0};
    upgrader.CheckSharedFolder(installation.Shared().string(), kProgram32);
    EXPECT_EQ(upgrader.events, Events({"message: Library package refused\nThe package " + package.string() +
                                       " is refused: entry \"Manuals\" would take the place of the folder " +
                                       (installation.Sod() / "Manuals").string() + "."}));
    installation.ExpectUnchanged();
}

TEST(LibraryUpgrader, HostilePackagesChangeNothing) {
    // The test replaces <PKG> with the package path and every <SOD> with the library folder's
    // text.
    const std::string sodPlaceholder = "<SOD>";
    const struct {
        const char* name;
        // Each case makes its entries through a function, and make, when not null, writes the
        // archive itself or alters its bytes.
        Entries (*entries)();
        void (*make)(const fs::path& package, const Entries& entries);
        const char* event;  // "" for silence; "<SOD>" stands for the library folder
    } cases[] = {
        {"parent path",
         [] {
             return Entries{{kIniName, RequiredVersionIni(0, 0)}, {"../x", "x"}};
         },
         nullptr,
         "message: Library package refused\nThe package <PKG> is refused: entry \"../x\" is not a plain "
         "file name."},
        {"absolute path",
         [] {
             return Entries{{kIniName, RequiredVersionIni(0, 0)}, {"/abs", "x"}};
         },
         nullptr,
         "message: Library package refused\nThe package <PKG> is refused: entry \"/abs\" is not a plain "
         "file name."},
        {"backslash path",
         [] {
             return Entries{{kIniName, RequiredVersionIni(0, 0)}, {"a\\..\\b", "x"}};
         },
         nullptr,
         "message: Library package refused\nThe package <PKG> is refused: entry \"a\\..\\b\" is not a "
         "plain file "
         "name."},
        {"symlink", [] { return PackageEntries(207); },
         [](const fs::path& package, const Entries& entries) {
             ziparchive::ZipWriter writer;
             ASSERT_TRUE(writer.Create(package.string()));
             for (const auto& [name, bytes] : entries) {
                 ASSERT_TRUE(writer.AddFile(name, bytes));
             }
             // A symbolic link entry aimed outside the library folder; the refusal names the link
             // and does not follow it.
             ASSERT_TRUE(writer.AddSymlink("ZephraLibraryReleaseNotes.html", "/etc/passwd"));
             ASSERT_TRUE(writer.Close());
         },
         "message: Library package refused\nThe package <PKG> is refused: entry "
         "\"ZephraLibraryReleaseNotes.html\" "
         "is a symbolic link."},
        {"directory", [] { return PackageEntries(207); },
         [](const fs::path& package, const Entries& entries) {
             ziparchive::ZipWriter writer;
             ASSERT_TRUE(writer.Create(package.string()));
             for (const auto& [name, bytes] : entries) {
                 ASSERT_TRUE(writer.AddFile(name, bytes));
             }
             // A folder entry appears in the archive as "sub/", with the trailing slash, and the
             // refusal quotes that name.
             ASSERT_TRUE(writer.AddDirectory("sub"));
             ASSERT_TRUE(writer.Close());
         },
         "message: Library package refused\nThe package <PKG> is refused: entry \"sub/\" is a folder."},
        {"duplicate",
         [] {
             return Entries{{kIniName, RequiredVersionIni(0, 0)}, {"dupA", "1"}, {"dupB", "2"}};
         },
         [](const fs::path& package, const Entries& entries) {
             WritePackage(package, entries);
             std::string bytes = zip_testing::ReadBytes(package.string());
             // The rename keeps the length so that all offsets in the archive stay valid; the
             // count of 2 is the local header and the central directory record, which leaves two
             // entries named "dupA".
             ASSERT_EQ(zip_testing::RenameSameLength(bytes, "dupB", "dupA"), 2);
             zip_testing::WriteBytes(package.string(), bytes);
         },
         "message: Library package refused\nThe package <PKG> is refused: entry \"dupA\" occurs twice."},
        {"10 GB declared",
         [] {
             return Entries{{kIniName, RequiredVersionIni(0, 0)}, {"a", "1"}, {"b", "2"}, {"c", "3"}};
         },
         [](const fs::path& package, const Entries& entries) {
             WritePackage(package, entries);
             std::string bytes = zip_testing::ReadBytes(package.string());
             for (const char* name : {"a", "b", "c"}) {
                 // Each of the three entries declares 0xD0000000 bytes, about 3.49 GB, so together
                 // they are about 10.4 GB; each alone is over the 1024 MiB limit, so the first one
                 // checked, "a", is refused.
                 zip_testing::SetDeclaredSize(bytes, name, 0xD0000000u);
             }
             zip_testing::WriteBytes(package.string(), bytes);
         },
         "message: Library package refused\nThe package <PKG> is refused: entry \"a\" is larger than 1024 "
         "MiB."},
        {"release notes of 8 MiB",
         [] {
             Entries entries = PackageEntries(207);
             // 8u << 20 is 8 MiB of spaces, twice the 4 MiB limit for release notes, so the notes
             // are refused by their real size.
             entries.emplace_back(kNotesName, std::string(8u << 20, ' '));
             return entries;
         },
         nullptr,
         "message: Library package refused\nThe package <PKG> is refused: entry "
         "\"ZephraLibraryReleaseNotes.html\" is larger than 4 MiB."},
        {"release notes that expand to 1.5 GB", [] { return PackageEntries(207, true); },
         [](const fs::path& package, const Entries& entries) {
             WritePackage(package, entries);
             std::string bytes = zip_testing::ReadBytes(package.string());
             // Only the declared size is changed to 1.5 GB, in both headers; the limit must be
             // checked against the declared size before anything is expanded.
             ASSERT_EQ(zip_testing::SetDeclaredSize(bytes, kNotesName, 1500000000u), 2);
             zip_testing::WriteBytes(package.string(), bytes);
         },
         "message: Library package refused\nThe package <PKG> is refused: entry "
         "\"ZephraLibraryReleaseNotes.html\" is larger than 4 MiB."},
        {"truncated", [] { return PackageEntries(207); },
         [](const fs::path& package, const Entries& entries) {
             WritePackage(package, entries);
             const std::string bytes = zip_testing::ReadBytes(package.string());
             // Keeping two thirds of the bytes drops the archive's end, where the central
             // directory lies, so the file is not read as a package and nothing is shown.
             zip_testing::WriteBytes(package.string(), bytes.substr(0, bytes.size() * 2 / 3));
         },
         ""},
        {"not a zip", [] { return Entries{}; },
         [](const fs::path& package, const Entries&) { WriteFile(package, "plain text, no archive"); }, ""},
        {"crc mismatch", [] { return PackageEntries(207); },
         [](const fs::path& package, const Entries& entries) {
             WritePackage(package, entries);
             std::string bytes = zip_testing::ReadBytes(package.string());
             // A wrong CRC in both headers is only found while extracting; the message names the
             // library folder twice, once as the extract target and once in the path of the
             // library kept in use.
             ASSERT_EQ(zip_testing::SetCrc(bytes, kLibraryName, 0x01020304u), 2);
             zip_testing::WriteBytes(package.string(), bytes);
         },
         "message: An error occurred when extracting the library package to '<SOD>'\n"
         "ObjectLibrary.zph3obj: CRC error. The library in use, <SOD>ObjectLibrary.zph3obj, is unchanged."},
        {"staged library garbage",
         [] {
             // 8192 bytes of 'g' fill the library entry, which cannot be read as a library with
             // the configured key.
             return Entries{{kIniName, RequiredVersionIni(0, 0)}, {kLibraryName, std::string(8192, 'g')}};
         },
         nullptr,
         "message: An error occurred when loading the new library files\nThe library ObjectLibrary.zph3obj "
         "in the "
         "package <PKG> could not be decrypted with the configured key (or it is not a library file)."},
        {"staged library with a view in place of tTexts",
         [] {
             return Entries{{kIniName, RequiredVersionIni(0, 0)},
                            {kLibraryName, ChangedLibraryBytes(207,
                                                               "DROP TABLE tTexts; CREATE VIEW tTexts AS "
                                                               "SELECT 1 AS fTextId, 'x' AS fText_en")}};
         },
         nullptr,
         "message: An error occurred when loading the new library files\nThe library ObjectLibrary.zph3obj "
         "in the "
         "package <PKG> is refused: tTexts is a view, not a table."},
        {"staged library of another version",
         [] {
             // A valid library of 205 inside a package named 207: the version inside must match
             // the version in the file name.
             return Entries{{kIniName, RequiredVersionIni(0, 0)}, {kLibraryName, LibraryBytes(205)}};
         },
         nullptr,
         "message: An error occurred when loading the new library files\nThe library in the package has "
         "version 3.205, while the package's name says 3.207."},
        {"no library in the package",
         [] {
             return Entries{{kIniName, RequiredVersionIni(0, 0)}};
         },
         nullptr,
         "message: An error occurred when loading the new library files\nThe package holds no library file "
         "ObjectLibrary.zph3obj."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CInstallation installation(203);
        const fs::path package = installation.Shared() / "Zph32.207.libupg.zip";
        if (c.make != nullptr) {
            // c.entries() is called for both paths, so cases with a make function still get their
            // entries from the same source.
            c.make(package, c.entries());
        } else {
            WritePackage(package, c.entries());
        }
        // Taken after the package is written, so any later change, including removal of the
        // package, shows up as a difference.
        const auto sharedBefore = Snapshot(installation.Shared());
        CScriptedUpgrader& upgrader = installation.Upgrader();
        upgrader.answers = {0};
        upgrader.CheckSharedFolder(installation.Shared().string(), kProgram32);

        std::vector<std::string> expected;
        // An empty event string means the case expects no event at all.
        if (c.event[0] != '\0') {
            std::string event = c.event;
            // Each message holds at most one <PKG>, so only its first occurrence is replaced,
            // while <SOD> may occur twice and is replaced in a loop.
            if (const auto at = event.find("<PKG>"); at != std::string::npos) {
                event.replace(at, 5, package.string());
            }
            for (auto at = event.find("<SOD>"); at != std::string::npos; at = event.find("<SOD>")) {
                event.replace(at, 5, installation.SodText());
            }
            // Whatever a package breaks is told before the question, which is not asked then.
            expected.push_back(event);
        }
        EXPECT_EQ(upgrader.events, expected);
        installation.ExpectUnchanged();
        // A refused package file must stay in the shared folder byte for byte.
        EXPECT_TRUE(Snapshot(installation.Shared()) == sharedBefore);
        // The library in use stays at 203 in every case.
        EXPECT_EQ(installation.library.GetStoredLibraryVersion(), 203);
    }
}

}  // namespace

namespace {

using namespace upgrade_test;

// A library folder the user may not write in: the user is not asked to install what they cannot,
// but told that an administrator must install it, once for a package of the shared folder (the
// answer is remembered in the user settings) and for each copy on the clipboard. Nothing changes. As
// root, whom no folder stops, the installer runs as another user.
TEST(LibraryUpgraderFolder, AUserWhoCannotWriteTheLibraryFolderIsToldNotAsked) {
    // As root the installer runs as another user, who must reach the installation.
    const test_users::CReachableTempFolder reachable;
    // An empty error means the temporary folder can be reached by another user; without that, the
    // run as another user below could not reach the installation.
    ASSERT_EQ(reachable.Error(), "");
    CInstallation installation(203);
    WritePackage(installation.Shared() / "Zph32.207.libupg.zip", PackageEntries(207));
    const fs::path copied = installation.Root() / "copied" / "Zph32.209.libupg.zip";
    fs::create_directories(copied.parent_path());
    WritePackage(copied, PackageEntries(209));
    // The clipboard package and its folder are made readable for others, so that the unprivileged
    // user can read it when the test runs as root.
    fs::permissions(copied, fs::perms::others_read, fs::perm_options::add);
    fs::permissions(copied.parent_path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    // Two starts share one in-memory user settings hive. What the first start records there is
    // seen by the second, while the clipboard is filled again before each start.
    const auto starts = [&installation, &copied] {
        const auto user = settings::CreateInMemoryHive();
        std::string told;
        for (int start = 1; start <= 2; ++start) {
            // Each start gets a fresh upgrader that uses the system's file operations and this
            // user hive.
            CScriptedUpgrader& upgrader = installation.Upgrader(SystemUpgradeFileOps(), user.get());
            upgrader.answers = {0};
            installation.clipboard.uriList = "file://" + copied.string() + "\r\n";
            upgrader.CheckSharedFolder(installation.Shared().string(), ProgramVersion(3, 2));
            upgrader.CheckClipboard(ProgramVersion(3, 2));
            // Each start's events are joined into one text with a header, so both starts compare
            // in a single expectation.
            told += "start " + std::to_string(start) + ":";
            for (const std::string& event : upgrader.events) {
                told += "\n" + event;
            }
            told += "\n";
        }
        return told;
    };
    std::string told;
    // Root may write in any folder, so permissions alone cannot stop it. Others get read and enter
    // rights on the installation, and the checks run as an unprivileged user for whom the library
    // folder is read-only.
    if (::geteuid() == 0) {
        fs::permissions(installation.Root(), fs::perms::owner_all | fs::perms::others_exec);
        fs::permissions(installation.Sod(),
                        fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
        fs::permissions(installation.Shared(),
                        fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
        for (const auto& entry : fs::directory_iterator(installation.Shared())) {
            fs::permissions(entry.path(), fs::perms::others_read, fs::perm_options::add);
        }
        told = test_users::RunAs(test_users::Unprivileged(), starts);
    } else {
        // Without root, removing the owner's write right is enough to make the library folder
        // read-only.
        fs::permissions(installation.Sod(), fs::perms::owner_read | fs::perms::owner_exec);
        told = starts();
        // The write right is given back so that the folder can be cleaned up and compared.
        fs::permissions(installation.Sod(), fs::perms::owner_all);
    }
    // The message quotes where the package was found, its version and the system's reason, and it
    // ends with a newline added by the joining in starts.
    const auto message = [&installation](const std::string& found, int version) {
        return "message: Library version 3." + std::to_string(version) + " was found " + found +
               ", but it cannot be installed with your rights.\n\nThis user may not write in the library "
               "folder " +
               installation.SodText() + " (Permission denied).\n\nAn administrator must install it.\n";
    };
    // The shared folder package is told only at start 1, since the answer was remembered in the
    // hive. The clipboard package is told at both starts, since each start finds a new copy.
    EXPECT_EQ(told, "start 1:\n" + message("on the shared network folder", 207) +
                        message("in the clip board", 209) + "start 2:\n" + message("in the clip board", 209));
    installation.ExpectUnchanged();
}

}  // namespace
