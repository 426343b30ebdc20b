// Test support: a launcher that records what the program asks the desktop to open (each opener's
// argv, the target last) and starts nothing; with a failure set, every launch is told as failed with it.
#pragma once

#include <string>
#include <vector>

#include "platform/shell/shell_open.h"

namespace shell_testing {

class CRecordingLauncher : public shell::ILauncher {
public:
    shell::SLaunch Launch(const std::vector<std::string>& argv, shell::EndHandler) override {
        launched.push_back(argv);
        if (!failure.empty()) {
            return {shell::SLaunch::EOutcome::kFailed, failure};
        }
        return {};
    }

    std::vector<std::vector<std::string>> launched;
    std::string failure;  // why the desktop cannot open anything; "" when it can
};

}  // namespace shell_testing
