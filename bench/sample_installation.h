// The sample library installed for the program that a benchmark starts as a child process: the
// library encrypted with a key of the benchmark's own, machine settings that name it (no update
// check), and user folders of its own (no usage question). Made once per benchmark run, removed
// when the program ends. A maker's large library (the sample's airplanes copied, see
// tools/zph-lib/testing/generated_library.h) is installed the same way.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "testing/temp_folder.h"
#include "tools/zph-lib/library_build.h"
#include "tools/zph-lib/testing/generated_library.h"
#include "tools/zph-lib/testing/sample_source.h"
#include "vehicles/library/db_reader.h"
#include "vehicles/library/sqlite_wrapper.h"

struct SSampleInstallation {
    CTempFolder root;
    std::string error;
    bool ready = false;

    // The environment of a child that runs the program on this installation.
    QProcessEnvironment Environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const auto folder = [&](const char* name) {
            return QString::fromStdString((root.Path() / name).string());
        };
        environment.insert("ZEPHRA_MACHINE_CONFIG", folder("machine.json"));
        environment.insert("XDG_CONFIG_HOME", folder("config"));
        environment.insert("XDG_DATA_HOME", folder("share"));
        environment.insert("XDG_RUNTIME_DIR", folder("run"));
        return environment;
    }
};

// Builds the library with `build` (into the library folder, encrypted with the key) and writes the
// settings around it.
inline void PrepareInstallation(
    SSampleInstallation& installation,
    const std::function<bool(const std::filesystem::path& sod, const std::string& key, std::string& error)>&
        build) {
    static constexpr const char* kBenchKey = "bench-sample-key-0123456789";
    const std::filesystem::path data = installation.root.Path() / "data";
    installation.ready = build(data / "SOD", kBenchKey, installation.error);
    std::ofstream(installation.root.Path() / "machine.json")
        << "{\n  \"Software\\\\Harvane\\\\Zephra\\\\3.2\\\\CAD\": {\n    \"DataPath\": \"" << data.string()
        << "\",\n    \"LibraryKey\": \"" << kBenchKey << "\",\n    \"DisableUpdateCheck\": 1\n  }\n}\n";
    for (const char* name : {"config/zephra", "run", "share"}) {
        std::filesystem::create_directories(installation.root.Path() / name);
    }
    std::filesystem::permissions(installation.root.Path() / "run", std::filesystem::perms::owner_all);
    std::ofstream(installation.root.Path() / "config/zephra/user.json")
        << "{\n  \"Software\\\\Harvane\\\\Zephra\\\\3.2\\\\CAD\": {\n    \"HVCOLLECTUSAGE\": 0\n  }\n}\n";
}

inline SSampleInstallation& SampleInstallation() {
    // Removed with its folder when the benchmark program ends, after its children have ended.
    static SSampleInstallation installation;
    static const bool made = [] {
        PrepareInstallation(installation,
                            [](const std::filesystem::path& sod, const std::string& key, std::string& error) {
                                SBuildSummary summary;
                                return BuildLibrary({SampleLibrarySource(), sod, true, key}, summary, error);
                            });
        return true;
    }();
    (void)made;
    return installation;
}

// The installation of a generated library of `airplanes` airplanes, made on first use.
inline SSampleInstallation& GeneratedInstallation(int airplanes) {
    static std::map<int, std::unique_ptr<SSampleInstallation>> installations;
    std::unique_ptr<SSampleInstallation>& installation = installations[airplanes];
    if (!installation) {
        installation = std::make_unique<SSampleInstallation>();
        PrepareInstallation(*installation, [airplanes](const std::filesystem::path& sod,
                                                       const std::string& key, std::string& error) {
            return sample_testing::BuildGeneratedLibrary(sod, airplanes, key, error);
        });
    }
    return *installation;
}

// The sample library, unencrypted, with `change` (SQL) made to it: a maker's library that a crafted
// package could bring, read with the program's bounds. Made once per change.
inline SSampleInstallation& ChangedSampleInstallation(const std::string& change) {
    static std::map<std::string, std::unique_ptr<SSampleInstallation>> installations;
    std::unique_ptr<SSampleInstallation>& installation = installations[change];
    if (!installation) {
        installation = std::make_unique<SSampleInstallation>();
        PrepareInstallation(*installation, [&change](const std::filesystem::path& sod, const std::string&,
                                                     std::string& error) {
            SBuildSummary summary;
            if (!BuildLibrary({SampleLibrarySource(), sod, false, {}}, summary, error)) {
                return false;
            }
            CQMSQLite db;
            if (!db.Open((sod / CSODefDBReader::kLibraryFileName).string(), {},
                         ESQLiteOpenMode::kReadWrite) ||
                db.Exec(change) < 0) {
                error = "the library could not be changed: " + db.GetErrorText();
                return false;
            }
            return true;
        });
    }
    return *installation;
}
