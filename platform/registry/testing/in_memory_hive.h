// A settings hive for the tests that lives in memory only: it reads no file and writes none. The
// program's hives are its settings files.
#pragma once

#include <memory>

#include "platform/registry/settings_hive.h"

namespace settings {

struct SHivePeer {
    static std::unique_ptr<Hive> CreateInMemory() {
        return std::unique_ptr<Hive>(new Hive(Hive::Kind::kInMemory, {}));
    }
};

inline std::unique_ptr<Hive> CreateInMemoryHive() {
    return SHivePeer::CreateInMemory();
}

}  // namespace settings
