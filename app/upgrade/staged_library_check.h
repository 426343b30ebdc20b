// Verifies a staged library before it replaces the live one: it must open with the library key in a
// reader of its own and carry the version its package name promised. The live reader stays the
// object repository's source throughout.
#pragma once

#include <functional>
#include <string>
#include <string_view>

enum class EStagedCheck {
    kOk,
    kFailed,   // the library does not open, or has another version (error says which)
    kStopped,  // `stop` answered true while the library opened
};

// Opens the staged library as the program opens its library: bounded in size and time, and ended as
// soon as `stop` (asked all along; null for never) answers true. The error names the library
// `shownName` (where the user knows it from) in place of its staged copy.
EStagedCheck VerifyStagedLibrary(const std::string& stagingFolder, const std::string& shownName,
                                 std::string_view libraryKey, int expectedVersion,
                                 const std::function<bool()>& stop, std::string& error);
