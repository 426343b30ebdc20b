#include "tools/zph-lib/library_open.h"

bool OpenLibraryFolder(CSODefDBReader& reader, const std::filesystem::path& folderOrFile,
                       std::string_view key, std::string& error) {
    std::filesystem::path folder = folderOrFile;
    if (folder.filename() == CSODefDBReader::kLibraryFileName) {
        folder = folder.parent_path();
    }
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(folder / CSODefDBReader::kLibraryFileName, ignored)) {
        error = "no library " + (folder / CSODefDBReader::kLibraryFileName).string();
        return false;
    }
    if (!reader.OpenLibrary(folder.string(), key)) {
        error = "cannot open the library in " + folder.string() + ": " + reader.GetErrorText();
        return false;
    }
    return true;
}
