#include "geometry/block_descriptor.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "geometry/list_walk.h"

CBlockDescriptor::CBlockDescriptor(std::size_t capacity) {
    m_entities.reserve(capacity);
}

const CBlockDescriptor& CBlockDescriptor::Empty() {
    static const CBlockDescriptor empty;
    return empty;
}

// --- Access --------------------------------------------------------------------------------------

const CCadEntity& CBlockDescriptor::GetEntity(int index) const {
    static const CCadEntity none;
    const std::size_t count = m_entities.size();
    if (index == -1 && count > 0) {
        return m_entities.back();
    }
    if (index < 0 || static_cast<std::size_t>(index) >= count) {
        return none;
    }
    return m_entities[static_cast<std::size_t>(index)];
}

CCadEntity& CBlockDescriptor::GetEntity(int index) {
    const std::size_t count = m_entities.size();
    if (index == -1 && count > 0) {
        return m_entities.back();
    }
    if (index < 0 || static_cast<std::size_t>(index) >= count) {
        // Writes through the reference must not reach any block: a fresh scratch entity each time.
        thread_local CCadEntity scratch;
        scratch = CCadEntity();
        return scratch;
    }
    return m_entities[static_cast<std::size_t>(index)];
}

const CCadEntity* CBlockDescriptor::GetNext() {
    if (m_cursor >= m_entities.size()) {
        return nullptr;
    }
    return &m_entities[m_cursor++];
}

std::size_t CBlockDescriptor::ResetCursor() {
    m_cursor = 0;
    return m_entities.size();
}

CCadEntity& CBlockDescriptor::AppendEntity(CCadEntity&& entity) {
    m_entities.push_back(std::move(entity));
    if (m_flags != 0) {
        m_entities.back().SetFlags(m_flags);
    }
    return m_entities.back();
}

CCadEntity& CBlockDescriptor::AppendEntity(const CCadEntity& entity) {
    m_entities.push_back(entity);
    if (m_flags != 0) {
        m_entities.back().SetFlags(m_flags);
    }
    return m_entities.back();
}

CCadEntity& CBlockDescriptor::AppendEntity(const SCadGeometry& geometry, const SCadStyle& style,
                                           const std::string& layer) {
    CCadEntity& added = m_entities.emplace_back(geometry, style, layer);
    if (m_flags != 0) {
        added.SetFlags(m_flags);
    }
    return added;
}

std::size_t CBlockDescriptor::Append(CBlockDescriptor& other, const SCadStyle& style) {
    if (&other == this) {
        CBlockDescriptor copy(*this);
        const std::size_t count = Append(copy, style);
        m_cursor = static_cast<std::uint32_t>(count);
        return count;
    }
    const std::size_t total = m_entities.size() + other.m_entities.size();
    if (m_entities.capacity() < total) {
        const std::size_t larger = std::max(m_entities.size(), other.m_entities.size());
        m_entities.reserve(std::max(total, larger + larger / 2));
    }
    const bool replaceStyle = style.IsSet();
    const std::size_t count = other.ResetCursor();
    CListWalk walk("CBlockDescriptor::Append", "the entities of a block");
    while (const CCadEntity* entity = walk.Step(count) ? other.GetNext() : nullptr) {
        CCadEntity& added = AppendEntity(*entity);
        if (replaceStyle) {
            added.SetPenStyle(style);
        }
    }
    return count;
}

std::size_t CBlockDescriptor::AppendMoved(CBlockDescriptor&& other) {
    if (&other == this) {
        return Append(other);
    }
    const std::size_t count = other.m_entities.size();
    if (m_entities.empty() && other.m_entities.capacity() >= m_entities.capacity()) {
        // Nothing to keep in order: take the other block's storage as it is.
        m_entities.swap(other.m_entities);
        if (m_flags != 0) {
            for (CCadEntity& entity : m_entities) {
                entity.SetFlags(m_flags);
            }
        }
        other.m_cursor = 0;
        return count;
    }
    const std::size_t total = m_entities.size() + count;
    if (m_entities.capacity() < total) {
        const std::size_t larger = std::max(m_entities.size(), count);
        m_entities.reserve(std::max(total, larger + larger / 2));
    }
    for (CCadEntity& entity : other.m_entities) {
        AppendEntity(std::move(entity));
    }
    other.m_entities.clear();
    other.m_cursor = 0;
    return count;
}

// --- Block-wide changes --------------------------------------------------------------------------

void CBlockDescriptor::SetPenStyle(const SCadStyle& style) {
    for (CCadEntity& entity : m_entities) {
        entity.SetPenStyle(style);
    }
}

void CBlockDescriptor::SetLayerText(const std::string& text) {
    for (CCadEntity& entity : m_entities) {
        entity.SetLayerText(text);
    }
}

void CBlockDescriptor::SetSecondText(const std::string& text) {
    for (CCadEntity& entity : m_entities) {
        entity.SetSecondText(text);
    }
}

void CBlockDescriptor::SetEntityCode(std::int16_t code) {
    for (CCadEntity& entity : m_entities) {
        entity.GetGeometry().code = code;
    }
}

void CBlockDescriptor::SetEntityDouble(double size) {
    for (CCadEntity& entity : m_entities) {
        entity.GetGeometry().size = size;
    }
}

void CBlockDescriptor::Clear(std::size_t capacity) {
    m_entities.clear();
    m_entities.reserve(capacity);
    m_flags = 0;
}

std::size_t CBlockDescriptor::RemoveKind(ECadKind kind) {
    return std::erase_if(m_entities, [kind](const CCadEntity& entity) { return entity.GetKind() == kind; });
}

CCadEntity CBlockDescriptor::TakeCircleByStyle(const SCadStyle& style) {
    const bool anyStyle = !style.IsSet();
    const auto found = std::find_if(m_entities.begin(), m_entities.end(), [&](const CCadEntity& entity) {
        return entity.GetKind() == eCircle && (anyStyle || entity.GetPenStyle() == style);
    });
    if (found == m_entities.end()) {
        return CCadEntity();
    }
    CCadEntity circle = std::move(*found);
    m_entities.erase(found);
    return circle;
}

void CBlockDescriptor::Transform(const CMatrix3D& transform) {
    TransformFrom(transform, 0);
}

void CBlockDescriptor::TransformFrom(const CMatrix3D& transform, std::size_t first) {
    const double angle = transform.GetAngleZ();
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double tx = transform(0, 3);
    const double ty = transform(1, 3);
    const double tz = transform(2, 3);
    const auto move = [&](double& x, double& y) {
        const double rx = c * x - s * y + tx;
        y = s * x + c * y + ty;
        x = rx;
    };
    for (std::size_t i = first; i < m_entities.size(); ++i) {
        CCadEntity& entity = m_entities[i];
        SCadGeometry& g = entity.GetGeometry();
        switch (g.kind) {
            case eLine:
                move(g.line.fromX, g.line.fromY);
                move(g.line.toX, g.line.toY);
                g.elevation = tz;
                break;
            case eArc:
                move(g.arc.startX, g.arc.startY);
                move(g.arc.throughX, g.arc.throughY);
                move(g.arc.endX, g.arc.endY);
                g.elevation = tz;
                break;
            case eEllipse:
                move(g.ellipse.centreX, g.ellipse.centreY);
                g.ellipse.axisAngle += angle;
                g.elevation = tz;
                break;
            case eCircle:
                move(g.circle.centreX, g.circle.centreY);
                g.elevation = tz;
                break;
            case eText:
                move(g.text.x, g.text.y);
                g.text.rotation += angle;
                g.elevation = tz;
                break;
            case eInsert:
                SetInsertMatrix(g.insert, transform * GetInsertMatrix(g.insert));
                break;
            case ePolyLine:
                entity.GetPolyLine().Transform(transform);
                break;
            case eArea:
                entity.GetArea().Transform(transform);
                break;
            case eNone:
                break;
        }
    }
}

void CBlockDescriptor::MirrorTo(int mode, CBlockDescriptor& target) const {
    double sx = 1.0;
    double sy = 1.0;
    switch (mode) {
        case eMirrorAtXAxis:
            sy = -1.0;
            break;
        case eMirrorAtYAxis:
            sx = -1.0;
            break;
        case eHalfTurn:
            sx = -1.0;
            sy = -1.0;
            break;
        default:
            break;
    }
    if (&target != this) {
        target = *this;
    }
    for (CCadEntity& entity : target.m_entities) {
        entity.Scale(sx, sy);
    }
}

void CBlockDescriptor::Mirror(int mode) {
    CBlockDescriptor mirrored;
    MirrorTo(mode, mirrored);
    *this = std::move(mirrored);
}

void CBlockDescriptor::AssignHeader(const CBlockDescriptor& other) {
    m_header = other.m_header;
    m_name = other.m_name;
    m_flags = 0;
}

void CBlockDescriptor::ResetToHeaderOf(const CBlockDescriptor& other) {
    m_header = other.m_header;
    m_name = other.m_name;
    m_entities.clear();
}
