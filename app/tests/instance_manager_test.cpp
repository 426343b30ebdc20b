// The single-instance manager with real second processes: a request handed over to this process, a
// peer of another user refused, a killed holder's lock taken over, malformed requests ignored.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <string>
#include <string_view>

#include "app/instance_manager.h"
#include "app/left_form.h"
#include "testing/other_user.h"
#include "testing/temp_folder.h"
#include "testing/test_waits.h"
#include "widgets/testing/widget_test_support.h"

namespace {

// One peer run. exitCode stays -1 if the peer never finished and becomes -2 if a signal ended it.
// errors holds its standard error, or a note saying why it did not run.
struct SPeerRun {
    int exitCode = -1;
    std::string errors;
};

// Each test gets its own runtime folder and starts and ends with the shared requested id at 0, so
// a value left by one test cannot satisfy the checks of the next.
class InstanceManagerTest : public widget_test::WidgetTest {
protected:
    void SetUp() override {
        // Without a runtime folder, none of the path checks below would mean anything, so the test
        // stops here.
        ASSERT_TRUE(m_runtime.Ok());
        RequestedObjectId().store(0);
    }
    void TearDown() override { RequestedObjectId().store(0); }

    // Peers take the test's folder as XDG_RUNTIME_DIR and use the offscreen platform, so they need
    // no display.
    QProcessEnvironment PeerEnvironment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", Runtime());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        return environment;
    }
    // Runs "instance_peer send" to its end while this process keeps handling its events.
    SPeerRun Send(std::uint32_t id) {
        QProcess peer;
        peer.setProcessEnvironment(PeerEnvironment());
        peer.start(ZEPHRA_INSTANCE_PEER, {"send", Runtime(), QString::number(id)});
        SPeerRun run;
        // qWaitFor keeps this process's events running while the peer runs, so a manager in this
        // process can still accept the peer's connection and answer it.
        if (!peer.waitForStarted(test_waits::kWaitMs) ||
            !QTest::qWaitFor([&] { return peer.state() == QProcess::NotRunning; }, test_waits::kWaitMs)) {
            // A peer that hangs is killed and reaped so that it cannot outlive the test.
            peer.kill();
            peer.waitForFinished(test_waits::kWaitMs);
            run.errors = "the peer did not run to its end";
            return run;
        }
        // A peer ended by a signal gets -2, so a crash is never read as a real exit code.
        run.exitCode = peer.exitStatus() == QProcess::NormalExit ? peer.exitCode() : -2;
        run.errors = peer.readAllStandardError().toStdString();
        return run;
    }
    // Starts "instance_peer hold" and waits for it to take the instance.
    bool StartHolder(QProcess& holder) {
        // The holder prints "primary" only once it has taken the instance, so that line is the
        // handshake. Any other first line, or none within the wait, counts as failure.
        holder.setProcessEnvironment(PeerEnvironment());
        holder.start(ZEPHRA_INSTANCE_PEER, {"hold", Runtime()});
        return holder.waitForStarted(test_waits::kWaitMs) && holder.waitForReadyRead(test_waits::kWaitMs) &&
               holder.readLine().trimmed() == "primary";
    }
    static bool Exists(const QString& path) {
        // lstat does not follow links, so a dangling link or a socket at the path still counts as
        // present.
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
    }

    QString Runtime() const { return QString::fromStdString(m_runtime.Path().string()); }

    // The runtime folder of this process and its peers: the lock and the socket, whose path must stay
    // short, go in there.
    CTempFolder m_runtime{CTempFolder::SocketParent(std::string_view("/zephra/instance.lock").size())};
};

TEST_F(InstanceManagerTest, ASecondStartHandsItsRequestToThisInstance) {
    CInstanceManager manager(Runtime());
    int activations = 0;
    manager.SetActivateHandler([&] { ++activations; });
    QString error;
    ASSERT_EQ(manager.Start(0, &error), CInstanceManager::Role::Primary) << error.toStdString();
    struct stat folder {};
    ASSERT_EQ(::stat(QFile::encodeName(manager.FolderPath()).constData(), &folder), 0);
    // The manager's own folder is private to this user, mode 0700.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_TRUE(Exists(manager.LockPath()));
    EXPECT_TRUE(Exists(manager.SocketPath()));

    // The peer's id lands in RequestedObjectId and runs the activate handler once.
    SPeerRun run = Send(1008);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(RequestedObjectId().load(), 1008u);
    EXPECT_EQ(activations, 1);

    // A request not yet taken is replaced by the next one.
    run = Send(1006);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(RequestedObjectId().load(), 1006u);
    EXPECT_EQ(activations, 2);

    // Release removes both the lock and the socket this primary created.
    manager.Release();
    EXPECT_FALSE(Exists(manager.LockPath()));
    EXPECT_FALSE(Exists(manager.SocketPath()));
}

TEST_F(InstanceManagerTest, APeerOfAnotherUserIsRefused) {
    CInstanceManager manager(Runtime());
    manager.SetAllowedPeerUid(::getuid() + 1);  // this test's own peers then count as strangers
    int activations = 0;
    manager.SetActivateHandler([&] { ++activations; });
    QString error;
    ASSERT_EQ(manager.Start(0, &error), CInstanceManager::Role::Primary) << error.toStdString();

    const SPeerRun run = Send(1008);
    // A refused peer exits with 1 and an error saying it got no answer; nothing reaches this
    // process.
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    EXPECT_NE(run.errors.find("did not answer"), std::string::npos) << run.errors;
    EXPECT_EQ(RequestedObjectId().load(), 0u);
    EXPECT_EQ(activations, 0);
}

// IsPeerOfUid is checked on a connected socket pair whose other end is this process. It is true
// for this process's uid and false for any other uid, for -1 and for a closed descriptor.
TEST_F(InstanceManagerTest, ThePeerCheckReadsTheKernelsCredentials) {
    int ends[2] = {-1, -1};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    EXPECT_TRUE(IsPeerOfUid(ends[0], ::getuid()));
    EXPECT_FALSE(IsPeerOfUid(ends[0], ::getuid() + 1));
    ::close(ends[0]);
    ::close(ends[1]);
    EXPECT_FALSE(IsPeerOfUid(-1, ::getuid()));
    EXPECT_FALSE(IsPeerOfUid(ends[0], ::getuid()));  // closed
}

TEST_F(InstanceManagerTest, AHolderTakesRequestsAndAKilledHoldersLockIsTakenOver) {
    QProcess holder;
    ASSERT_TRUE(StartHolder(holder)) << holder.readAllStandardError().toStdString();
    {
        CInstanceManager second(Runtime());
        QString error;
        // While the holder runs, a second manager is not primary: its id 77 goes to the holder,
        // which prints it.
        EXPECT_EQ(second.Start(77, &error), CInstanceManager::Role::HandedOver) << error.toStdString();
        ASSERT_TRUE(holder.waitForReadyRead(test_waits::kWaitMs));
        EXPECT_EQ(holder.readLine().trimmed(), "request 77");
        second.Release();  // a second start owns nothing: the holder's files stay
        EXPECT_TRUE(Exists(second.LockPath()));
        EXPECT_TRUE(Exists(second.SocketPath()));
    }
    ::kill(static_cast<pid_t>(holder.processId()), SIGKILL);
    // SIGKILL gives the holder no chance to clean up, so its lock and socket stay behind.
    ASSERT_TRUE(holder.waitForFinished(test_waits::kWaitMs));

    CInstanceManager next(Runtime());
    EXPECT_TRUE(Exists(next.LockPath()));  // left behind by the killed holder
    EXPECT_TRUE(Exists(next.SocketPath()));
    QString error;
    // A new start still becomes primary over the stale files and answers requests again.
    ASSERT_EQ(next.Start(0, &error), CInstanceManager::Role::Primary) << error.toStdString();
    EXPECT_EQ(Send(5).exitCode, 0);
    EXPECT_EQ(RequestedObjectId().load(), 5u);
}

TEST_F(InstanceManagerTest, ATerminatedHolderRemovesLockAndSocket) {
    QProcess holder;
    ASSERT_TRUE(StartHolder(holder)) << holder.readAllStandardError().toStdString();
    CInstanceManager probe(Runtime());
    ASSERT_TRUE(Exists(probe.SocketPath()));
    ::kill(static_cast<pid_t>(holder.processId()), SIGTERM);
    // SIGTERM, unlike SIGKILL, reaches the holder's quit handling: it exits normally with code 0
    // and removes its files.
    ASSERT_TRUE(holder.waitForFinished(test_waits::kWaitMs));
    EXPECT_EQ(holder.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(holder.exitCode(), 0);
    EXPECT_FALSE(Exists(probe.LockPath()));
    EXPECT_FALSE(Exists(probe.SocketPath()));
}

TEST_F(InstanceManagerTest, OnlyAWellFormedRequestIsTaken) {
    CInstanceManager manager(Runtime());
    int activations = 0;
    manager.SetActivateHandler([&] { ++activations; });
    QString error;
    ASSERT_EQ(manager.Start(0, &error), CInstanceManager::Role::Primary) << error.toStdString();

    // Sends `bytes` from this process and collects what comes back until the server closes.
    auto exchange = [&](const QByteArray& bytes) {
        QLocalSocket socket;
        QByteArray answer;
        QObject::connect(&socket, &QLocalSocket::readyRead, [&] { answer += socket.readAll(); });
        socket.connectToServer(manager.SocketPath());
        socket.write(bytes);
        // The server closes the connection after each message, whether it took it or not. Waiting
        // for that close keeps one exchange from running into the next.
        EXPECT_TRUE(QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; },
                                    test_waits::kWaitMs));
        return answer;
    };
    // Extra words after the id, an upper-case verb, 80 bytes with no newline, and an id past 32
    // bits are each dropped without an answer.
    EXPECT_EQ(exchange("selobj 12 and more\n"), "");
    EXPECT_EQ(exchange("SELOBJ 12\n"), "");
    EXPECT_EQ(exchange(QByteArray(80, 'x')), "");
    EXPECT_EQ(exchange("selobj 4294967296\n"), "");
    EXPECT_EQ(RequestedObjectId().load(), 0u);
    EXPECT_EQ(activations, 0);
    // Only the first line is parsed, and a taken request is answered with "ok" and a newline.
    EXPECT_EQ(exchange("selobj 1008\nanything after the line is not read"), "ok\n");
    EXPECT_EQ(RequestedObjectId().load(), 1008u);
    EXPECT_EQ(activations, 1);
}

TEST(HandOverMessageTest, ParsesExactlyTheRequestLine) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> id;
    };
    // The id must fit in 32 bits: 4294967295 is taken and one more is refused. The verb is lower
    // case, followed by exactly one space, then digits only, then at most one newline.
    const Case cases[] = {
        {"selobj 0", 0u},
        {"selobj 1008", 1008u},
        {"selobj 1008\n", 1008u},
        {"selobj 4294967295", 4294967295u},
        {"selobj 4294967296", std::nullopt},
        {"selobj 99999999999", std::nullopt},
        {"selobj ", std::nullopt},
        {"selobj", std::nullopt},
        {"selobj -1", std::nullopt},
        {"selobj +1", std::nullopt},
        {"selobj 1 ", std::nullopt},
        {"selobj  1", std::nullopt},
        {"SELOBJ 1", std::nullopt},
        {"selobj=1", std::nullopt},
        {"selobj 1\n\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseHandOverMessage(c.text), c.id) << '"' << c.text << '"';
    }
}

TEST_F(InstanceManagerTest, StartFailsClearlyWithoutAUsableFolder) {
    QString error;
    // An empty runtime path fails before anything is created.
    EXPECT_EQ(CInstanceManager(QString()).Start(0, &error), CInstanceManager::Role::Failed);
    EXPECT_TRUE(error.contains("no runtime folder")) << error.toStdString();

    // 90 more characters push the socket path past what a Unix socket address holds, and the error
    // states the limit of 107.
    const QString deep = Runtime() + "/" + QString(90, 'd');
    ASSERT_EQ(::mkdir(QFile::encodeName(deep).constData(), 0700), 0);
    CInstanceManager tooLong(deep);
    EXPECT_EQ(tooLong.Start(0, &error), CInstanceManager::Role::Failed);
    EXPECT_TRUE(error.contains("107")) << error.toStdString();
    // The length is checked before the lock is made, so no file is left behind.
    EXPECT_FALSE(Exists(tooLong.LockPath()));

    // "zephra" is a link to a folder elsewhere: not trusted.
    QTemporaryDir elsewhere;
    const QString linked = Runtime() + "/linked";
    ASSERT_EQ(::mkdir(QFile::encodeName(linked).constData(), 0700), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.path()).constData(),
                        QFile::encodeName(linked + "/zephra").constData()),
              0);
    EXPECT_EQ(CInstanceManager(linked).Start(0, &error), CInstanceManager::Role::Failed);
    EXPECT_TRUE(error.contains("not a folder of this user")) << error.toStdString();
}

// Anything but a file of this user at the lock's name is told, never opened: a pipe would hold the
// start for good.
TEST_F(InstanceManagerTest, ALockThatIsNoFileIsToldNotWaitedOn) {
    const QString folder = Runtime() + "/zephra";
    ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), 0700), 0);
    const QByteArray lock = QFile::encodeName(folder + "/instance.lock");
    const struct {
        const char* name;
        std::function<int()> place;
        const char* told;
    } cases[] = {
        {"pipe", [&] { return ::mkfifo(lock.constData(), 0600); }, "is not a file"},
        {"link", [&] { return ::symlink("/dev/zero", lock.constData()); }, "is not a file"},
    };
    // Each case places something other than a file at the lock's name, expects a refusal naming
    // that path, then removes it so the next case starts clean.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.place(), 0);
        CInstanceManager manager(Runtime());
        QString error;
        EXPECT_EQ(manager.Start(0, &error), CInstanceManager::Role::Failed);
        EXPECT_TRUE(error.contains(manager.LockPath() + " " + c.told)) << error.toStdString();
        ASSERT_EQ(::unlink(lock.constData()), 0);
    }
    // The other-user case runs only where the test can give a file to another account.
    if (test_users::WhyNoOtherUser().empty()) {
        ASSERT_EQ(::close(::open(lock.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600)), 0);
        ASSERT_TRUE(test_users::GiveTo(lock.toStdString(), test_users::Unprivileged()));
        QString error;
        EXPECT_EQ(CInstanceManager(Runtime()).Start(0, &error), CInstanceManager::Role::Failed);
        EXPECT_TRUE(error.contains("is a file of another user")) << error.toStdString();
    }
}

TEST_F(InstanceManagerTest, AnOpenFolderIsClosedToOtherUsers) {
    const QString folder = Runtime() + "/zephra";
    // mkdir's mode is reduced by the umask, so chmod sets 0755 for certain before the manager
    // starts.
    ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    CInstanceManager manager(Runtime());
    QString error;
    ASSERT_EQ(manager.Start(0, &error), CInstanceManager::Role::Primary) << error.toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    // Starting narrows an existing folder of this user to 0700 instead of refusing it.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

}  // namespace
