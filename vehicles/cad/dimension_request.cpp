#include "vehicles/cad/dimension_request.h"

bool IsDimensionShapeRequest(const CSODefSxeUserData& entry) {
    const int code = entry.code;
    const bool drawnCode =
        (code >= 10 && code <= 99) || (code >= 200 && code <= 249) || (code >= 300 && code <= 324);
    const SCadStyle& own = entry.label.style;
    const bool styled = !entry.subItemStyles.empty() || own.IsSet();
    return drawnCode && entry.state != 0 && !entry.text.empty() && styled;
}
