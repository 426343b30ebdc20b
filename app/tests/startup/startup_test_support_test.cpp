// The start-up tests' own support: a test user's folders change this process's XDG_DATA_HOME only
// while they live, also when the test that made them fails.
#include <gtest/gtest-spi.h>

#include <cstdlib>
#include <string>

#include "app/tests/startup/startup_test_support.h"
#include "testing/scoped_environment.h"

namespace {

using namespace startup_test;

std::string g_dataHomeWhileTheyLived;  // what a failing test with a user's folders saw

void FailWithTheUsersFolders() {
    const CUserFolders user;
    g_dataHomeWhileTheyLived = std::getenv("XDG_DATA_HOME");
    FAIL() << "failed with the user's folders in place";
}

TEST(UserFolders, PutXdgDataHomeBackAlsoWhenTheTestFails) {
    const CScopedEnvironment before("XDG_DATA_HOME", std::string("/the/data/home/before"));
    EXPECT_FATAL_FAILURE(FailWithTheUsersFolders(), "failed with the user's folders in place");
    EXPECT_NE(g_dataHomeWhileTheyLived.find("/share"), std::string::npos) << g_dataHomeWhileTheyLived;
    EXPECT_STREQ(std::getenv("XDG_DATA_HOME"), "/the/data/home/before");
}

}  // namespace
