// Real zephra processes (the state driver) on libraries whose reading must stay bounded in time: a
// crafted library of keyless tables and many rows to drop opens within seconds as the installed
// library and installs within seconds as a package, one of a large shared header and of blocks that
// claim gigabytes opens within seconds and quits at once, one whose definitions expand to just under
// what the program reads in all opens and quits at once while its tree fills, and a quit signal ends
// an install while the staged library opens, leaving the old library as it was; one whose texts are
// 50 MB each opens and ends on SIGTERM as it opens, and one whose attribute rows hold long values
// reads each of them once at most. A package larger than the free space of the
// library folder is refused before anybody is asked to install it.
#include <unistd.h>

#include "app/tests/startup/library_process_support.h"
#include "app/upgrade/swap_journal.h"
#include "testing/test_waits.h"

namespace startup_test {
namespace {

namespace fs = std::filesystem;
using library_process::CDriver;
using library_process::CSharedInstallation;
using library_process::ReadFile;
using library_process::Snapshot;

class LibraryBoundsProcessTest : public widget_test::WidgetTest {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(CInstallation::Shared(error)) << error;
    }
    CUserFolders m_user;
};

// Seconds where every row is read once; many minutes where each dropped row costs a walk of the copy.
constexpr const char* kWithinSeconds = "shown Zephra";
// How long a test waits for a crafted library to open or install: seconds on a quiet machine, over a
// minute on a busy one (an install copies, stages, checks and opens the library twice), many minutes
// when a row's work grows with the rows.
constexpr int kCraftedLibraryWaitMs = 5 * 60 * 1000;

TEST_F(LibraryBoundsProcessTest, ACraftedLibraryOpensWithinSeconds) {
    CSharedInstallation installation(library_process::RejectedRowsChange());
    CDriver driver(m_user, installation.Machine(), std::nullopt);
    ASSERT_TRUE(driver.WaitFor(kWithinSeconds, 1, kCraftedLibraryWaitMs)) << driver.Said();
    EXPECT_EQ(driver.Quit(), 0) << driver.Said();
    EXPECT_EQ(driver.Said().find("Could not load library!"), std::string::npos) << driver.Said();
}

// A large header named by many rows is not read once per row, and a block's claimed size is refused
// before it is allocated: the library opens and the tree shows within seconds, and a quit signal while
// it opens ends the program normally.
TEST_F(LibraryBoundsProcessTest, SharedValuesAndClaimedSizesOpenWithinSecondsAndQuitAtOnce) {
    CSharedInstallation installation(library_process::SharedValuesAndClaimsChange());
    {
        CDriver driver(m_user, installation.Machine(), std::nullopt);
        ASSERT_TRUE(driver.WaitFor(kWithinSeconds, 1, kCraftedLibraryWaitMs)) << driver.Said();
        EXPECT_EQ(driver.Quit(), 0) << driver.Said();
        EXPECT_EQ(driver.Said().find("Could not load library!"), std::string::npos) << driver.Said();
    }
    CDriver driver(m_user, installation.Machine(), std::nullopt);
    ASSERT_TRUE(driver.WaitFor("stage splash")) << driver.Said();
    const qint64 pid = driver.Process().processId();
    ASSERT_GT(pid, 0) << driver.Said();
    EXPECT_EQ(driver.Signal(SIGTERM), 0) << "no normal end after SIGTERM; the driver said:\n"
                                         << driver.Said();
}

TEST_F(LibraryBoundsProcessTest, ACraftedLibraryInstallsWithinSecondsAsAPackage) {
    CSharedInstallation installation;
    const std::string package = installation.AddPackage(205, library_process::RejectedRowsChange());
    CDriver driver(m_user, installation.Machine(), std::nullopt);
    ASSERT_TRUE(driver.WaitFor(kWithinSeconds, 1, kCraftedLibraryWaitMs)) << driver.Said();
    EXPECT_EQ(driver.Quit(), 0) << driver.Said();
    EXPECT_EQ(driver.Said().find("An error occurred"), std::string::npos) << driver.Said();
    EXPECT_TRUE(ReadFile(installation.Sod() / CSODefDBReader::kLibraryFileName) == package)
        << "the package's library is not the one installed";
}

// A library whose definitions would expand to more than the program reads of definitions in all,
// each within its own bound: refused at once naming the cause, as the installed library and as a
// package, which is then not installed.
TEST_F(LibraryBoundsProcessTest, DefinitionsBeyondTheirBoundInAllAreRefusedAsLibraryAndAsPackage) {
    constexpr const char* kCause = "its definitions expand to more than 1024 MiB in all.";
    {
        CSharedInstallation installation(library_process::DefinitionsBeyondTheirBoundChange());
        CDriver driver(m_user, installation.Machine(), std::nullopt);
        ASSERT_TRUE(driver.WaitFor(std::string("message Could not load library!"))) << driver.Said();
        EXPECT_NE(driver.Said().find(kCause), std::string::npos) << driver.Said();
        // The driver answers the message OK: start-up ends there.
        ASSERT_TRUE(QTest::qWaitFor([&] { return driver.Process().state() == QProcess::NotRunning; },
                                    test_waits::kWaitMs));
        EXPECT_EQ(driver.Process().exitCode(), 1) << driver.Said();
    }
    CSharedInstallation installation;
    installation.AddPackage(205, library_process::DefinitionsBeyondTheirBoundChange());
    const auto before = Snapshot(installation.Sod());
    CDriver driver(m_user, installation.Machine(), std::nullopt);
    ASSERT_TRUE(driver.WaitFor("shown Zephra 3.2")) << driver.Said();
    EXPECT_EQ(driver.Count(std::string("message An error occurred when loading the new library files | The "
                                       "library ObjectLibrary.zph3obj in the package ") +
                           installation.Root().string()),
              1u)
        << driver.Said();
    EXPECT_EQ(driver.Count(kCause), 1u) << driver.Said();
    EXPECT_EQ(driver.Quit(), 0) << driver.Said();
    EXPECT_TRUE(Snapshot(installation.Sod()) == before) << "the library folder changed";
}

// A library whose definitions expand to just under what the program reads in all opens, and while
// its tree reads the labels of those definitions (the ranked folders, which fill after the top level),
// SIGTERM ends the program normally (how soon: quit_bench and startup_bench).
TEST_F(LibraryBoundsProcessTest, DefinitionsJustWithinTheirBoundOpenAndSigtermEndsTheTreeFillAtOnce) {
    CSharedInstallation installation(library_process::DefinitionsJustWithinTheirBoundChange());
    const QProcessEnvironment environment = m_user.ProcessEnvironment(installation.Machine());
    {
        CDriver driver(ZEPHRA_STATE_DRIVER, environment, "tree", std::nullopt);
        ASSERT_TRUE(driver.WaitFor("tree filled")) << driver.Said();
        EXPECT_EQ(driver.Said().find("Could not load library!"), std::string::npos) << driver.Said();
        EXPECT_EQ(driver.Quit(), 0) << driver.Said();
    }
    CDriver driver(ZEPHRA_STATE_DRIVER, environment, "tree", std::nullopt);
    ASSERT_TRUE(driver.WaitUntil([](const std::string& said) {
        const std::size_t filled = said.find("tree filled");
        return filled != std::string::npos && said.find("tree loading ", filled) != std::string::npos;
    })) << "the ranked level never began to fill:\n"
        << driver.Said();
    EXPECT_EQ(driver.Signal(SIGTERM), 0) << "no normal end after SIGTERM; the driver said:\n"
                                         << driver.Said();
}

// A library whose definitions expand to just under what the program reads in all and whose texts are
// 10 to 50 MB: the tree fills with every label read and every text shortened, the program's memory
// staying under 300 MB at its peak; and SIGTERM while the tree fills ends the program normally.
TEST_F(LibraryBoundsProcessTest, LargeDefinitionsAndTextsFillTheTreeInBoundedMemoryAndEndOnSigterm) {
    CSharedInstallation installation(library_process::DefinitionsJustWithinTheirBoundChange() + ";" +
                                     library_process::LargeTextsChange());
    const QProcessEnvironment environment = m_user.ProcessEnvironment(installation.Machine());
    {
        CDriver driver(ZEPHRA_STATE_DRIVER, environment, "tree", std::nullopt);
        ASSERT_TRUE(driver.WaitFor("tree filled")) << driver.Said();
        const long peakKb = library_process::PeakMemoryKb(driver.Process().processId());
        EXPECT_GT(peakKb, 0);
        EXPECT_LT(peakKb, 300 * 1024) << "peak memory " << peakKb << " kB";
        EXPECT_EQ(driver.Said().find("Could not load library!"), std::string::npos) << driver.Said();
        EXPECT_EQ(driver.Quit(), 0) << driver.Said();
    }
    CDriver driver(ZEPHRA_STATE_DRIVER, environment, "tree", std::nullopt);
    ASSERT_TRUE(driver.WaitFor("tree loading ")) << driver.Said();
    EXPECT_EQ(driver.Signal(SIGTERM), 0) << "no normal end after SIGTERM; the driver said:\n"
                                         << driver.Said();
}

// A package larger than the free space of the library folder (a file system of its own, holding the
// library and 1 MiB more) is refused as the other bounds are, naming the space it needs and the space
// there is, before the question: nothing is asked, nothing written, and the library stays as it was.
TEST_F(LibraryBoundsProcessTest, APackageLargerThanTheFreeSpaceIsRefusedBeforeTheQuestion) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a library folder on a small file system of its own needs root to be mounted; CI "
                        "runs the tests as root";
    }
    CSharedInstallation installation;
    // A library of 4 MB more, the installed one's size and 1 MiB free.
    const std::string package = installation.AddPackage(
        205, "INSERT INTO tTexts(fTextId, fText_en) VALUES(990002, hex(zeroblob(2000000)))");
    const fs::path library = installation.Sod() / CSODefDBReader::kLibraryFileName;
    const std::string kept = ReadFile(library);
    const fs::path copy = installation.Root() / "library.copy";
    fs::copy_file(library, copy);
    // The library folder becomes a file system of the program's own (a tmpfs in a mount namespace of
    // its own, gone with it) that holds a copy of the library and 1 MiB more.
    const std::uintmax_t size = (fs::file_size(library) / 4096 + 1) * 4096 + (1u << 20);
    CDriver driver("unshare", m_user.ProcessEnvironment(installation.Machine()), "", std::nullopt,
                   {"--mount", "--propagation", "private", "sh", "-c",
                    "mount -t tmpfs -o size=\"$3\",mode=0777 tmpfs \"$1\" && cp \"$2\" \"$1/" +
                        QString(CSODefDBReader::kLibraryFileName) + "\" && exec \"$4\" install",
                    "sh", QString::fromStdString(installation.Sod().string()),
                    QString::fromStdString(copy.string()), QString::number(size), ZEPHRA_STATE_DRIVER});
    const std::string refused =
        "message Library package refused | The package " +
        (installation.Root() / "shared/Library Upgrades/Zph32.205.libupg.zip").string() +
        " is refused: it needs ";
    ASSERT_TRUE(driver.WaitFor(refused)) << driver.Said();
    ASSERT_TRUE(driver.WaitFor("shown Zephra 3.2")) << driver.Said();
    const std::string said = driver.Said();
    const std::size_t at = said.find(refused);
    EXPECT_NE(said.find(" bytes free in " + installation.Sod().string() + "/ (its files' ", at),
              std::string::npos)
        << said;
    ASSERT_GT(package.size(), 4000000u);
    EXPECT_NE(said.find(" bytes and 16 MiB to spare), where ", at), std::string::npos) << said;
    EXPECT_EQ(driver.Count("shown New Object Library"), 0u) << "asked to install what cannot be installed\n"
                                                            << said;
    EXPECT_EQ(driver.Count("message "), 1u) << said;
    // The library folder as the program sees it: the library alone, as it was.
    const fs::path seen = fs::path("/proc") / std::to_string(driver.Process().processId()) / "root" /
                          installation.Sod().relative_path();
    const auto folder = Snapshot(seen);
    EXPECT_EQ(folder.size(), 1u);
    EXPECT_TRUE(folder.count(CSODefDBReader::kLibraryFileName) == 1 &&
                folder.at(CSODefDBReader::kLibraryFileName) == kept)
        << "the library folder changed";
    EXPECT_EQ(driver.Quit(), 0) << driver.Said();
}

// Writes that fail while a package is extracted (the process may write files of at most 1 MiB, as a
// disk that fills leaves it) are told before the question, naming the staged file that could not be
// written and that the library in use is unchanged; nothing is asked, and the library folder is as it
// was.
TEST_F(LibraryBoundsProcessTest, AWriteThatFailsWhileAPackageIsStagedIsToldNamingTheStagedFile) {
    CSharedInstallation installation;
    const std::string package = installation.AddPackage(
        205, "INSERT INTO tTexts(fTextId, fText_en) VALUES(990002, hex(randomblob(1500000)))");
    ASSERT_GT(package.size(), 2u << 20);
    const auto before = Snapshot(installation.Sod());
    CDriver driver("prlimit", m_user.ProcessEnvironment(installation.Machine()), "", std::nullopt,
                   {"--fsize=1048576", ZEPHRA_STATE_DRIVER, "install"});
    ASSERT_TRUE(driver.WaitFor("shown Zephra 3.2")) << driver.Said();
    const std::string sod = installation.Sod().string() + "/";
    const std::string told = "message An error occurred when extracting the library package to '" + sod +
                             "' | Cannot write " + sod + kStagingFolderPrefix;
    ASSERT_EQ(driver.Count(told), 1u) << driver.Said();
    const std::string said = driver.Said();
    EXPECT_NE(said.find("/" + std::string(CSODefDBReader::kLibraryFileName) +
                            ": File too large. The library in use, " + sod +
                            CSODefDBReader::kLibraryFileName + ", is unchanged.",
                        said.find(told)),
              std::string::npos)
        << said;
    EXPECT_EQ(driver.Count("shown New Object Library"), 0u) << said;
    EXPECT_EQ(driver.Quit(), 0) << driver.Said();
    EXPECT_TRUE(Snapshot(installation.Sod()) == before) << "the library folder changed";
}

// A package whose library holds a text larger than a value may be (64 MiB) is refused before the
// question, as every other bound of a package is, and the library folder is as it was.
TEST_F(LibraryBoundsProcessTest, APackageWithATextBeyondItsBoundIsRefusedBeforeTheQuestion) {
    CSharedInstallation installation;
    installation.AddPackage(
        205, "INSERT INTO tTexts(fTextId, fText_en) VALUES(990003, hex(randomblob(34000000)))");
    const auto before = Snapshot(installation.Sod());
    CDriver driver(m_user, installation.Machine(), std::nullopt);
    ASSERT_TRUE(driver.WaitFor("shown Zephra 3.2")) << driver.Said();
    EXPECT_EQ(driver.Count("message An error occurred when loading the new library files | The library "
                           "ObjectLibrary.zph3obj in the package " +
                           (installation.Root() / "shared/Library Upgrades/Zph32.205.libupg.zip").string() +
                           " is refused: a text or blob in it is larger than 64 MiB."),
              1u)
        << driver.Said();
    EXPECT_EQ(driver.Count("shown New Object Library"), 0u) << driver.Said();
    EXPECT_EQ(driver.Quit(), 0) << driver.Said();
    EXPECT_TRUE(Snapshot(installation.Sod()) == before) << "the library folder changed";
}

// A library whose texts are 50 MB each opens; SIGTERM taken as it begins to open stops the open, and
// the program ends normally without going on to the splash's wait (how soon: startup_bench).
TEST_F(LibraryBoundsProcessTest, LongTextsOpenAndSigtermWhileTheyOpenEndsTheProgram) {
    CSharedInstallation installation(library_process::LongLibraryTextsChange(4));
    {
        CDriver driver(m_user, installation.Machine(), std::nullopt);
        ASSERT_TRUE(driver.WaitFor(kWithinSeconds, 1, kCraftedLibraryWaitMs)) << driver.Said();
        EXPECT_EQ(driver.Said().find("Could not load library!"), std::string::npos) << driver.Said();
        EXPECT_EQ(driver.Quit(), 0) << driver.Said();
    }
    CDriver driver(ZEPHRA_STATE_DRIVER, m_user.ProcessEnvironment(installation.Machine()), "openquit",
                   std::nullopt);
    EXPECT_EQ(driver.Ended(), 0) << "no normal end after SIGTERM; the driver said:\n" << driver.Said();
    EXPECT_EQ(driver.Count("sigterm sent"), 1u) << driver.Said();
    EXPECT_EQ(driver.Count("stage splash wait"), 0u) << "the open went on after the quit:\n" << driver.Said();
    EXPECT_EQ(driver.Count("Could not load library!"), 0u) << driver.Said();
}

// A library whose attribute rows hold long values before, between and after short ones opens reading
// each value at most once: until its tree is in, the program reads no more than it does on the sample
// library in the same test, plus what the library file holds more, plus 8 MiB (where a blob handle per
// column walked the long values before it again, some six times the file); and SIGTERM taken as it
// begins to open stops the open and ends the program normally.
TEST_F(LibraryBoundsProcessTest, LongAttributeValuesAreReadOnceAndSigtermEndsTheOpen) {
    CSharedInstallation plain;
    CSharedInstallation installation(library_process::LongAttributeValuesChange(1 << 20));
    const auto readUntilFilled = [this](const CSharedInstallation& which) {
        CDriver driver(ZEPHRA_STATE_DRIVER, m_user.ProcessEnvironment(which.Machine()), "tree", std::nullopt);
        EXPECT_TRUE(driver.WaitFor("tree filled")) << driver.Said();
        const long long read = library_process::ReadBytes(driver.Process().processId());
        EXPECT_EQ(driver.Said().find("Could not load library!"), std::string::npos) << driver.Said();
        EXPECT_EQ(driver.Quit(), 0) << driver.Said();
        return read;
    };
    const long long plainRead = readUntilFilled(plain);
    const long long read = readUntilFilled(installation);
    ASSERT_GT(plainRead, 0);
    const auto size = [](const CSharedInstallation& which) {
        return static_cast<long long>(fs::file_size(which.Sod() / CSODefDBReader::kLibraryFileName));
    };
    ASSERT_GT(size(installation), 50ll << 20);
    EXPECT_LE(read, plainRead + size(installation) - size(plain) + (8ll << 20))
        << "read " << read << " bytes, the sample's run " << plainRead;

    CDriver driver(ZEPHRA_STATE_DRIVER, m_user.ProcessEnvironment(installation.Machine()), "openquit",
                   std::nullopt);
    EXPECT_EQ(driver.Ended(), 0) << "no normal end after SIGTERM; the driver said:\n" << driver.Said();
    EXPECT_EQ(driver.Count("sigterm sent"), 1u) << driver.Said();
    EXPECT_EQ(driver.Count("stage splash wait"), 0u) << "the open went on after the quit:\n" << driver.Said();
}

// The staged library opens for seconds; SIGTERM while it does ends the program before the install
// goes on, and the library folder is left as it was: no staging folder, no backup, the old library in
// place.
TEST_F(LibraryBoundsProcessTest, SigtermWhileTheStagedLibraryOpensEndsTheInstall) {
    CSharedInstallation installation;
    const std::string package = installation.AddPackage(205, library_process::SlowToOpenChange());
    const auto before = Snapshot(installation.Sod());
    CDriver driver(m_user, installation.Machine(), std::nullopt);
    // Staging writes the package's files one after the other, the library last; once it is whole, the
    // staged library is opened.
    fs::path staged;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(installation.Sod(), error)) {
                const fs::path library = entry.path() / CSODefDBReader::kLibraryFileName;
                if (entry.path().filename().string().rfind(kStagingFolderPrefix, 0) == 0 &&
                    fs::file_size(library, error) == package.size() && !error) {
                    staged = library;
                    return true;
                }
            }
            return driver.Process().state() == QProcess::NotRunning;
        },
        kProcessDeadlineMs));
    ASSERT_FALSE(staged.empty()) << "no library was staged; the driver said:\n" << driver.Said();
    const qint64 pid = driver.Process().processId();
    ASSERT_GT(pid, 0) << "the driver ended before the staged library opened; it said:\n" << driver.Said();

    EXPECT_EQ(driver.Signal(SIGTERM), 0) << "no normal end after SIGTERM; the driver said:\n"
                                         << driver.Said();
    EXPECT_TRUE(Snapshot(installation.Sod()) == before) << "the library folder changed";
    EXPECT_EQ(driver.Said().find("An error occurred"), std::string::npos) << driver.Said();
}

}  // namespace
}  // namespace startup_test
