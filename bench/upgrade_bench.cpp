// Installing a library package against extracting its entries with libzip alone, in one run.
// The package is generated once: the description, a real (small) encrypted library built by the
// library tool, and a large generated entry that brings the entries to kPackageMegabytes (deflated
// about 2:1, so the package file is about half that).
// The install is everything the program does after "Install now": free-space check, extraction into
// the staging folder with sizes and CRCs checked and each file flushed, the staged library verified
// with a reader of its own, the journal, the swap and the reopen. Between iterations (untimed) the old
// library is put back. The target: the install takes at most twice the plain extraction.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include "app/upgrade/sodef_library_upgrader.h"
#include "bench/bench_once.h"
#include "platform/zip/testing/zip_writer.h"
#include "tools/zph-lib/library_build.h"
#include "tools/zph-lib/testing/sample_source.h"
#include "vehicles/library/db_reader.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kKey = "upgrade bench key";
constexpr std::size_t kPackageMegabytes = 100;
constexpr std::size_t kOnceMegabytes = 8;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string BuildLibraryBytes(const fs::path& work, int version) {
    const fs::path source = work / ("source" + std::to_string(version));
    fs::create_directories(source / "types");
    fs::copy_file(SampleLibrarySource() / "types/airbus-a319-100.json",
                  source / "types/airbus-a319-100.json");
    Json::Value library;
    std::ifstream(SampleLibrarySource() / "library.json") >> library;
    library["version"] = version;
    std::ofstream(source / "library.json") << Json::writeString(Json::StreamWriterBuilder(), library);
    SBuildSummary summary;
    std::string error;
    const fs::path out = work / ("out" + std::to_string(version));
    if (!BuildLibrary({source, out, true, kKey}, summary, error)) {
        throw std::runtime_error("could not build the bench library: " + error);
    }
    return ReadFile(out / "ObjectLibrary.zph3obj");
}

// Bytes that deflate about 2:1: random letters from an alphabet of 16.
std::string GeneratedBytes(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<char>('a' + ((state >> 16) % 16));
    }
    return bytes;
}

class Fixture {
public:
    static Fixture& Get() {
        static Fixture fixture;
        return fixture;
    }
    ~Fixture() {
        std::error_code ignored;
        fs::remove_all(m_work, ignored);
    }

    const fs::path& Package() const { return m_package; }
    const fs::path& Sod() const { return m_sod; }
    const fs::path& Work() const { return m_work; }

    // The library folder as before the install: the old library only.
    void ResetSod() const {
        fs::remove_all(m_sod);
        fs::create_directories(m_sod);
        std::ofstream(m_sod / "ObjectLibrary.zph3obj", std::ios::binary) << m_oldLibrary;
    }

private:
    Fixture() {
        std::string pattern = (fs::temp_directory_path() / "zephra-upgrade-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("no temporary folder");
        }
        m_work = pattern;
        m_sod = m_work / "SOD";
        m_package = m_work / "Zph32.207.libupg.zip";
        m_oldLibrary = BuildLibraryBytes(m_work, 203);
        const std::string newLibrary = BuildLibraryBytes(m_work, 207);
        ziparchive::ZipWriter writer;
        // A run that only checks the program ends cleanly packs a small package.
        const std::size_t megabytes = BenchRunsOnce() ? kOnceMegabytes : kPackageMegabytes;
        const std::size_t bulk = megabytes * 1024 * 1024 - newLibrary.size();
        if (!writer.Create(m_package.string()) ||
            !writer.AddFile("ObjectLibrary.ini", "[RequiredProgramVersion]\r\nMajor=0\r\nMinor=0\r\n") ||
            !writer.AddFile("ObjectLibrary.zph3obj", newLibrary) ||
            !writer.AddFile("ObjectLibraryDrawings.bin", GeneratedBytes(bulk)) || !writer.Close()) {
            throw std::runtime_error("could not write the bench package: " + writer.ErrorText());
        }
    }

    fs::path m_work;
    fs::path m_sod;
    fs::path m_package;
    std::string m_oldLibrary;
};

class CBenchUpgrader : public CSODefLibraryUpgrader {
public:
    CBenchUpgrader(CSODefDBReader& library, std::string folder)
        : CSODefLibraryUpgrader(library, kKey, {}), m_folder(std::move(folder)) {}
    std::string GetLibraryFolder() override { return m_folder; }
    void ReportNotNewer(int, int) override { failed = true; }
    void ReportNeedsNewerLibrary(int) override { failed = true; }
    void ReportNeedsNewerProgram(int, std::uint32_t, std::uint32_t) override { failed = true; }
    void ReportZipError(const std::string&) override { failed = true; }
    void ReportPackageRefused(const std::string&) override { failed = true; }
    void ReportExtractError(const std::string&, const std::string&) override { failed = true; }
    void ReportLoadError(const std::string&) override { failed = true; }
    void ReportInstallBlocked(const std::string&) override { failed = true; }
    void ReportNoInstallRights(const std::string&) override { failed = true; }
    void ReportNotesNotOpened(const std::string&, const std::string&) override { failed = true; }
    int AskInstall(int, bool, int) override { return 0; }
    bool failed = false;

private:
    std::string m_folder;
};

void BM_InstallPackage(benchmark::State& state) {
    const Fixture& fixture = Fixture::Get();
    const CModuleVersion program;
    for (auto _ : state) {
        state.PauseTiming();
        fixture.ResetSod();
        CSODefDBReader library;
        if (!library.OpenLibrary(fixture.Sod().string(), kKey)) {
            state.SkipWithError("the old library did not open");
            return;
        }
        CBenchUpgrader upgrader(library, fixture.Sod().string() + "/");
        state.ResumeTiming();
        upgrader.InstallPackage(207, fixture.Package().string(), program, 1);
        state.PauseTiming();
        if (upgrader.failed || library.GetStoredLibraryVersion() != 207) {
            state.SkipWithError("the install failed");
            return;
        }
        library.Close();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(fixture.Package())));
    state.counters["package_MiB"] = static_cast<double>(fs::file_size(fixture.Package())) / (1024.0 * 1024.0);
}

// The same entries written out with libzip's own calls and nothing else.
void BM_ExtractWithLibzip(benchmark::State& state) {
    const Fixture& fixture = Fixture::Get();
    const fs::path out = fixture.Work() / "plain";
    std::vector<char> buffer(256 * 1024);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        fs::create_directories(out);
        state.ResumeTiming();
        int code = 0;
        zip_t* archive = zip_open(fixture.Package().c_str(), ZIP_RDONLY, &code);
        const zip_int64_t count = archive != nullptr ? zip_get_num_entries(archive, 0) : 0;
        for (zip_int64_t i = 0; i < count; ++i) {
            const auto index = static_cast<zip_uint64_t>(i);
            zip_file_t* file = zip_fopen_index(archive, index, 0);
            const int fd =
                ::open((out / zip_get_name(archive, index, 0)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            zip_int64_t got = 0;
            while (file != nullptr && fd >= 0 && (got = zip_fread(file, buffer.data(), buffer.size())) > 0) {
                if (::write(fd, buffer.data(), static_cast<std::size_t>(got)) != got) {
                    break;
                }
            }
            ::close(fd);
            zip_fclose(file);
        }
        if (archive == nullptr) {
            state.SkipWithError("the package did not open");
            return;
        }
        zip_discard(archive);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(fixture.Package())));
    state.counters["package_MiB"] = static_cast<double>(fs::file_size(fixture.Package())) / (1024.0 * 1024.0);
}

}  // namespace

BENCHMARK(BM_ExtractWithLibzip)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(IterationsOrOnce(3))
    ->UseRealTime();
BENCHMARK(BM_InstallPackage)->Unit(benchmark::kMillisecond)->Iterations(IterationsOrOnce(3))->UseRealTime();
