// Test support of the library installer: libraries of any version built with the library tool,
// packages made from them, a library folder with a live reader, and a scripted answerer.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include "app/upgrade/sodef_library_upgrader.h"
#include "app/upgrade/upgrade_texts.h"
#include "platform/registry/settings_hive.h"
#include "platform/sqlite_codec/sqlite_codec.h"
#include "platform/zip/testing/zip_writer.h"
#include "testing/temp_folder.h"
#include "tools/zph-lib/library_build.h"
#include "tools/zph-lib/testing/sample_source.h"
#include "vehicles/library/db_reader.h"
#include "vehicles/library/library_source.h"
#include "vehicles/library/sqlite_wrapper.h"

namespace upgrade_test {

namespace fs = std::filesystem;

inline constexpr const char* kKey = "upgrade test key";
inline constexpr const char* kLibraryName = "ObjectLibrary.zph3obj";
inline constexpr const char* kNotesName = "ZephraLibraryReleaseNotes.html";
inline constexpr const char* kIniName = "ObjectLibrary.ini";

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The bytes of an encrypted library of the version: one airplane of the sample source under a
// library.json of that version. Built once per version and process.
inline const std::string& LibraryBytes(int version) {
    static std::map<int, std::string> built;
    static CTempFolder folder(CTempFolder::ProgramParent());
    auto found = built.find(version);
    if (found != built.end()) {
        return found->second;
    }
    const fs::path source = folder.Path() / ("source" + std::to_string(version));
    fs::create_directories(source / "types");
    fs::copy_file(SampleLibrarySource() / "types/airbus-a319-100.json",
                  source / "types/airbus-a319-100.json");
    Json::Value library;
    {
        std::ifstream in(SampleLibrarySource() / "library.json");
        in >> library;
    }
    library["version"] = version;
    WriteFile(source / "library.json", Json::writeString(Json::StreamWriterBuilder(), library));
    SBuildSummary summary;
    std::string error;
    const fs::path out = folder.Path() / ("out" + std::to_string(version));
    EXPECT_TRUE(BuildLibrary({source, out, true, kKey}, summary, error)) << error;
    return built[version] = ReadFile(out / kLibraryName);
}

// The bytes of the library of `version` with `change` (SQL) made to its tables.
inline std::string ChangedLibraryBytes(int version, const std::string& change) {
    CTempFolder folder;
    const fs::path encrypted = folder.Path() / "in.db";
    const fs::path plain = folder.Path() / "plain.db";
    const fs::path changed = folder.Path() / "out.db";
    WriteFile(encrypted, LibraryBytes(version));
    EXPECT_TRUE(sqlite_codec::DecryptDatabaseFile(encrypted.string(), plain.string(), kKey));
    {
        CQMSQLite db;
        EXPECT_TRUE(db.Open(plain.string(), {}, ESQLiteOpenMode::kReadWrite)) << db.GetErrorText();
        EXPECT_GE(db.Exec(change), 0) << db.GetErrorText();
    }
    EXPECT_TRUE(sqlite_codec::EncryptDatabaseFile(plain.string(), changed.string(), kKey));
    return ReadFile(changed);
}

inline std::string RequiredVersionIni(std::uint32_t major, std::uint32_t minor) {
    return "[RequiredProgramVersion]\r\nMajor=" + std::to_string(major) +
           "\r\nMinor=" + std::to_string(minor) + "\r\n";
}

using Entries = std::vector<std::pair<std::string, std::string>>;

// A package of the library of `version` with a description that requires nothing.
inline Entries PackageEntries(int version, bool withNotes = false) {
    Entries entries = {{kIniName, RequiredVersionIni(0, 0)}, {kLibraryName, LibraryBytes(version)}};
    if (withNotes) {
        entries.emplace_back(kNotesName, "<html>notes of " + std::to_string(version) + "</html>");
    }
    return entries;
}

inline void WritePackage(const fs::path& path, const Entries& entries) {
    ziparchive::ZipWriter writer;
    ASSERT_TRUE(writer.Create(path.string())) << writer.ErrorText();
    for (const auto& [name, bytes] : entries) {
        ASSERT_TRUE(writer.AddFile(name, bytes)) << writer.ErrorText();
    }
    ASSERT_TRUE(writer.Close()) << writer.ErrorText();
}

// Every file under the folder with its bytes, by path relative to it.
inline std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        files[name] = entry.is_directory() ? std::string("<folder>") : ReadFile(entry.path());
    }
    return files;
}

// The clipboard holds one copy: a text, a picture and a file list of it; emptying takes them all.
struct SFakeClipboard : IUpgradeClipboard {
    std::string text = "the user's copied text";
    std::string image = "\x89PNG the user's picture";
    std::string uriList;
    std::string ReadUriList() override { return uriList; }
    void Clear() override {
        text.clear();
        image.clear();
        uriList.clear();
    }
};

struct SFakeKeys : IUpgradeKeyState {
    bool ctrl = false;
    bool IsCtrlDown() override { return ctrl; }
};

struct SFakeShell : IUpgradeShell {
    std::vector<std::string> opened;
    std::string failure;  // why the desktop cannot open files; "" when it can
    bool OpenFile(const std::string& path, std::string& why) override {
        opened.push_back(path);
        why = failure;
        return failure.empty();
    }
};

// Answers from a script and writes down every message as the user would read it.
class CScriptedUpgrader : public CSODefLibraryUpgrader {
public:
    CScriptedUpgrader(CSODefDBReader& library, std::string folder, SSeams seams)
        : CSODefLibraryUpgrader(library, kKey, std::move(seams)), m_folder(std::move(folder)) {}

    std::deque<int> answers;          // AskInstall's answers in turn; "install later" when empty
    std::vector<std::string> events;  // "message: <text>" and "ask: <text> [buttons]"
    int lastProgress = -1;
    int quitAtQuestion = 0;  // the program is asked to quit while this question (1, 2, ...) shows

    std::string GetLibraryFolder() override { return m_folder; }
    void SetProgress(int percent) override { lastProgress = percent; }
    void ReportNotNewer(int package, int installed) override { Message(NotNewerText(package, installed)); }
    void ReportNeedsNewerLibrary(int source) override { Message(NeedsNewerLibraryText(source)); }
    void ReportNeedsNewerProgram(int source, std::uint32_t major, std::uint32_t minor) override {
        Message(NeedsNewerProgramText(source, major, minor));
    }
    void ReportZipError(const std::string& detail) override { Message(ZipErrorText(detail)); }
    void ReportPackageRefused(const std::string& detail) override { Message(PackageRefusedText(detail)); }
    void ReportExtractError(const std::string& folder, const std::string& cause) override {
        Message(ExtractErrorText(folder, cause));
    }
    void ReportLoadError(const std::string& cause) override { Message(LoadErrorText(cause)); }
    void ReportInstallBlocked(const std::string& text) override { Message(text); }
    void ReportNoInstallRights(const std::string& text) override { Message(text); }
    void ReportNotesNotOpened(const std::string& path, const std::string& cause) override {
        Message(NotesNotOpenedText(path, cause));
    }
    bool QuitRequested() override { return m_quit; }
    int AskInstall(int source, bool hasNotes, int version) override {
        events.push_back("ask: " + AskInstallText(source, version) +
                         (hasNotes ? " [3 buttons]" : " [2 buttons]"));
        m_quit = m_quit || ++m_questions == quitAtQuestion;
        if (answers.empty()) {
            return 1;
        }
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }

private:
    void Message(const std::string& text) { events.push_back("message: " + text); }
    std::string m_folder;
    int m_questions = 0;
    bool m_quit = false;
};

// The private temporary folder into which the upgrader wrote release notes it showed: left for the
// desktop's viewer, it is the program's to remove when it ends; a test removes it in the program's
// place.
inline void RemoveShownReleaseNotes(const CSODefLibraryUpgrader& upgrader) {
    if (!upgrader.NotesFolder().empty()) {
        std::error_code ignored;
        fs::remove_all(upgrader.NotesFolder(), ignored);
    }
}

// A library folder holding the library of `installed` and release notes, opened by a live reader,
// beside a shared folder and the desktop fakes. The release notes its upgraders showed are removed
// with it.
class CInstallation {
public:
    explicit CInstallation(int installed) {
        fs::create_directories(m_root.Path() / "SOD");
        fs::create_directories(m_root.Path() / "shared");
        WriteFile(Sod() / kLibraryName, LibraryBytes(installed));
        WriteFile(Sod() / kNotesName, "<html>old notes</html>");
        EXPECT_TRUE(library.OpenLibrary(Sod().string(), kKey)) << library.GetErrorText();
        before = Snapshot(Sod());
    }
    ~CInstallation() {
        if (m_upgrader) {
            RemoveShownReleaseNotes(*m_upgrader);
        }
        library.Close();
    }

    fs::path Sod() const { return m_root.Path() / "SOD"; }
    fs::path Shared() const { return m_root.Path() / "shared"; }
    fs::path Root() const { return m_root.Path(); }
    std::string SodText() const { return Sod().string() + "/"; }

    // `userSettings`: where the installer remembers what it told; none: nothing is remembered.
    CScriptedUpgrader& Upgrader(SUpgradeFileOps ops = SystemUpgradeFileOps(),
                                settings::Hive* userSettings = nullptr) {
        CSODefLibraryUpgrader::SSeams seams;
        seams.clipboard = &clipboard;
        seams.keys = &keys;
        seams.shell = &shell;
        seams.fileOps = std::move(ops);
        seams.userSettings = userSettings;
        if (m_upgrader) {
            RemoveShownReleaseNotes(*m_upgrader);
        }
        m_upgrader = std::make_unique<CScriptedUpgrader>(library, SodText(), std::move(seams));
        return *m_upgrader;
    }

    // The live library is open, is the repository's source, and the folder is as it was.
    void ExpectUnchanged() const {
        EXPECT_TRUE(library.IsOpen());
        EXPECT_EQ(GetLibrarySource(), &library);
        EXPECT_TRUE(Snapshot(Sod()) == before) << "the library folder changed";
    }

    CSODefDBReader library;
    SFakeClipboard clipboard;
    SFakeKeys keys;
    SFakeShell shell;
    std::map<std::string, std::string> before;

private:
    CTempFolder m_root;
    std::unique_ptr<CScriptedUpgrader> m_upgrader;
};

inline CModuleVersion ProgramVersion(std::uint16_t major, std::uint16_t minor) {
    return CModuleVersion(SFixedVersionInfo{static_cast<std::uint32_t>(major) << 16 | minor, 0});
}

}  // namespace upgrade_test
