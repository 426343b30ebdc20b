// The sample library's README shows the library tool's commands with the options the tool takes: the
// tool itself (a real process) prints its usage, and each command's options must be the README's.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "tools/zph-lib/tests/zphlib_test_util.h"

using namespace zphlib_test;

namespace {

// The "--" options of each command in lines naming "zph-lib <command>"; a line without the tool's
// name continues the command before it.
std::map<std::string, std::set<std::string>> OptionsByCommand(const std::string& text) {
    std::map<std::string, std::set<std::string>> options;
    std::istringstream lines(text);
    std::string line;
    std::string command;
    while (std::getline(lines, line)) {
        const std::size_t tool = line.find("zph-lib ");
        if (tool != std::string::npos) {
            std::istringstream words(line.substr(tool + 8));
            words >> command;
            options[command];
        }
        std::istringstream words(line.substr(0, line.find('#')));
        std::string word;
        while (words >> word) {
            const std::size_t dashes = word.find("--");
            if (dashes == std::string::npos || command.empty()) {
                continue;
            }
            const std::size_t end = word.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", dashes + 2);
            options[command].insert(word.substr(dashes, end == std::string::npos ? end : end - dashes));
        }
    }
    return options;
}

// The text between the first pair of ``` lines.
std::string FirstCodeBlock(const std::string& markdown) {
    const std::size_t open = markdown.find("```");
    const std::size_t start = markdown.find('\n', open);
    const std::size_t close = markdown.find("```", start);
    return open == std::string::npos || close == std::string::npos ? std::string()
                                                                   : markdown.substr(start, close - start);
}

std::string ToolUsage() {
    std::string text;
    if (FILE* tool = ::popen((std::string("'") + ZPHLIB_PROGRAM + "' 2>&1").c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, tool) != nullptr) {
            text += buffer;
        }
        ::pclose(tool);
    }
    return text;
}

}  // namespace

TEST(SampleReadme, ShowsTheToolsCommandsWithTheOptionsTheyTake) {
    std::ifstream in(SourceDir() / "data/sample/README.md");
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string usage = ToolUsage();
    const auto toolOptions = OptionsByCommand(usage);
    ASSERT_EQ(toolOptions.size(), 3u) << usage;
    EXPECT_EQ(OptionsByCommand(FirstCodeBlock(readme)), toolOptions) << usage;
}
