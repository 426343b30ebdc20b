#include "tools/zph-lib/library_build.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "geometry/archive.h"
#include "platform/markup/markup_escape.h"
#include "tools/zph-lib/definition_builder.h"
#include "tools/zph-lib/library_attributes.h"
#include "tools/zph-lib/source_reader.h"
#include "tools/zph-lib/vehicle_builder.h"
#include "vehicles/library/db_reader.h"
#include "vehicles/library/factory_registry.h"
#include "vehicles/library/writer/library_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kMajorVersion = 3;  // libraries show as 3.<version>

// Removes the temporary files of a build unless the build kept them.
class CTemporaryFiles {
public:
    ~CTemporaryFiles() {
        for (const fs::path& path : m_paths) {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    }
    fs::path Add(const fs::path& path) {
        std::error_code ignored;
        fs::remove(path, ignored);  // a leftover of an earlier build of the same process id
        m_paths.push_back(path);
        return path;
    }

private:
    std::vector<fs::path> m_paths;
};

struct SBuiltObject {
    std::unique_ptr<CSODefDataBase> data;
    AttributeValues attributes;
    int ownTable = 0;  // the attribute table of the object's kind; 0: none (ground vehicles)
    std::string file;  // the source file it was built from
};

// The library text id of each service type's name, numbered after the makers' texts.
int ServiceTypeTextId(const std::map<std::string, int>& makerTexts, std::size_t index) {
    return static_cast<int>(makerTexts.size() + index + 1);
}

template <class TData, class TSource, class TBuild>
bool BuildVehicles(const std::vector<TSource>& sources, const std::vector<std::string>& files,
                   const SLibrarySource& library, TBuild build, std::vector<SBuiltObject>& objects,
                   std::string& error) {
    for (std::size_t i = 0; i < sources.size(); ++i) {
        auto data = std::make_unique<TData>();
        if (!build(sources[i], library, *data, error)) {
            error = files[i] + ": " + error;
            return false;
        }
        objects.push_back({std::move(data), {}, 0, files[i]});
    }
    return true;
}

// The library text id of each maker, numbered from 1 in name order.
std::map<std::string, int> MakerTexts(const SLibrarySources& sources) {
    std::map<std::string, int> texts;
    for (const SAirplaneSource& a : sources.airplanes) {
        texts.emplace(a.maker, 0);
    }
    for (const SHelicopterSource& h : sources.helicopters) {
        texts.emplace(h.maker, 0);
    }
    int id = 0;
    for (auto& [maker, textId] : texts) {
        textId = ++id;
    }
    return texts;
}

bool BuildObjects(const SLibrarySources& sources, const std::map<std::string, int>& makerTexts,
                  std::vector<SBuiltObject>& objects, std::string& error) {
    for (std::size_t i = 0; i < sources.airplanes.size(); ++i) {
        auto airplane = std::make_unique<CSODefDataAirplane>();
        if (!BuildAirplane(sources.airplanes[i], sources.library, *airplane, error)) {
            error = sources.airplaneFiles[i] + ": " + error;
            return false;
        }
        AttributeValues attributes = AirplaneAttributes(*airplane, makerTexts.at(sources.airplanes[i].maker));
        objects.push_back(
            {std::move(airplane), std::move(attributes), kAirplaneAttributeTable, sources.airplaneFiles[i]});
    }
    for (std::size_t i = 0; i < sources.helicopters.size(); ++i) {
        auto helicopter = std::make_unique<CSODefDataHelicopter>();
        if (!BuildHelicopter(sources.helicopters[i], sources.library, *helicopter, error)) {
            error = sources.helicopterFiles[i] + ": " + error;
            return false;
        }
        AttributeValues attributes =
            HelicopterAttributes(*helicopter, makerTexts.at(sources.helicopters[i].maker));
        objects.push_back({std::move(helicopter), std::move(attributes), kHelicopterAttributeTable,
                           sources.helicopterFiles[i]});
    }
    if (!BuildVehicles<CSODefDataTruck>(sources.trucks, sources.truckFiles, sources.library, BuildTruck,
                                        objects, error) ||
        !BuildVehicles<CSODefDataTrailer>(sources.trailers, sources.trailerFiles, sources.library,
                                          BuildTrailer, objects, error) ||
        !BuildVehicles<CSODefDataCombination>(sources.combinations, sources.combinationFiles, sources.library,
                                              BuildCombination, objects, error)) {
        return false;
    }
    for (const SBuiltObject& object : objects) {
        if (!CheckProgramReads(*object.data, error)) {
            error = object.file + ": " + error;
            return false;
        }
    }
    return true;
}

SSODefLibHistory History(const SLibrarySource& library) {
    const COleDateValue date{OleDateOf(library.releaseDate), COleDateValue::kValid};
    SSODefLibHistory history;
    // The version suffix stays empty: the history prints it right after the version number.
    history.Releases.push_back({kMajorVersion, static_cast<std::uint32_t>(library.version), std::string(),
                                static_cast<std::uint32_t>(library.build), date, library.releaseNotes});
    // The entry the objects' first revisions name by its key.
    history.Changes.push_back(
        {date, "", "New object", "First entry of the type in the library", kNewObjectChangeKey, 0, 0});
    return history;
}

// The release notes page that the About box links to and that library packages carry.
std::string ReleaseNotesPage(const SLibrarySource& library) {
    char version[32];
    std::snprintf(version, sizeof version, "%u.%03d", kMajorVersion, library.version);
    const std::string title = "Library " + std::string(version) + " release notes";
    return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + title +
           "</title>\n</head>\n<body>\n<h1>" + title + "</h1>\n<p>Released " +
           markup::Escaped(library.releaseDate, markup::EMarkupPlace::kText) + "</p>\n<p>" +
           markup::Escaped(library.releaseNotes, markup::EMarkupPlace::kText) + "</p>\n</body>\n</html>\n";
}

// Made exclusively and never through a link, as the library file beside it is.
bool WriteReleaseNotes(const fs::path& path, const SLibrarySource& library, std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    std::FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (file == nullptr) {
        error = "create the release notes " + path.string() + ": " + std::strerror(errno);
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    const std::string page = ReleaseNotesPage(library);
    const bool written = std::fwrite(page.data(), 1, page.size(), file) == page.size();
    if (std::fclose(file) != 0 || !written) {
        error = "write the release notes " + path.string();
        return false;
    }
    return true;
}

bool WriteLibrary(const fs::path& path, const SLibrarySources& sources,
                  const std::map<std::string, int>& makerTexts, const std::vector<SBuiltObject>& objects,
                  std::string& error) {
    CSODefLibraryWriter writer;
    bool ok = writer.Create(path.string()) &&
              writer.SetHeaderValue(CSODefDBReader::kHeaderVersion, sources.library.version) &&
              writer.SetHeaderValue(CSODefDBReader::kHeaderNumber2, sources.library.build) &&
              writer.SetHeaderValue(CSODefDBReader::kHeaderDescription, sources.library.description) &&
              writer.SetHeaderValue(CSODefDBReader::kHeaderDrawingsFile, std::string()) &&
              writer.SetHistory(History(sources.library));
    for (const SAttributeDeclaration& attribute : AttributeDeclarations()) {
        ok = ok && writer.AddAttribute(attribute.id, attribute.valueType, attribute.name);
    }
    for (const auto& [maker, textId] : makerTexts) {
        ok = ok && writer.AddText(textId, maker);
    }
    const std::vector<SServiceTypeSource>& types = sources.library.serviceTypes;
    for (std::size_t i = 0; i < types.size(); ++i) {
        const int textId = ServiceTypeTextId(makerTexts, i);
        ok = ok && writer.AddText(textId, types[i].name) && writer.AddServiceArrType(types[i].type, textId);
    }
    for (const SBuiltObject& object : objects) {
        const CVehHandle handle = object.data->m_objectInfo.Handle;
        ok = ok && writer.AddObject(*object.data, object.data->m_objectInfo.Name);
        // The object's rows in the other kinds' tables stay out of lists and searches.
        for (int table = 1; ok && table <= 4; ++table) {
            if (table != object.ownTable &&
                writer.Connection().ExecBound(
                    "UPDATE tAttribData_" + std::to_string(table) + " SET fFilter=1 WHERE fObjId=?",
                    handle.ToString()) < 0) {
                error = "hide object " + handle.ToString() + " in table " + std::to_string(table) + ": " +
                        writer.Connection().GetErrorText();
                return false;
            }
        }
        for (const auto& [attribute, value] : object.attributes) {
            ok = ok && writer.SetAttributeValue(handle, attribute, value);
        }
    }
    ok = ok && writer.Finish();
    if (!ok) {
        error = "write the library " + path.string() + ": " + writer.GetErrorText();
    }
    return ok;
}

}  // namespace

bool CheckProgramReads(const CSODefDataBase& data, std::string& error) {
    CSODefArchive definition;
    if (!data.Write(definition)) {
        error = "the definition cannot be stored: " + definition.GetErrorText();
        return false;
    }
    if (!CreateData(definition)) {
        error = "the program's reader refuses the definition: " + ArchiveErrorToString(definition.GetError());
        return false;
    }
    return true;
}

bool BuildLibrary(const SBuildOptions& options, SBuildSummary& summary, std::string& error) {
    SLibrarySources sources;
    return ReadLibrarySources(options.sourceFolder, sources, error) &&
           BuildLibraryFromSources(sources, options, summary, error);
}

bool BuildLibraryFromSources(const SLibrarySources& sources, const SBuildOptions& options,
                             SBuildSummary& summary, std::string& error) {
    const std::map<std::string, int> makerTexts = MakerTexts(sources);
    std::vector<SBuiltObject> objects;
    if (!BuildObjects(sources, makerTexts, objects, error)) {
        return false;
    }
    if (options.encrypt && options.key.empty()) {
        error = "no library key to encrypt with";
        return false;
    }

    std::error_code fsError;
    fs::create_directories(options.outputFolder, fsError);
    if (fsError) {
        error = "create the output folder " + options.outputFolder.string() + ": " + fsError.message();
        return false;
    }
    const fs::path target = options.outputFolder / CSODefDBReader::kLibraryFileName;
    const std::string temporary =
        "." + std::string(CSODefDBReader::kLibraryFileName) + "." + std::to_string(::getpid());
    CTemporaryFiles temporaries;
    const fs::path plain = temporaries.Add(options.outputFolder / (temporary + ".plain"));
    if (!WriteLibrary(plain, sources, makerTexts, objects, error)) {
        return false;
    }
    fs::path finished = plain;
    if (options.encrypt) {
        finished = temporaries.Add(options.outputFolder / (temporary + ".encrypted"));
        std::string codecError;
        if (!EncryptLibrary(plain.string(), finished.string(), options.key,
                            sqlite_codec::PageOneScheme::kCurrent, &codecError)) {
            error = "encrypt the library: " + codecError;
            return false;
        }
    }
    const fs::path notes = temporaries.Add(options.outputFolder / (temporary + ".notes"));
    if (!WriteReleaseNotes(notes, sources.library, error)) {
        return false;
    }
    fs::rename(finished, target, fsError);
    if (fsError) {
        error = "move the library into place as " + target.string() + ": " + fsError.message();
        return false;
    }
    const fs::path notesTarget = options.outputFolder / CSODefDBReader::kReleaseNotesFileName;
    fs::rename(notes, notesTarget, fsError);
    if (fsError) {
        error = "move the release notes into place as " + notesTarget.string() + ": " + fsError.message();
        return false;
    }
    summary = {
        static_cast<int>(sources.airplanes.size()), static_cast<int>(sources.helicopters.size()),
        static_cast<int>(sources.trucks.size() + sources.trailers.size() + sources.combinations.size()),
        target};
    return true;
}
