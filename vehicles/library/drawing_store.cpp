#include "vehicles/library/drawing_store.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "geometry/archive.h"

namespace {

constexpr unsigned kStoreTag = 18943;
constexpr unsigned kStoreVersion = 4;
constexpr unsigned kPrimsTag = 29607;
constexpr unsigned kPrimsVersion = 1;

// Number of floats stored after the kind byte.
std::size_t StoredFloatCount(int kind) {
    switch (kind) {
        case SSODefDrawingPrim::kLine:
            return 4;
        case SSODefDrawingPrim::kArc3Points:
            return 6;
        case SSODefDrawingPrim::kCircle:
            return 3;
        case SSODefDrawingPrim::kEllipticArc:
            return 7;
        case SSODefDrawingPrim::kText:
            return 5;
        default:
            return 0;
    }
}

bool CountFits(CSODefArchive& ar, std::size_t count, std::size_t smallestElement, const char* what) {
    if (count * smallestElement <= ar.GetRemaining() + CSODefArchive::kShortDataSlack) {
        return true;
    }
    ar.SetError(kArchiveDataCorrupt, std::string(what) + ": " + std::to_string(count) + " entries with " +
                                         std::to_string(ar.GetRemaining()) + " bytes left");
    return false;
}

}  // namespace

// --- Primitive list ----------------------------------------------------------------------------

bool CSODefDrawingPrimList::Write(CSODefArchive& ar) const {
    if (!FitsStoredCount(ar, prims.size(), 0xFFFF, "drawing primitives")) {
        return false;
    }
    ar.WriteChunkHeader(kPrimsTag, kPrimsVersion);
    ar << static_cast<std::uint16_t>(prims.size());
    for (const SSODefDrawingPrim& prim : prims) {
        ar << static_cast<std::uint8_t>(prim.kind);
        const std::size_t n = StoredFloatCount(prim.kind);
        ar.AppendRaw(prim.p.data(), n * sizeof(float));
        if (prim.kind == SSODefDrawingPrim::kText) {
            ar << prim.text;
        }
    }
    ar.SetError(kArchiveOk, {});
    return true;
}

bool CSODefDrawingPrimList::Read(CSODefArchive& ar) {
    if (ar.ReadChunkHeader(kPrimsTag, kPrimsVersion) == 0) {
        return false;
    }
    prims.clear();
    m_cursor = 0;
    if (ar.GetRemaining() >= 2) {
        const std::uint16_t count = ar.ReadUShortOr0();
        if (!CountFits(ar, count, 1, "drawing primitives")) {
            return false;
        }
        prims.resize(count);
        for (SSODefDrawingPrim& prim : prims) {
            prim.kind = ar.ReadByteAsInt();
            const std::size_t n = StoredFloatCount(prim.kind);
            ar.Reader().Read(n * sizeof(float), prim.p.data());  // missing bytes stay 0
            if (prim.kind == SSODefDrawingPrim::kText) {
                ar >> prim.text;
            }
        }
    }
    ar.SetError(kArchiveOk, {});
    return true;
}

int CSODefDrawingPrimList::Next(bool restart) const {
    if (restart) {
        m_cursor = 0;
    } else if (m_cursor < prims.size()) {
        ++m_cursor;
    }
    return m_cursor < prims.size() ? prims[m_cursor].kind : 0;
}

double CSODefDrawingPrimList::Number(int kind, std::size_t index) const {
    if (m_cursor >= prims.size() || prims[m_cursor].kind != kind) {
        return 0.0;
    }
    return prims[m_cursor].p[index];
}

double CSODefDrawingPrimList::Number(int kind, std::size_t index, int otherKind,
                                     std::size_t otherIndex) const {
    if (m_cursor < prims.size() && prims[m_cursor].kind == otherKind) {
        return prims[m_cursor].p[otherIndex];
    }
    return Number(kind, index);
}

namespace {
using P = SSODefDrawingPrim;
}

double CSODefDrawingPrimList::GetStartX() const {
    return Number(P::kLine, 0, P::kArc3Points, 0);
}
double CSODefDrawingPrimList::GetStartY() const {
    return Number(P::kLine, 1, P::kArc3Points, 1);
}
double CSODefDrawingPrimList::GetEndX() const {
    return Number(P::kLine, 2, P::kArc3Points, 4);
}
double CSODefDrawingPrimList::GetEndY() const {
    return Number(P::kLine, 3, P::kArc3Points, 5);
}
double CSODefDrawingPrimList::GetMidX() const {
    return Number(P::kArc3Points, 2);
}
double CSODefDrawingPrimList::GetMidY() const {
    return Number(P::kArc3Points, 3);
}
double CSODefDrawingPrimList::GetCentreX() const {
    return Number(P::kCircle, 0, P::kEllipticArc, 0);
}
double CSODefDrawingPrimList::GetCentreY() const {
    return Number(P::kCircle, 1, P::kEllipticArc, 1);
}
double CSODefDrawingPrimList::GetRadius() const {
    return Number(P::kCircle, 2);
}
double CSODefDrawingPrimList::GetMajorRadius() const {
    return Number(P::kEllipticArc, 2);
}
double CSODefDrawingPrimList::GetMinorRadius() const {
    return Number(P::kEllipticArc, 3);
}
double CSODefDrawingPrimList::GetAxisAngle() const {
    return Number(P::kEllipticArc, 4);
}
double CSODefDrawingPrimList::GetStartAngle() const {
    return Number(P::kEllipticArc, 5);
}
double CSODefDrawingPrimList::GetEndAngle() const {
    return Number(P::kEllipticArc, 6);
}
double CSODefDrawingPrimList::GetTextX() const {
    return Number(P::kText, 0);
}
double CSODefDrawingPrimList::GetTextY() const {
    return Number(P::kText, 1);
}
double CSODefDrawingPrimList::GetTextAngle() const {
    return Number(P::kText, 2);
}
double CSODefDrawingPrimList::GetTextHeight() const {
    return Number(P::kText, 3);
}
double CSODefDrawingPrimList::GetTextWidth() const {
    return Number(P::kText, 4);
}

int CSODefDrawingPrimList::GetTextAlignment() const {
    if (m_cursor >= prims.size() || prims[m_cursor].kind != P::kText) {
        return 3;
    }
    const float width = prims[m_cursor].p[4];
    if (width == -1.0f)
        return 0;
    if (width == -2.0f)
        return 1;
    if (width == 0.0f)
        return 2;
    return 3;
}

const std::string& CSODefDrawingPrimList::GetText() const {
    static const std::string empty;
    if (m_cursor >= prims.size() || prims[m_cursor].kind != P::kText) {
        return empty;
    }
    return prims[m_cursor].text;
}

// --- Element -----------------------------------------------------------------------------------

void SSODefDrawingElem::SetExtent(const CPoint3D& corner1, const CPoint3D& corner2) {
    extent = std::array<float, 6>{static_cast<float>(corner1.x), static_cast<float>(corner1.y),
                                  static_cast<float>(corner1.z), static_cast<float>(corner2.x),
                                  static_cast<float>(corner2.y), static_cast<float>(corner2.z)};
}

bool SSODefDrawingElem::GetExtent2D(SBox2D& box) const {
    if (!extent) {
        return false;
    }
    box.minimum = CPoint2D((*extent)[0], (*extent)[1]);
    box.maximum = CPoint2D((*extent)[3], (*extent)[4]);
    return true;
}

// --- Store -------------------------------------------------------------------------------------

const SSODefDrawingElem& CSODefDrawingStore::Find(int elementId, int kind) const {
    static const SSODefDrawingElem empty;
    const auto it = m_elements.find(Key(elementId, kind));
    return it != m_elements.end() ? it->second : empty;
}

SSODefDrawingElem* CSODefDrawingStore::FindMutable(int elementId, int kind) {
    const auto it = m_elements.find(Key(elementId, kind));
    return it != m_elements.end() ? &it->second : nullptr;
}

bool CSODefDrawingStore::Contains(int elementId, int kind) const {
    if (kind != -1) {
        return m_elements.count(Key(elementId, kind)) != 0;
    }
    const auto it = m_elements.lower_bound(Key(elementId, std::numeric_limits<int>::min()));
    return it != m_elements.end() && it->first.first == elementId;
}

SSODefDrawingElem& CSODefDrawingStore::AddElement(int elementId) {
    SSODefDrawingElem& element = m_elements[Key(elementId, kCodeElementKind)];
    element.refId = static_cast<std::uint16_t>(elementId);
    element.refKind = static_cast<std::uint16_t>(kCodeElementKind);
    return element;
}

SSODefDrawingElem& CSODefDrawingStore::AddElement(int elementId, const CPoint3D& corner1,
                                                  const CPoint3D& corner2) {
    SSODefDrawingElem& element = AddElement(elementId);
    element.SetExtent(corner1, corner2);
    return element;
}

bool CSODefDrawingStore::Write(CSODefArchive& ar) const {
    if (!FitsStoredCount(ar, m_elements.size(), 0xFFFF, "drawing elements")) {
        return false;
    }
    for (const auto& [key, element] : m_elements) {
        if (!FitsStoredCount(ar, element.primitives.prims.size(), 0xFFFF,
                             "element " + std::to_string(key.first) + ", view " + std::to_string(key.second) +
                                 ": primitives")) {
            return false;
        }
    }
    ar.WriteChunkHeader(kStoreTag, kStoreVersion);
    ar << static_cast<std::uint16_t>(m_elements.size());
    for (const auto& [key, element] : m_elements) {
        ar << static_cast<std::uint16_t>(key.first) << static_cast<std::uint8_t>(key.second);
        ar << element.refId << element.refKind;
        // Every list was checked against the 16-bit count above, so the element list cannot refuse.
        static_cast<void>(element.primitives.Write(ar));
        ar << static_cast<std::uint8_t>(element.extent ? 1 : 0);
        if (element.extent) {
            ar.AppendRaw(element.extent->data(), sizeof(float) * 6);
        }
        ar << element.value;
        element.matrix.Write(ar);
    }
    return true;
}

bool CSODefDrawingStore::Read(CSODefArchive& ar) {
    m_elements.clear();
    return ReadElements(ar, &m_elements);
}

bool CSODefDrawingStore::PassOver(CSODefArchive& ar) {
    return ReadElements(ar, nullptr);
}

bool CSODefDrawingStore::ReadElements(CSODefArchive& ar, std::map<Key, SSODefDrawingElem>* elements) {
    const unsigned version = ar.ReadChunkHeader(kStoreTag, kStoreVersion);
    if (version == 0) {
        return false;
    }
    if (ar.GetRemaining() < 2) {
        return true;
    }
    SSODefDrawingElem passedOver;  // every element read only to get past it
    const std::uint16_t count = ar.ReadUShortOr0();
    for (std::uint16_t i = 0; i < count; ++i) {
        const int id = ar.ReadUShortOr0();
        const int kind = ar.ReadByteAsInt();
        SSODefDrawingElem& element = elements != nullptr ? (*elements)[Key(id, kind)] : passedOver;
        if (ar.GetRemaining() < 4) {
            return false;
        }
        ar >> element.refId >> element.refKind;
        if (!element.primitives.Read(ar)) {
            return false;
        }
        if (version >= 2 && ar.ReadByteOr(0) == 1) {
            element.extent = std::array<float, 6>{};
            // A short extent stays zero; the element draws without its stored box.
            static_cast<void>(ar.ReadRaw<24>(element.extent->data()));
        }
        element.value = version >= 3 ? ar.ReadULongOr0() : 0;
        if (version < 4 || !element.matrix.Read(ar)) {
            // Older records, and a placement that does not read, place the element unmoved.
            element.matrix.SetIdentity();
        }
    }
    return true;
}
