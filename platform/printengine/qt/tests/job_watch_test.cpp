// A job handed over is followed in the background for a bounded time, on a print service of the
// test's own: a job that waits on a stopped queue is told when nobody accepted that it waits, and told
// nothing when the user did, the watch ending once its limit has passed; a job held is told as one that
// can be cancelled, and cancelling takes it out of the queue; a watch that ends while it follows tells
// nothing.
#include "platform/printengine/qt/job_watch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/printengine/qt/print_queue.h"
#include "platform/printengine/testing/print_service.h"
#include "testing/temp_folder.h"
#include "testing/test_waits.h"

namespace printengine {
namespace {

// What a watch told and logged, from its thread.
struct SHeard {
    std::mutex mutex;
    std::vector<SJobTrouble> told;
    std::string log;

    CJobWatch::Teller Teller() {
        return [this](const SJobTrouble& trouble) {
            const std::lock_guard<std::mutex> lock(mutex);
            told.push_back(trouble);
        };
    }
    CJobWatch::Logger Logger() {
        return [this](const std::string& line) {
            const std::lock_guard<std::mutex> lock(mutex);
            log += line + "\n";
        };
    }
};

TEST(JobWatch, AJobThatWaitsIsToldUnlessItMayWaitAndOneHeldCanBeCancelled) {
    testing::CPrintService service;
    ASSERT_EQ(service.Error(), "");
    ASSERT_EQ(service.Tool({"lpadmin", "-p", "Plotter", "-v", "file:///dev/null", "-E"}), "")
        << service.Log();
    // A printer with a fault, whose queue gives up a job that fails.
    ASSERT_EQ(service.AddBackend("faulty",
                                 "[ $# -eq 0 ] && exit 0\ncat \"${6:-/dev/stdin}\" >/dev/null\n"
                                 "echo 'ERROR: The device reported a hardware fault.' >&2\nexit 1\n"),
              "");
    ASSERT_EQ(service.Tool({"lpadmin", "-p", "Faulty", "-v", "faulty:/", "-o",
                            "printer-error-policy=abort-job", "-E"}),
              "")
        << service.Log();
    service.ServeThisProcess();
    CTempFolder folder;
    const std::string file = folder.File("pages.pdf");
    std::ofstream(file) << "%PDF-1.4\n%%EOF\n";

    const struct {
        const char* name;
        const char* queue;
        bool queueStopped;
        std::vector<JobOption> options;
        bool waitingAccepted;
        std::chrono::milliseconds limit;
        bool endEarly;  // the watch is ended as soon as it follows the job
        std::string told;
        bool waits;  // told as a job that stays in the queue
        const char* logged;
    } cases[] = {
        {"StoppedAfterTheDialog",
         "Plotter",
         true,
         {},
         false,
         std::chrono::minutes(10),
         false,
         "The print job N on the printer \"Plotter\" waits: the printer has stopped: Stopped for service.",
         true,
         ""},
        {"WaitingAccepted",
         "Plotter",
         true,
         {},
         true,
         std::chrono::milliseconds(500),
         false,
         "",
         false,
         "it has not printed yet"},
        {"EndedWhileFollowing", "Plotter", true, {}, true, std::chrono::minutes(10), true, "", false, ""},
        {"Held",
         "Plotter",
         false,
         {{"job-hold-until", "indefinite"}},
         false,
         std::chrono::minutes(10),
         false,
         "The print job N on the printer \"Plotter\" is held by the print system: until a given time or "
         "until it "
         "is released.",
         true,
         ""},
        // The printer's own sentence in brackets, the sentence ending with one full stop.
        {"AbortedWithThePrintersMessage",
         "Faulty",
         false,
         {},
         false,
         std::chrono::minutes(10),
         false,
         "The print job N on the printer \"Faulty\" was aborted (The device reported a hardware fault).",
         false,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(service.Tool(c.queueStopped ? std::vector<std::string>{"cupsdisable", "-r",
                                                                         "Stopped for service", "Plotter"}
                                              : std::vector<std::string>{"cupsenable", "Plotter"}),
                  "");
        const SSubmission submission = SubmitJob(c.queue, file, c.name, c.options, nullptr);
        ASSERT_EQ(submission.service, EPrintService::kAnswered);
        ASSERT_EQ(submission.refusal, "");
        ASSERT_GT(submission.id, 0);
        const SHandedJob job{c.queue, submission.id, c.waitingAccepted};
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
        if (c.told.empty()) {
            EXPECT_TRUE(heard.told.empty()) << heard.told.front().text;
        } else {
            ASSERT_EQ(heard.told.size(), 1u) << heard.log;
            std::string text = heard.told[0].text;
            const std::size_t number = text.find("job ") + 4;
            text.replace(number, text.find(' ', number) - number, "N");
            EXPECT_EQ(text, c.told) << heard.log;
            EXPECT_EQ(heard.told[0].waits, c.waits);
            EXPECT_EQ(heard.told[0].job.id, job.id);
        }
        EXPECT_NE(heard.log.find(c.logged), std::string::npos) << heard.log;
        if (std::string(c.queue) != "Plotter") {
            continue;  // the job has ended
        }
        // A job that waits is cancelled, and so no longer in the queue.
        std::string jobs;
        ASSERT_EQ(service.Tool({"lpstat", "-W", "not-completed", "-o"}, &jobs), "");
        EXPECT_NE(jobs, "");
        EXPECT_EQ(CancelJob("Plotter", job.id, nullptr), "");
        ASSERT_EQ(service.Tool({"lpstat", "-W", "not-completed", "-o"}, &jobs), "");
        EXPECT_EQ(jobs, "");
    }
    // A job that is no longer there cannot be cancelled, and that is told.
    EXPECT_NE(CancelJob("Plotter", 999999, nullptr), "");
}

}  // namespace
}  // namespace printengine
