// Fuzz target over the library reader on a damaged library file, read through the page codec VFS:
// opening, copying the tables into memory, localising texts, searching, reading headers, loading
// definitions through the repository and reading the change history must fail cleanly on any file.
// Input: byte 0 picks the form (0 the rest as a plain file; 1 and 2 the rest taken as plain pages
// and encrypted in the current or the legacy page-1 scheme, as a maker's library is); the rest is
// the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/sqlite_codec/page_cipher.h"
#include "platform/sqlite_codec/sqlite_codec.h"
#include "vehicles/library/db_reader.h"
#include "vehicles/library/library_texts.h"
#include "vehicles/library/object_repository.h"

namespace {

constexpr const char* kKey = "fuzz library key";

// The run's own folder for the library file: made afresh (never a name another user could take first)
// and removed when the fuzzer ends, which it does through exit(). The path is never destroyed, so that
// the exit handler can still read it.
const std::filesystem::path& FuzzFolder() {
    static const std::filesystem::path* const folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zephra-library-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("library_reader_fuzz: no temporary folder");
            std::abort();
        }
        const auto* made = new std::filesystem::path(pattern);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(FuzzFolder(), ignored);
        });
        return made;
    }();
    return *folder;
}

void EncryptPages(std::vector<std::uint8_t>& file, sqlite_codec::PageOneScheme scheme) {
    if (file.size() < 32) {
        return;
    }
    std::uint32_t pageSize =
        (static_cast<std::uint32_t>(file[16]) << 8) | (static_cast<std::uint32_t>(file[17]) << 16);
    if (!sqlite_codec::IsValidPageSize(pageSize)) {
        pageSize = 512;
    }
    static const auto secrets =
        std::make_shared<const sqlite_codec::PageSecretCache>(*sqlite_codec::DeriveCipherKey(kKey));
    sqlite_codec::PageCipher cipher(secrets);
    for (std::size_t start = 0; start + pageSize <= file.size(); start += pageSize) {
        static_cast<void>(cipher.EncryptPage(static_cast<std::uint32_t>(start / pageSize + 1),
                                             file.data() + start, pageSize, scheme));
    }
}

void ReadEverything(CSODefDBReader& reader) {
    static_cast<void>(reader.GetLibraryVersion());
    static_cast<void>(reader.GetLibraryDescription());
    static_cast<void>(reader.GetProperty("Key;A"));
    SSODefLibHistory history;
    static_cast<void>(reader.ReadLibraryHistory(history));
    for (int id = 0; id < 4; ++id) {
        static_cast<void>(GetLibraryText(id));
        static_cast<void>(GetServiceArrTypeText(id));
    }
    SLibQuery query;
    query.Columns.push_back(SLibQueryColumn{134, 1, 0, 1, {}});
    query.Columns.push_back(SLibQueryColumn{109, 0, 0, -1, {}});
    SLibQueryCursor cursor;
    SLibQueryRow row;
    for (int rows = 0; rows < 20 && reader.QueryObjects(cursor, query, row); ++rows) {
        CSODefObjectInfo header;
        static_cast<void>(reader.ReadObjectInfo(row.Header.Handle, header));
        static_cast<void>(reader.GetObjectAttr134(row.Header.Handle));
        std::string reason;
        static_cast<void>(GetDataByHandle(row.Header.Handle, reason));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > (1U << 20)) {
        return 0;
    }
    std::vector<std::uint8_t> file(data + 1, data + size);
    const int mode = data[0] % 3;
    if (mode != 0) {
        EncryptPages(
            file, mode == 1 ? sqlite_codec::PageOneScheme::kCurrent : sqlite_codec::PageOneScheme::kLegacy);
    }
    const std::filesystem::path path = FuzzFolder() / CSODefDBReader::kLibraryFileName;
    if (FILE* out = std::fopen(path.string().c_str(), "wb")) {
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
    } else {
        return 0;
    }
    {
        CSODefDBReader reader;
        if (reader.OpenLibrary(FuzzFolder().string(), kKey)) {
            ReadEverything(reader);
        }
        reader.Close();
    }
    std::remove(path.string().c_str());
    return 0;
}
