// Test support for the services: fresh in-memory machine and user hives installed as the
// environment's store, with helpers to set and read values under the application key.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/registry/settings_store.h"
#include "platform/registry/testing/in_memory_hive.h"
#include "services/app_environment.h"

// The application key path that every Set* and User* helper below works under. The constructor
// always creates it in the machine hive, and in the user hive only when withUserKey is set.
inline constexpr const char* kTestAppKey = "Software\\Harvane\\Zephra\\3.2\\CAD";

// Installs itself as the environment's settings store for its whole life, and the destructor
// clears that store again. Copying is deleted so that only one object does this.
class InMemorySettings {
public:
    // withUserKey: whether the user hive holds the application key (start-up creates it).
    explicit InMemorySettings(bool withUserKey = true) {
        auto machine = settings::CreateInMemoryHive();
        auto user = settings::CreateInMemoryHive();
        // The pointers are taken before the hives move into the Store, which then owns them. They
        // stay usable only as long as that store keeps the hives.
        machine_ = machine.get();
        user_ = user.get();
        settings::Key key;
        machine_->CreateKey(kTestAppKey, key);
        if (withUserKey) {
            user_->CreateKey(kTestAppKey, key);
        }
        // From here on, every environment call reads and writes these two hives until the
        // destructor removes the store.
        SetAppSettingsStore(std::make_unique<settings::Store>(std::move(machine), std::move(user)));
    }
    ~InMemorySettings() { SetAppSettingsStore(nullptr); }
    InMemorySettings(const InMemorySettings&) = delete;
    InMemorySettings& operator=(const InMemorySettings&) = delete;

    settings::Hive& Machine() { return *machine_; }
    settings::Hive& User() { return *user_; }

    // An ASSERT_* in a void helper returns from this helper only, so the calling test goes on
    // after a failed write. CreateKey also succeeds on an existing key, so a second set overwrites
    // the value.
    void SetNumber(settings::Hive& hive, const std::string& keyPath, const char* name, std::uint32_t number) {
        settings::Key key;
        ASSERT_EQ(hive.CreateKey(keyPath, key), settings::Result::kOk);
        ASSERT_EQ(key.WriteNumber(name, number), settings::Result::kOk);
    }
    void SetText(settings::Hive& hive, const std::string& keyPath, const char* name,
                 const std::string& text) {
        settings::Key key;
        ASSERT_EQ(hive.CreateKey(keyPath, key), settings::Result::kOk);
        ASSERT_EQ(key.WriteString(name, text), settings::Result::kOk);
    }
    void SetMachineNumber(const char* name, std::uint32_t number) {
        SetNumber(*machine_, kTestAppKey, name, number);
    }
    void SetMachineText(const char* name, const std::string& text) {
        SetText(*machine_, kTestAppKey, name, text);
    }
    void SetUserNumber(const char* name, std::uint32_t number) {
        SetNumber(*user_, kTestAppKey, name, number);
    }
    void SetUserText(const char* name, const std::string& text) { SetText(*user_, kTestAppKey, name, text); }

    // A missing key and a failed read both give nullopt. A test therefore cannot tell "key absent"
    // from "value absent" here.
    std::optional<std::uint32_t> UserNumber(const char* name) {
        settings::Key key;
        std::uint32_t number = 0;
        if (user_->OpenKey(kTestAppKey, key) != settings::Result::kOk ||
            key.ReadNumber(name, number) != settings::Result::kOk) {
            return std::nullopt;
        }
        return number;
    }
    std::optional<std::string> UserText(const char* name) {
        settings::Key key;
        std::string text;
        if (user_->OpenKey(kTestAppKey, key) != settings::Result::kOk ||
            key.ReadString(name, text) != settings::Result::kOk) {
            return std::nullopt;
        }
        return text;
    }

private:
    // These point into the installed Store; the fixture does not own them.
    settings::Hive* machine_ = nullptr;
    settings::Hive* user_ = nullptr;
};
