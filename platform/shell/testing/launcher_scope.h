// Test support: while an object of this class lives, the process's opener (shell::GetShellOpener())
// starts programs with a test's launcher; when it ends, however the test ended, with the real one
// again, as a new process has it.
#pragma once

#include <memory>
#include <utility>

#include "platform/shell/shell_open.h"

namespace shell_testing {

class CLauncherScope {
public:
    explicit CLauncherScope(std::shared_ptr<shell::ILauncher> launcher) {
        shell::GetShellOpener().SetLauncher(std::move(launcher));
    }
    ~CLauncherScope() { shell::GetShellOpener().SetLauncher(std::make_shared<shell::SpawnLauncher>()); }
    CLauncherScope(const CLauncherScope&) = delete;
    CLauncherScope& operator=(const CLauncherScope&) = delete;
};

}  // namespace shell_testing
