// zph-lib: builds object libraries from readable definitions and shows built libraries.
//   zph-lib build SOURCE_DIR OUT_DIR (--key-from-settings | --key-file FILE | --plain)
//   zph-lib dump LIBRARY [--object ID] [--key-from-settings | --key-file FILE]
//   zph-lib tree LIBRARY [--regulation icao|easa|faa] [--units m|ft] [--key-from-settings | --key-file FILE]
// LIBRARY is the folder of ObjectLibrary.zph3obj. FILE holds the key on its first line; "-" reads it
// from standard input. The key is never taken from the command line, which the process list shows.
// Without a key option, dump and tree take the key from the machine settings when they hold one and
// open an unencrypted library otherwise.
// --help (or -h, help) prints the usage on standard output.
// Exit status: 0 done, 1 failed (the reason on stderr), 2 wrong arguments.
// The tool settles its environment as zephra does (CRunEnvironment): run by the super-user or in
// another user's environment it keeps only the list of what it needs, and so reads no machine
// settings, OpenSSL configuration or module another user put in its way.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include <json/value.h>

#include "geometry/unit_server.h"
#include "services/run_environment.h"
#include "tools/zph-lib/library_build.h"
#include "tools/zph-lib/library_dump.h"
#include "tools/zph-lib/library_key.h"
#include "tools/zph-lib/source_writer.h"
#include "tools/zph-lib/tree_listing.h"
#include "vehicles/library/aerodrome_codes.h"

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

constexpr const char* kUsageText =
    "usage: zph-lib build SOURCE_DIR OUT_DIR (--key-from-settings | --key-file FILE | --plain)\n"
    "       zph-lib dump LIBRARY [--object ID] [--key-from-settings | --key-file FILE]\n"
    "       zph-lib tree LIBRARY [--regulation icao|easa|faa] [--units m|ft]\n"
    "                    [--key-from-settings | --key-file FILE]\n"
    "FILE holds the library key on its first line; - reads it from standard input.\n";

int Usage(const std::string& problem) {
    std::cerr << "zph-lib: " << problem << "\n" << kUsageText;
    return kUsage;
}

int Failed(const std::string& error) {
    std::cerr << "zph-lib: " << error << "\n";
    return kFailed;
}

// The command's words: positional arguments and "--name value" / "--flag" options.
struct SArguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
};

// `valued` lists the options that take a value; every other option must be in `flags`.
bool ParseArguments(const std::vector<std::string>& words, const std::vector<std::string>& valued,
                    const std::vector<std::string>& flags, SArguments& arguments, std::string& problem) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word.rfind("--", 0) != 0) {
            arguments.positional.push_back(word);
        } else if (std::find(valued.begin(), valued.end(), word) != valued.end()) {
            if (i + 1 == words.size()) {
                problem = word + " needs a value";
                return false;
            }
            arguments.options[word] = words[++i];
        } else if (std::find(flags.begin(), flags.end(), word) != flags.end()) {
            arguments.options[word] = "";
        } else if (word == "--key") {
            problem =
                "the key is not taken from the command line (the process list shows it): "
                "use --key-file FILE or --key-file - for standard input";
            return false;
        } else {
            problem = "unknown option " + word;
            return false;
        }
    }
    return true;
}

// The key the options ask for. Without a key option, `fallbackToSettings` tries the settings and
// gives an empty key when they hold none.
bool ChooseKey(const SArguments& arguments, bool fallbackToSettings, std::string& key, std::string& error) {
    const bool fromSettings = arguments.options.count("--key-from-settings") != 0;
    const bool given = arguments.options.count("--key-file") != 0;
    if (fromSettings && given) {
        error = "give either --key-file or --key-from-settings";
        return false;
    }
    if (given) {
        return ReadLibraryKeyFromFile(arguments.options.at("--key-file"), key, error);
    }
    if (fromSettings) {
        return ReadLibraryKeyFromSettings(key, error);
    }
    if (fallbackToSettings) {
        std::string ignored;
        if (!ReadLibraryKeyFromSettings(key, ignored)) {
            key.clear();
        }
    }
    return true;
}

int Build(const std::vector<std::string>& words) {
    SArguments arguments;
    std::string problem;
    if (!ParseArguments(words, {"--key-file"}, {"--key-from-settings", "--plain"}, arguments, problem)) {
        return Usage(problem);
    }
    if (arguments.positional.size() != 2) {
        return Usage("build takes SOURCE_DIR and OUT_DIR");
    }
    SBuildOptions options;
    options.sourceFolder = arguments.positional[0];
    options.outputFolder = arguments.positional[1];
    options.encrypt = arguments.options.count("--plain") == 0;
    const bool keyOption =
        arguments.options.count("--key-file") + arguments.options.count("--key-from-settings") != 0;
    if (options.encrypt != keyOption) {
        return Usage("build needs exactly one of --key-from-settings, --key-file FILE and --plain");
    }
    std::string error;
    if (options.encrypt && !ChooseKey(arguments, false, options.key, error)) {
        return Failed(error);
    }
    SBuildSummary summary;
    if (!BuildLibrary(options, summary, error)) {
        return Failed(error);
    }
    std::cout << "zph-lib: built " << summary.library.string() << " with " << summary.airplanes
              << " airplanes and " << summary.helicopters << " helicopters"
              << (options.encrypt ? " (encrypted)" : " (unencrypted)") << "\n";
    return 0;
}

int Dump(const std::vector<std::string>& words) {
    SArguments arguments;
    std::string problem;
    if (!ParseArguments(words, {"--key-file", "--object"}, {"--key-from-settings"}, arguments, problem)) {
        return Usage(problem);
    }
    if (arguments.positional.size() != 1) {
        return Usage("dump takes one LIBRARY folder");
    }
    SDumpOptions options;
    options.library = arguments.positional[0];
    if (arguments.options.count("--object") != 0) {
        const std::string& id = arguments.options.at("--object");
        const std::from_chars_result read =
            std::from_chars(id.data(), id.data() + id.size(), options.objectId);
        if (read.ec != std::errc() || read.ptr != id.data() + id.size() || options.objectId <= 0) {
            return Usage("--object takes a library id");
        }
    }
    std::string error;
    Json::Value dump;
    if (!ChooseKey(arguments, true, options.key, error) || !DumpLibrary(options, dump, error)) {
        return Failed(error);
    }
    std::cout << FormatJson(dump);
    return 0;
}

int Tree(const std::vector<std::string>& words) {
    SArguments arguments;
    std::string problem;
    if (!ParseArguments(words, {"--key-file", "--regulation", "--units"}, {"--key-from-settings"}, arguments,
                        problem)) {
        return Usage(problem);
    }
    if (arguments.positional.size() != 1) {
        return Usage("tree takes one LIBRARY folder");
    }
    STreeOptions options;
    options.library = arguments.positional[0];
    const std::map<std::string, int> regulations = {
        {"icao", regulation::kIcao}, {"easa", regulation::kEasa}, {"faa", regulation::kFaa}};
    const std::map<std::string, int> units = {{"m", kUnitMeter}, {"ft", kUnitFeet}};
    const std::string regulationName =
        arguments.options.count("--regulation") ? arguments.options.at("--regulation") : "icao";
    const std::string unitName = arguments.options.count("--units") ? arguments.options.at("--units") : "m";
    if (regulations.count(regulationName) == 0 || units.count(unitName) == 0) {
        return Usage("--regulation takes icao, easa or faa; --units takes m or ft");
    }
    options.regulation = regulations.at(regulationName);
    options.lengthUnit = units.at(unitName);
    std::string error;
    std::string listing;
    if (!ChooseKey(arguments, true, options.key, error) || !ListObjectTree(options, listing, error)) {
        return Failed(error);
    }
    std::cout << listing;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The C library, OpenSSL and SQLite read the environment as they start.
    const CRunEnvironment environment({"zph-lib", false, 0});
    const std::vector<std::string> words(argv + std::min(argc, 2), argv + argc);
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kUsageText;
        return 0;
    }
    try {
        if (command == "build") {
            return Build(words);
        }
        if (command == "dump") {
            return Dump(words);
        }
        if (command == "tree") {
            return Tree(words);
        }
    } catch (const std::exception& e) {
        // The commands report their errors themselves; this catches what the libraries below throw
        // (memory, file system), so that the tool still ends with a message and status 1.
        return Failed(std::string("unexpected failure: ") + e.what());
    }
    return Usage(command.empty() ? "no command" : "unknown command " + command);
}
