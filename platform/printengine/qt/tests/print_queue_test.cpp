// Questions to the print system: a print system that does not run is told as such at once, and so is
// one whose socket the user may not open; a question asked to stop gives up while the print system says
// nothing (one that is not asked to stop gives up after its time limit: the printer's test,
// document/view/tests/output_test.cpp).
#include "platform/printengine/qt/print_queue.h"
#include "platform/printengine/qt/printer_offer.h"

#include <gtest/gtest.h>

#include <cups/cups.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

#include "testing/other_user.h"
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

// A print service whose local socket the user may not open (its permissions keep the user out) is told
// as one this user may not use, not as one that does not run. Root passes every permission: as root
// the question is asked as another user.
TEST(PrintSystemQuestions, APrintServiceTheUserMayNotUseIsToldAsSuch) {
    const bool root = ::geteuid() == 0;
    const test_users::SUser nobody = test_users::Unprivileged();
    std::optional<test_users::CReachableTempFolder> reachable;
    if (root) {
        reachable.emplace(nobody);
        ASSERT_EQ(reachable->Error(), "");
    }
    const CTempFolder folder(CTempFolder::SocketParent(std::string_view("/cups.sock").size()));
    ASSERT_TRUE(folder.Ok());
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
    const std::string socketPath = folder.File("cups.sock");
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size());
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listening, 4), 0);
    // Root's own socket keeps another user out; a user's own socket without permissions keeps its owner
    // out too.
    ASSERT_EQ(::chmod(socketPath.c_str(), root ? 0600 : 0), 0);
    const auto ask = [&socketPath] {
        const CPrintSystemAt at(socketPath);
        const SPrinterList printers = AskPrinters(nullptr);
        return ServiceFailureText(printers.service);
    };
    const passwd* self = ::getpwuid(::geteuid());
    const std::string user = root              ? nobody.name
                             : self != nullptr ? self->pw_name
                                               : std::to_string(::geteuid());
    EXPECT_EQ(root ? test_users::RunAs(nobody, ask) : ask(),
              "The print service at " + socketPath + " may not be used by this user (\"" + user + "\").");
    ::close(listening);
}

}  // namespace
}  // namespace printengine
