// SCadEntityRef: what a block keeps of the reference attached to an inserted drawing (the object,
// element and view it came from). The vehicle library's entity reference converts to it; the
// geometry kernel does not know the library's handle types.
#pragma once

#include <string>

struct SCadEntityRef {
    int form = 0;       // 1: GUID handle, 2: library handle
    int objectId = 0;   // the handle id
    int elementId = 0;  // drawing element id
    int viewKind = 0;   // view kind of the drawing
    std::string text;   // the formatted reference; an insert is named by it
};
