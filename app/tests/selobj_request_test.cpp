// The command line's object request and the arguments the program takes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/selobj_request.h"

namespace {

TEST(SelobjRequestTest, CommandLinesGiveTheRequestedId) {
    struct Case {
        const char* line;
        std::uint32_t id;
    };
    const Case cases[] = {
        {"SELOBJ=123", 123},
        {"selobj=123", 123},
        {"Selobj= 123", 123},
        {"Selobj=  123  ", 123},
        {"/selobj=123", 123},
        {"-selobj=123", 123},
        {"--SelObj=123", 123},
        {"-platform offscreen selobj=1008", 1008},  // anywhere in the line
        {"selobj=+42", 42},
        {"selobj=12abc", 12},
        {"selobj=12 34", 12},
        {"selobj=", 0},
        {"selobj=abc", 0},
        {"selobj= ", 0},
        {"selobj=-5", 0},  // no object has a negative id
        {"selobj=2147483647", 2147483647},
        {"selobj=2147483648", 0},  // beyond int: no request rather than a wrapped id
        {"selobj=99999999999", 0},
        {"selobj=99999999999999999999999", 0},
        {"selobj 123", 0},
        {"", 0},
        {"/tmp/file.zph", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseSelobjRequest(c.line), c.id) << '"' << c.line << '"';
    }
}

TEST(SelobjRequestTest, JoinsTheArgumentsAfterTheProgramWithBlanks) {
    std::vector<std::string> words = {"zephra", "Selobj=", "123"};
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    EXPECT_EQ(JoinCommandLine(3, argv.data()), "Selobj= 123");
    EXPECT_EQ(ParseSelobjRequest(JoinCommandLine(3, argv.data())), 123u);
    EXPECT_EQ(JoinCommandLine(1, argv.data()), "");
}

TEST(SelobjRequestTest, OnlyTheRequestIsAnAcceptedArgument) {
    for (const char* arg :
         {"selobj=123", "SELOBJ=123", "Selobj=", "/selobj=123", "-selobj=123", "--selobj=1", "selobj=abc"}) {
        EXPECT_TRUE(IsAcceptedArgument(arg)) << arg;
    }
    for (const char* arg : {"", "/tmp/some.file", "document.zph", "123", "-x", "/tmp/selobj=1", "xselobj=1",
                            "selobj", "selobj:1", "//selobj=1"}) {
        EXPECT_FALSE(IsAcceptedArgument(arg)) << arg;
    }
}

// The first argument must start the request; what follows it is the rest of the request's line.
TEST(SelobjRequestTest, OnlyAFirstArgumentThatIsNoRequestIsRefused) {
    struct Case {
        std::vector<std::string> arguments;  // after the program
        std::optional<std::string> refused;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{"selobj=123"}, std::nullopt},
        {{"Selobj=", "123"}, std::nullopt},
        {{"Selobj=", "123", "and", "more"}, std::nullopt},
        {{"/selobj=1", "/tmp/some.file"}, std::nullopt},
        {{"/tmp/some.file"}, "/tmp/some.file"},
        {{"123", "selobj=1"}, "123"},
        {{"", "selobj=1"}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words = {"zephra"};
        words.insert(words.end(), c.arguments.begin(), c.arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        EXPECT_EQ(FindRefusedArgument(static_cast<int>(argv.size()), argv.data()), c.refused)
            << JoinCommandLine(static_cast<int>(argv.size()), argv.data());
    }
}

}  // namespace
