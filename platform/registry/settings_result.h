// Result codes of the settings store. Every operation returns one; kOk is 0, so a caller that maps
// to the 0 / -1 / -2 convention of the environment layer can test for success with a plain compare.
#pragma once

namespace settings {

enum class Result : int {
    kOk = 0,
    kNotFound,     // the key or value does not exist (also: the hive's file does not exist)
    kWrongType,    // the value exists but holds another type than the read asked for
    kReadOnly,     // the hive or the key handle does not allow changes
    kBadArgument,  // the key path names no key where one is required (the root cannot be deleted)
    kTooLarge,     // the change would make the settings file larger than the size cap
    kIoError,      // the settings file could not be read, parsed or written
};

// A short English text for the code, for error messages; never null.
const char* ResultText(Result result);

}  // namespace settings
