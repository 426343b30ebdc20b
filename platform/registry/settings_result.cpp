#include "platform/registry/settings_result.h"

namespace settings {

const char* ResultText(Result result) {
    switch (result) {
        case Result::kOk:
            return "ok";
        case Result::kNotFound:
            return "not found";
        case Result::kWrongType:
            return "value has another type";
        case Result::kReadOnly:
            return "read-only";
        case Result::kBadArgument:
            return "bad argument";
        case Result::kTooLarge:
            return "settings file would exceed its size cap";
        case Result::kIoError:
            return "settings file error";
    }
    return "unknown result";
}

}  // namespace settings
