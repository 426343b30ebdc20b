// Questions to the print system: a print system that does not run is told as such at once, and a
// question asked to stop gives up while the print system says nothing (one that is not asked to stop
// gives up after its time limit: the printer's test, document/view/tests/output_test.cpp).
#include "platform/printengine/qt/print_queue.h"
#include "platform/printengine/qt/printer_offer.h"

#include <gtest/gtest.h>

#include <cups/cups.h>

#include "testing/scoped_environment.h"
#include "testing/silent_listener.h"
#include "testing/temp_folder.h"

namespace printengine {
namespace {

// The print system of this thread looked for at `address` while the object lives.
class CPrintSystemAt {
public:
    explicit CPrintSystemAt(const std::string& address) : m_environment("CUPS_SERVER", address) {
        cupsSetServer(address.c_str());
    }
    ~CPrintSystemAt() { cupsSetServer(nullptr); }
    CPrintSystemAt(const CPrintSystemAt&) = delete;
    CPrintSystemAt& operator=(const CPrintSystemAt&) = delete;

private:
    CScopedEnvironment m_environment;
};

TEST(PrintSystemQuestions, APrintSystemThatDoesNotRunIsToldAndAStoppedQuestionGivesUp) {
    // Where the print system's socket would be: a path that a socket address holds.
    const CTempFolder folder(CTempFolder::SocketParent(std::string_view("/no-print-service").size()));
    const CSilentListener silent;
    ASSERT_NE(silent.Port(), 0);
    const std::string silentAddress = "127.0.0.1:" + std::to_string(silent.Port());
    const struct {
        const char* name;
        std::string address;
        bool stopped;  // the question's stop flag is set when it is asked
        EPrintService service;
        std::string told;
    } cases[] = {
        {"NothingListens", folder.File("no-print-service"), false, EPrintService::kNotRunning,
         "The print service is not running on this computer: nothing answers at " +
             folder.File("no-print-service") + "."},
        {"StoppedWhileItSaysNothing", silentAddress, true, EPrintService::kStopped, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CPrintSystemAt at(c.address);
        CQuestionStop stop;
        if (c.stopped) {
            stop.Set();
        }
        const SPrinterList printers = AskPrinters(&stop);
        EXPECT_EQ(printers.service, c.service);
        EXPECT_TRUE(printers.offered.empty());
        EXPECT_TRUE(printers.all.empty());
        EXPECT_EQ(ServiceFailureText(printers.service), c.told);
        const SPrinterOffer offer = AskPrinterOffer("Plotter", &stop);
        EXPECT_EQ(offer.service, c.service);
        EXPECT_TRUE(offer.papers.empty());
        EPrintService service = EPrintService::kAnswered;
        EXPECT_FALSE(AskQueue("Plotter", &stop, &service));
        EXPECT_EQ(service, c.service);
    }
}

}  // namespace
}  // namespace printengine
