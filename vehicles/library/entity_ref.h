// CSODefEntityRef: the reference attached to a drawn entity, naming the object, element and view
// it came from. Text forms: "2.<id>.<element>.<view>" for library handles and
// "1.<32 GUID digits>.<element>.<view>" for GUID handles.
#pragma once

#include <string>

#include "geometry/cad_entity_ref.h"

#include "vehicles/library/veh_handle.h"

class CSODefEntityRef {
public:
    CSODefEntityRef() = default;
    CSODefEntityRef(CVehHandle handle, int elementId, int viewKind);

    void Format();

    // The reference as CAD blocks take it (inserts are named by its text).
    operator SCadEntityRef() const { return {m_form, m_objectId, m_elementId, m_viewKind, m_text}; }

    int m_form = 0;       // 1: GUID handle, 2: library handle
    int m_objectId = 0;   // the handle id
    int m_elementId = 0;  // drawing element id
    int m_viewKind = 0;   // view kind of the drawing
    std::string m_text;   // the formatted reference
};
