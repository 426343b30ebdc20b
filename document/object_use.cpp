/*
 * Keeps one recorder function for the whole program; setting one swaps it in and returns the old
 * one, and counting calls it only while it is non-empty.
 */
#include "document/object_use.h"

#include <utility>

namespace {

ObjectUseRecorder& Recorder() {
    static ObjectUseRecorder recorder;  // user-interface thread only
    return recorder;
}

}  // namespace

ObjectUseRecorder SetObjectUseRecorder(ObjectUseRecorder recorder) {
    // The returned recorder lets a caller put the previous one back afterwards.
    return std::exchange(Recorder(), std::move(recorder));
}

void CountObjectUse(const CSODefObjectInfo& header) {
    if (Recorder()) {
        Recorder()(header);
    }
}
