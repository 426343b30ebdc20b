// The sample library installed for the program that a benchmark starts as a child process: the
// library encrypted with a key of the benchmark's own, machine settings that name it (no update
// check), and user folders of its own (no usage question). Made once per benchmark run, removed
// when the program ends.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/testing/temp_folder.h"
#include "tools/zph-lib/library_build.h"
#include "tools/zph-lib/sample_source.h"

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

inline SSampleInstallation& SampleInstallation() {
    static constexpr const char* kBenchKey = "bench-sample-key-0123456789";
    // Removed with its folder when the benchmark program ends, after its children have ended.
    static SSampleInstallation installation;
    static const bool made = [] {
        const std::filesystem::path data = installation.root.Path() / "data";
        SBuildSummary summary;
        installation.ready =
            BuildLibrary({SampleLibrarySource(), data / "SOD", true, kBenchKey}, summary, installation.error);
        std::ofstream(installation.root.Path() / "machine.json")
            << "{\n  \"Software\\\\Harvane\\\\Zephra\\\\3.2\\\\CAD\": {\n    \"DataPath\": \""
            << data.string() << "\",\n    \"LibraryKey\": \"" << kBenchKey
            << "\",\n    \"DisableUpdateCheck\": 1\n  }\n}\n";
        for (const char* name : {"config/zephra", "run", "share"}) {
            std::filesystem::create_directories(installation.root.Path() / name);
        }
        std::filesystem::permissions(installation.root.Path() / "run", std::filesystem::perms::owner_all);
        std::ofstream(installation.root.Path() / "config/zephra/user.json")
            << "{\n  \"Software\\\\Harvane\\\\Zephra\\\\3.2\\\\CAD\": {\n    \"HVCOLLECTUSAGE\": 0\n  }\n}\n";
        return true;
    }();
    (void)made;
    return installation;
}
