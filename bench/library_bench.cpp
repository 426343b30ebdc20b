// The cost of the page codec, read off one run:
// - decryption throughput: every page of a generated 8 MB encrypted library read through the keyed VFS,
//   next to the same pages read unencrypted through SQLite's default VFS (the I/O alone), the codec's
//   page decryption on the bytes in memory, and OpenSSL's raw AES-128-CBC on the same bytes (one key
//   and IV per page, and one run over everything);
// - open + "SELECT COUNT(*)" through CQMSQLite, of the encrypted and of the same unencrypted library;
// - the library reader's open (connection and the in-memory copy) of a generated 1,000-airplane
//   library, encrypted and unencrypted;
// - the open of the sample library crafted with keyless tables and thousands of objects to drop.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/sqlite_codec/page_cipher.h"
#include "platform/sqlite_codec/sqlite_codec.h"
#include "tools/zph-lib/library_build.h"
#include "tools/zph-lib/testing/sample_source.h"
#include "vehicles/library/data_airplane.h"
#include "vehicles/library/db_reader.h"
#include "vehicles/library/factory_registry.h"
#include "vehicles/library/object_filter.h"
#include "vehicles/library/object_tree.h"
#include "vehicles/library/sqlite_wrapper.h"
#include "vehicles/library/writer/library_writer.h"

namespace {

constexpr const char* kKey = "bench key";
constexpr int kPageSize = 4096;
constexpr int kRows = 3000;  // about 2.5 KB each: 8 MB with the overflow pages

// One generated library, plain and encrypted, in a temporary folder removed at exit.
class Fixture {
public:
    static const Fixture& Get() {
        static const Fixture fixture;
        return fixture;
    }

    ~Fixture() {
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }

    const std::string& Plain() const { return m_plain; }
    const std::string& Encrypted() const { return m_encrypted; }
    const std::vector<std::uint8_t>& EncryptedBytes() const { return m_encryptedBytes; }
    bool Ok() const { return m_ok; }

private:
    Fixture() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zephra-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        m_folder = pattern;
        m_plain = m_folder + "/plain.zph3obj";
        m_encrypted = m_folder + "/encrypted.zph3obj";
        {
            CQMSQLite db;
            if (!db.Open(m_plain, {}, ESQLiteOpenMode::kReadWriteCreate) ||
                db.ExecFormat("PRAGMA page_size=%d", kPageSize) < 0 ||
                db.ExecFormat("CREATE TABLE tObjData(fObjId TEXT PRIMARY KEY, fDesignation TEXT, fData BLOB);"
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%d)"
                              " INSERT INTO tObjData SELECT 'obj'||i, 'A3'||i, randomblob(2500) FROM n;",
                              kRows) < 0) {
                return;
            }
        }
        if (!sqlite_codec::EncryptDatabaseFile(m_plain, m_encrypted, kKey)) {
            return;
        }
        std::ifstream in(m_encrypted, std::ios::binary);
        m_encryptedBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        m_ok = m_encryptedBytes.size() % kPageSize == 0 && m_encryptedBytes.size() > (4u << 20);
    }

    std::string m_folder;
    std::string m_plain;
    std::string m_encrypted;
    std::vector<std::uint8_t> m_encryptedBytes;
    bool m_ok = false;
};

// Reads every page of path through the named VFS's own file methods, as SQLite's pager does.
void ReadAllPages(benchmark::State& state, const std::string& path, const std::string& vfsName) {
    const Fixture& fixture = Fixture::Get();
    sqlite3_vfs* vfs = sqlite3_vfs_find(vfsName.empty() ? nullptr : vfsName.c_str());
    if (!fixture.Ok() || vfs == nullptr) {
        state.SkipWithError("no fixture");
        return;
    }
    std::vector<char> storage(static_cast<std::size_t>(vfs->szOsFile));
    auto* file = reinterpret_cast<sqlite3_file*>(storage.data());
    int outFlags = 0;
    if (vfs->xOpen(vfs, path.c_str(), file, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READONLY, &outFlags) !=
        SQLITE_OK) {
        state.SkipWithError("open failed");
        return;
    }
    const std::int64_t size = static_cast<std::int64_t>(fixture.EncryptedBytes().size());
    std::vector<std::uint8_t> page(kPageSize);
    for (auto _ : state) {
        for (std::int64_t offset = 0; offset < size; offset += kPageSize) {
            if (file->pMethods->xRead(file, page.data(), kPageSize, offset) != SQLITE_OK) {
                state.SkipWithError("read failed");
                break;
            }
            benchmark::DoNotOptimize(page.data());
        }
    }
    file->pMethods->xClose(file);
    state.SetBytesProcessed(state.iterations() * size);
}

void BM_CodecVfsReadAllPages(benchmark::State& state) {
    ReadAllPages(state, Fixture::Get().Encrypted(), sqlite_codec::RegisterKeyedVfs(kKey, {.readOnly = true}));
}

void BM_PlainVfsReadAllPages(benchmark::State& state) {
    ReadAllPages(state, Fixture::Get().Plain(), "");
}

// The codec's page decryption (secrets from the warm cache) over the encrypted bytes in memory.
void BM_CodecDecryptPagesInMemory(benchmark::State& state) {
    const Fixture& fixture = Fixture::Get();
    if (!fixture.Ok()) {
        state.SkipWithError("no fixture");
        return;
    }
    auto secrets =
        std::make_shared<const sqlite_codec::PageSecretCache>(*sqlite_codec::DeriveCipherKey(kKey));
    sqlite_codec::PageCipher cipher(secrets);
    std::vector<std::uint8_t> bytes = fixture.EncryptedBytes();
    const std::size_t pages = bytes.size() / kPageSize;
    for (auto _ : state) {
        // In place: the bytes change from round to round, the work does not.
        for (std::size_t p = 0; p < pages; ++p) {
            cipher.DecryptPage(static_cast<std::uint32_t>(p + 1), bytes.data() + p * kPageSize, kPageSize);
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

// OpenSSL's AES-128-CBC alone on the same bytes: perPage re-keys for every page as the format needs
// (precomputed keys and IVs), otherwise one run over the whole buffer (the ceiling).
void RawEvpDecrypt(benchmark::State& state, bool perPage) {
    const Fixture& fixture = Fixture::Get();
    if (!fixture.Ok()) {
        state.SkipWithError("no fixture");
        return;
    }
    std::vector<std::uint8_t> bytes = fixture.EncryptedBytes();
    const std::size_t pages = bytes.size() / kPageSize;
    const sqlite_codec::CipherKey key = *sqlite_codec::DeriveCipherKey(kKey);
    std::vector<sqlite_codec::PageSecrets> secrets;
    for (std::size_t p = 0; p < pages; ++p) {
        secrets.push_back(*sqlite_codec::ComputePageSecrets(key, static_cast<std::uint32_t>(p + 1)));
    }
    EVP_CIPHER* aes = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    if (aes == nullptr || context == nullptr ||
        EVP_DecryptInit_ex2(context, aes, nullptr, nullptr, nullptr) != 1) {
        state.SkipWithError("no AES");
    } else {
        EVP_CIPHER_CTX_set_padding(context, 0);
        int written = 0;
        for (auto _ : state) {
            if (perPage) {
                for (std::size_t p = 0; p < pages; ++p) {
                    std::uint8_t* page = bytes.data() + p * kPageSize;
                    EVP_DecryptInit_ex2(context, nullptr, secrets[p].key.data(), secrets[p].iv.data(),
                                        nullptr);
                    EVP_DecryptUpdate(context, page, &written, page, kPageSize);
                }
            } else {
                EVP_DecryptInit_ex2(context, nullptr, secrets[0].key.data(), secrets[0].iv.data(), nullptr);
                EVP_DecryptUpdate(context, bytes.data(), &written, bytes.data(),
                                  static_cast<int>(bytes.size()));
            }
            benchmark::DoNotOptimize(bytes.data());
        }
        state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
    }
    EVP_CIPHER_CTX_free(context);
    EVP_CIPHER_free(aes);
}

void BM_RawEvpDecryptPerPage(benchmark::State& state) {
    RawEvpDecrypt(state, true);
}
void BM_RawEvpDecryptOneRun(benchmark::State& state) {
    RawEvpDecrypt(state, false);
}

// CQMSQLite::Open (with its schema check) + SELECT COUNT(*) over the whole table + Close.
void OpenAndCount(benchmark::State& state, const std::string& path, std::string_view key) {
    const Fixture& fixture = Fixture::Get();
    if (!fixture.Ok()) {
        state.SkipWithError("no fixture");
        return;
    }
    for (auto _ : state) {
        CQMSQLite db;
        if (!db.Open(path, key) || db.ScalarInt("SELECT COUNT(*) FROM tObjData", -1) != kRows) {
            state.SkipWithError("open or count failed");
            break;
        }
        db.Close();
    }
}

void BM_OpenCountEncrypted(benchmark::State& state) {
    OpenAndCount(state, Fixture::Get().Encrypted(), kKey);
}
void BM_OpenCountPlain(benchmark::State& state) {
    OpenAndCount(state, Fixture::Get().Plain(), {});
}

// --- Opening a generated library of 1,000 airplanes: the connection and the in-memory copy -------

class CLibraryFolders {
public:
    static const CLibraryFolders& Get() {
        static const CLibraryFolders folders;
        return folders;
    }
    ~CLibraryFolders() { std::filesystem::remove_all(m_root); }

    const std::string& Encrypted() const { return m_encrypted; }
    const std::string& Plain() const { return m_plain; }

private:
    CLibraryFolders() {
        m_root =
            std::filesystem::temp_directory_path() / ("zephra-library-bench-" + std::to_string(::getpid()));
        const std::filesystem::path plain = m_root / "plain";
        const std::filesystem::path encrypted = m_root / "encrypted";
        std::filesystem::create_directories(plain);
        std::filesystem::create_directories(encrypted);
        const std::filesystem::path plainFile = plain / CSODefDBReader::kLibraryFileName;
        CSODefLibraryWriter writer;
        bool ok = writer.Create(plainFile.string()) && writer.SetHeaderValue(1, 17) &&
                  writer.AddAttribute(1, 1, "Name") && writer.AddAttribute(109, 2, "Wingspan") &&
                  writer.AddAttribute(134, CSODefLibraryWriter::kLocalisedTextType, "Group") &&
                  writer.AddText(1, "Group one");
        for (std::uint32_t id = 1; ok && id <= 1000; ++id) {
            CSODefDataAirplane airplane;
            airplane.m_objectInfo.Handle = CVehHandle(id);
            airplane.m_objectInfo.Name = "Airplane " + std::to_string(id);
            airplane.m_mainBlock.SetFloat(airplane_main::kHalfWingspan, static_cast<float>(10 + id % 30));
            ok = writer.AddObject(airplane, airplane.m_objectInfo.Name) &&
                 writer.SetAttributeValue(CVehHandle(id), 134, "##1") &&
                 writer.SetAttributeValue(CVehHandle(id), 109, std::to_string(20 + id % 60));
        }
        ok = ok && writer.Finish() &&
             EncryptLibrary(plainFile.string(), (encrypted / CSODefDBReader::kLibraryFileName).string(), kKey,
                            sqlite_codec::PageOneScheme::kCurrent, nullptr);
        if (!ok) {
            throw std::runtime_error("could not build the benchmark library: " + writer.GetErrorText());
        }
        m_plain = plain.string();
        m_encrypted = encrypted.string();
    }

    std::filesystem::path m_root;
    std::string m_plain;
    std::string m_encrypted;
};

void OpenLibrary(benchmark::State& state, const std::string& folder, std::string_view key) {
    for (auto _ : state) {
        CSODefDBReader reader;
        if (!reader.OpenLibrary(folder, key)) {
            state.SkipWithError("the library did not open");
            break;
        }
        benchmark::DoNotOptimize(reader.GetStoredLibraryVersion());
    }
}

void BM_OpenLibrary1000Encrypted(benchmark::State& state) {
    OpenLibrary(state, CLibraryFolders::Get().Encrypted(), kKey);
}
void BM_OpenLibrary1000Plain(benchmark::State& state) {
    OpenLibrary(state, CLibraryFolders::Get().Plain(), {});
}

}  // namespace

BENCHMARK(BM_CodecVfsReadAllPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainVfsReadAllPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodecDecryptPagesInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawEvpDecryptPerPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawEvpDecryptOneRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCountEncrypted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCountPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenLibrary1000Encrypted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenLibrary1000Plain)->Unit(benchmark::kMillisecond);

// --- The bundled sample library (data/sample), built once with the library tool ---------------------
// Reported: opening it (connection and in-memory copy), loading every definition from it, and
// building the object tree, each alone, and the three together as the program does at start-up.

namespace {

constexpr const char* kSampleKey = "sample bench key";

class CSampleLibrary {
public:
    static const CSampleLibrary& Get() {
        static const CSampleLibrary library;
        return library;
    }
    ~CSampleLibrary() { std::filesystem::remove_all(m_root); }

    const std::string& Folder() const { return m_folder; }

private:
    CSampleLibrary() {
        m_root =
            std::filesystem::temp_directory_path() / ("zephra-sample-bench-" + std::to_string(::getpid()));
        m_folder = (m_root / "SOD").string();
        SBuildSummary summary;
        std::string error;
        if (!BuildLibrary({SampleLibrarySource(), m_folder, true, kSampleKey}, summary, error)) {
            throw std::runtime_error("could not build the sample library: " + error);
        }
    }

    std::filesystem::path m_root;
    std::string m_folder;
};

bool OpenSample(CSODefDBReader& reader) {
    return reader.OpenLibrary(CSampleLibrary::Get().Folder(), kSampleKey);
}

// Loads every definition of the open library through the data factory; the number loaded.
int LoadEveryDefinition(CSODefDBReader& reader) {
    int loaded = 0;
    CQMSQLiteStmt ids = reader.Connection().Query("SELECT fObjId FROM memDB.tObjData");
    while (ids && ids.Step() == SQLITE_ROW) {
        CSODefArchive definition;
        const CVehHandle handle(static_cast<std::uint32_t>(std::stoul(ids.ColumnText(0))));
        if (reader.LoadObjectArchive(handle, definition) && CreateData(definition)) {
            ++loaded;
        }
    }
    return loaded;
}

void BM_SampleLibraryOpen(benchmark::State& state) {
    for (auto _ : state) {
        CSODefDBReader reader;
        if (!OpenSample(reader)) {
            state.SkipWithError("the sample library did not open");
            break;
        }
    }
}

void BM_SampleLibraryLoadEveryDefinition(benchmark::State& state) {
    CSODefDBReader reader;
    if (!OpenSample(reader)) {
        state.SkipWithError("the sample library did not open");
        return;
    }
    int loaded = 0;
    for (auto _ : state) {
        loaded = LoadEveryDefinition(reader);
    }
    state.counters["definitions"] = loaded;
}

void BM_SampleLibraryBuildTree(benchmark::State& state) {
    CSODefDBReader reader;
    if (!OpenSample(reader)) {
        state.SkipWithError("the sample library did not open");
        return;
    }
    for (auto _ : state) {
        BuildObjectTree(reader, CSODefObjectFilter());
    }
    state.counters["entries"] = static_cast<double>(SObjTreeTable::Instance().Items().size());
}

void BM_SampleLibraryOpenLoadTree(benchmark::State& state) {
    for (auto _ : state) {
        CSODefDBReader reader;
        if (!OpenSample(reader) || LoadEveryDefinition(reader) == 0) {
            state.SkipWithError("the sample library did not open or load");
            break;
        }
        BuildObjectTree(reader, CSODefObjectFilter());
    }
}

// The whole build of the sample library as `zph-lib build` runs it: read every source file, build
// every object, write the library and (argument 1) encrypt it. Expected well under one second.
void BM_SampleLibraryBuild(benchmark::State& state) {
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("zephra-sample-build-bench-" + std::to_string(::getpid()));
    const bool encrypt = state.range(0) != 0;
    int objects = 0;
    for (auto _ : state) {
        SBuildSummary summary;
        std::string error;
        if (!BuildLibrary({SampleLibrarySource(), out, encrypt, encrypt ? kSampleKey : ""}, summary, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        objects = summary.airplanes + summary.helicopters + summary.vehicles;
    }
    state.counters["objects"] = objects;
    std::filesystem::remove_all(out);
}

// The sample library crafted as a hostile one: keyless tables and `rows` objects whose headers do not
// read, each dropped from the in-memory lists as the library opens. The open stays linear in the rows:
// 20,000 of them took 6.5 s when each drop walked the whole copy.
void BM_OpenLibraryDroppingRejectedRows(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("zephra-rejected-bench-" + std::to_string(::getpid()) + "-" + std::to_string(rows));
    SBuildSummary summary;
    std::string error;
    if (!BuildLibrary({SampleLibrarySource(), folder, false, ""}, summary, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    {
        CQMSQLite db;
        const std::string count =
            "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < " +
            std::to_string(rows) + ") ";
        if (!db.Open((folder / CSODefDBReader::kLibraryFileName).string(), {}, ESQLiteOpenMode::kReadWrite) ||
            db.Exec("CREATE TABLE o2 AS SELECT * FROM tObjData; DROP TABLE tObjData;"
                    "ALTER TABLE o2 RENAME TO tObjData;"
                    "CREATE TABLE a2 AS SELECT * FROM tAttribData_1; DROP TABLE tAttribData_1;"
                    "ALTER TABLE a2 RENAME TO tAttribData_1;" +
                    count + "INSERT INTO tObjData(fObjId, fHead) SELECT 'X' || i, x'00' FROM r;" + count +
                    "INSERT INTO tAttribData_1(fObjId, fFilter) SELECT 'X' || i, 0 FROM r;") < 0) {
            state.SkipWithError("could not craft the library");
            return;
        }
    }
    for (auto _ : state) {
        CSODefDBReader reader;
        if (!reader.OpenLibrary(folder.string(), "")) {
            state.SkipWithError(reader.GetErrorText().c_str());
            break;
        }
    }
    state.counters["rows"] = rows;
    std::filesystem::remove_all(folder);
}

}  // namespace

BENCHMARK(BM_OpenLibraryDroppingRejectedRows)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleLibraryBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleLibraryOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleLibraryLoadEveryDefinition)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleLibraryBuildTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleLibraryOpenLoadTree)->Unit(benchmark::kMillisecond);
