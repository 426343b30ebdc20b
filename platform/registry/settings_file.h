// Whole-file access for the settings files: a capped read and an atomic replacement.
// Error texts name the file and the failed step; they never quote the file's content.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/registry/settings_result.h"

namespace settings {

// No settings file is read or written beyond this size.
inline constexpr std::size_t kMaxSettingsFileBytes = 4 * 1024 * 1024;

// Reads the regular file at `path` into `text`. kNotFound when there is no file; kTooLarge when it
// holds more than `maxBytes`; kIoError for anything else that fails (not a regular file, read error).
// Never blocks on a pipe or device; never allocates more than maxBytes + 1.
Result ReadSettingsFile(const std::string& path, std::size_t maxBytes, std::string& text, std::string& error);

// Replaces the file at `path` by `text` so that a reader sees either the old or the new content:
// the folder is created when missing (mode 0700, missing parents too), the text goes to a temporary
// file in that folder (mode 0600), is flushed to disk and renamed over `path`. On failure the old file
// is untouched and no temporary file is left behind.
Result WriteSettingsFileAtomically(const std::string& path, std::string_view text, std::string& error);

}  // namespace settings
