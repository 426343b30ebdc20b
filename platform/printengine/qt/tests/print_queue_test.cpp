// A job handed to a queue is followed in the background for a bounded time: on a print service of the
// test's own, a job that waits on a stopped queue is told when nobody accepted that it waits, and told
// nothing when the user did, the watch ending once its limit has passed; a watch that ends while it
// follows tells nothing.
#include "platform/printengine/qt/print_queue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/printengine/testing/print_service.h"
#include "testing/temp_folder.h"
#include "testing/test_waits.h"

namespace printengine {
namespace {

// What a watch told and logged, from its thread.
struct SHeard {
    std::mutex mutex;
    std::vector<std::string> told;
    std::string log;

    CJobWatch::Teller Teller() {
        return [this](const std::string& text) {
            const std::lock_guard<std::mutex> lock(mutex);
            told.push_back(text);
        };
    }
    CJobWatch::Logger Logger() {
        return [this](const std::string& line) {
            const std::lock_guard<std::mutex> lock(mutex);
            log += line + "\n";
        };
    }
};

TEST(JobWatch, AJobWaitingOnAStoppedQueueIsToldUnlessItMayWaitAndIsFollowedForABoundedTime) {
    testing::CPrintService service;
    ASSERT_EQ(service.Error(), "");
    ASSERT_EQ(service.Tool({"lpadmin", "-p", "Plotter", "-v", "file:///dev/null", "-E"}), "")
        << service.Log();
    ASSERT_EQ(service.Tool({"cupsdisable", "-r", "Stopped for service", "Plotter"}), "");
    service.ServeThisProcess();
    CTempFolder folder;
    const std::string file = folder.File("pages.pdf");
    std::ofstream(file) << "%PDF-1.4\n%%EOF\n";

    const struct {
        const char* name;
        bool waitingAccepted;
        std::chrono::milliseconds limit;
        bool endEarly;  // the watch is ended as soon as it follows the job
        std::vector<std::string> told;
        const char* logged;
    } cases[] = {
        {"StoppedAfterTheDialog",
         false,
         std::chrono::minutes(10),
         false,
         {"The print job N on the printer \"Plotter\" waits: the printer has stopped: Stopped for service."},
         ""},
        {"WaitingAccepted", true, std::chrono::milliseconds(500), false, {}, "it has not printed yet"},
        {"EndedWhileFollowing", true, std::chrono::minutes(10), true, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SHandedJob job;
        job.queue = "Plotter";
        job.after = LastJobId("Plotter");
        job.name = std::string("Zephra 3 ") + c.name;
        job.waitingAccepted = c.waitingAccepted;
        ASSERT_EQ(service.Tool({"lp", "-d", "Plotter", "-t", job.name, file}), "");
        SHeard heard;
        auto watch = std::make_unique<CJobWatch>(job, std::chrono::milliseconds(20), c.limit, heard.Teller(),
                                                 heard.Logger());
        if (c.endEarly) {
            ASSERT_TRUE(test_waits::PollUntil([&] {
                const std::lock_guard<std::mutex> lock(heard.mutex);
                return heard.log.find("following print job") != std::string::npos;
            }));
            watch.reset();
        } else {
            ASSERT_TRUE(test_waits::PollUntil([&] { return watch->Ended(); }));
        }
        const std::lock_guard<std::mutex> lock(heard.mutex);
        std::vector<std::string> told = heard.told;
        for (std::string& text : told) {
            const std::size_t number = text.find("job ") + 4;
            text.replace(number, text.find(' ', number) - number, "N");
        }
        EXPECT_EQ(told, c.told) << heard.log;
        EXPECT_NE(heard.log.find(c.logged), std::string::npos) << heard.log;
        static_cast<void>(service.Tool({"cancel", "-a", "Plotter"}));
    }
}

}  // namespace
}  // namespace printengine
