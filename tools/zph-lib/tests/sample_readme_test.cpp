// The sample library's README shows the library tool's commands with the options the tool takes: the
// tool itself (a real process) prints its usage, and each command's options must be the README's.
// The tool prints that usage when asked for help and when it is given no command it knows.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/program_run.h"
#include "testing/test_waits.h"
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

struct SToolRun {
    std::string output;  // standard output, and standard error when `withErrors`
    int status = -1;     // the exit status; -1 when the tool did not end normally
};

// The tool run as the tests start every program (testing/program_run.h).
SToolRun RunTool(const std::string& arguments, bool withErrors) {
    std::vector<std::string> words;
    std::istringstream split(arguments);
    for (std::string word; split >> word;) {
        words.push_back(word);
    }
    const test_process::SProgramRun run =
        test_process::CProgramRun().Run(ZPHLIB_PROGRAM, words, withErrors, test_waits::kWait);
    return {run.output, run.ended && WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1};
}

}  // namespace

TEST(SampleReadme, ShowsTheToolsCommandsWithTheOptionsTheyTake) {
    std::ifstream in(SourceDir() / "data/sample/README.md");
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string usage = RunTool("--help", false).output;
    const auto toolOptions = OptionsByCommand(usage);
    ASSERT_EQ(toolOptions.size(), 3u) << usage;
    EXPECT_EQ(OptionsByCommand(FirstCodeBlock(readme)), toolOptions) << usage;
}

// Asked for help the tool prints its usage on standard output and succeeds; without a command, or
// with one it does not know, it says so before the usage and ends with status 2.
TEST(ToolUsage, HelpSucceedsAndAMissingOrUnknownCommandPrintsTheUsage) {
    const struct {
        const char* arguments;
        bool withErrors;
        const char* first;
        int status;
    } cases[] = {
        {"--help", false, "usage: zph-lib build ", 0},
        {"-h", false, "usage: zph-lib build ", 0},
        {"", true, "zph-lib: no command\nusage: zph-lib build ", 2},
        {"list", true, "zph-lib: unknown command list\nusage: zph-lib build ", 2},
    };
    for (const auto& c : cases) {
        const SToolRun run = RunTool(c.arguments, c.withErrors);
        EXPECT_EQ(run.status, c.status) << "zph-lib " << c.arguments;
        // A run of the super-user first says what it keeps of its environment.
        std::string output = run.output;
        if (const std::size_t line = output.find("; it keeps only "); line != std::string::npos) {
            output.erase(0, output.find('\n', line) + 1);
        }
        EXPECT_EQ(output.rfind(c.first, 0), 0u) << "zph-lib " << c.arguments << ":\n" << run.output;
        EXPECT_NE(run.output.find("zph-lib tree LIBRARY"), std::string::npos) << run.output;
    }
}
