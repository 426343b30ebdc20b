#include "vehicles/library/entity_ref.h"

CSODefEntityRef::CSODefEntityRef(CVehHandle handle, int elementId, int viewKind)
    : m_form(handle.GetId() < CVehHandle::kFirstGuidId ? 2 : 1),
      m_objectId(static_cast<int>(handle.GetId())),
      m_elementId(elementId),
      m_viewKind(viewKind) {
    Format();
}

void CSODefEntityRef::Format() {
    const CVehHandle handle(static_cast<std::uint32_t>(m_objectId));
    const std::string object = m_form == 1 ? handle.GetGuid().ToString() : std::to_string(m_objectId);
    m_text = std::to_string(m_form) + "." + object + "." + std::to_string(m_elementId) + "." +
             std::to_string(m_viewKind);
}
