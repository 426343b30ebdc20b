// Counting an object as used when the document selects it. The usage reports plug their counter
// in here; until one is set nothing is counted.
#pragma once

#include <functional>

class CSODefObjectInfo;

using ObjectUseRecorder = std::function<void(const CSODefObjectInfo&)>;

// Replaces the recorder; an empty function counts nothing. Returns the previous one.
ObjectUseRecorder SetObjectUseRecorder(ObjectUseRecorder recorder);
// Hands the selected object to the recorder (the usage report's RecordObjectUse once start-up set it).
void CountObjectUse(const CSODefObjectInfo& header);
