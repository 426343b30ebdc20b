// A second process for the single-instance tests.
//   instance_peer hold <runtime folder>       takes the instance, prints "primary", then one line
//                                             "request <n>" per handed-over request; ends on SIGTERM
//   instance_peer send <runtime folder> <n>   hands n over; exit 0 handed over, 1 failed, 3 primary
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/instance_manager.h"
#include "app/left_form.h"
#include "app/quit_signal_thread.h"
#include "app/quit_signals.h"

int main(int argc, char** argv) {
    // As zephra: the quit signals are taken by a thread of their own.
    const CQuitSignalThread quitSignals("instance_peer");
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: instance_peer hold|send <runtime folder> [id]\n");
        return 64;
    }
    const std::string mode = argv[1];
    CInstanceManager manager(QString::fromLocal8Bit(argv[2]));
    QString error;
    if (mode == "send" && argc >= 4) {
        const auto id = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
        switch (manager.Start(id, &error)) {
            case CInstanceManager::Role::HandedOver:
                return 0;
            case CInstanceManager::Role::Primary:
                return 3;
            case CInstanceManager::Role::Failed:
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
        }
        return 1;
    }
    if (mode != "hold") {
        return 64;
    }
    if (manager.Start(0, &error) != CInstanceManager::Role::Primary) {
        std::printf("failed: %s\n", qPrintable(error));
        return 1;
    }
    manager.SetActivateHandler([] {
        std::printf("request %u\n", RequestedObjectId().exchange(0));
        std::fflush(stdout);
    });
    CQuitSignals quit([] { QCoreApplication::quit(); });
    std::printf("primary\n");
    std::fflush(stdout);
    const int code = QCoreApplication::exec();
    manager.Release();
    return code;
}
