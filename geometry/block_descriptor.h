// CBlockDescriptor: a CAD drawing, an ordered vector of CCadEntity values plus a small drawing state
// for pen-style building (MoveTo / LineTo), a flag word stamped on new entities and a cursor for
// walking the entities.
//
// Map of the sources:
//   block_descriptor.cpp           construction, access, block-wide changes, transform, mirror, append
//   block_descriptor_builders.cpp  the Add operations, MoveTo / LineTo, CloseOutline
//   block_descriptor_measure.cpp   extents, leftmost / rightmost and lowest / highest points
//   block_chains.cpp               neighbours, chains, sorting into one chain
//   block_linearize.cpp            chain to polyline, linearisation of curves into chords
//
// Conventions:
// - Metres and radians, counter-clockwise from +x, as in CCadEntity.
// - Look-ups that find nothing give a default entity (kind eNone) or the process-wide empty block;
//   an index outside the block is never undefined.
// - A block is used by one thread at a time; nothing is locked.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "geometry/block_chains.h"
#include "geometry/cad_entity.h"
#include "geometry/cad_entity_ref.h"
#include "geometry/cad_geometry.h"
#include "geometry/cad_style.h"
#include "geometry/matrix3d.h"
#include "geometry/qm_values.h"

class CBlockDescriptor {
public:
    // Mirror modes of MirrorTo / Mirror.
    enum EMirror : int {
        eMirrorAtXAxis = 0,  // (x, y) -> (x, -y)
        eMirrorAtYAxis = 1,  // (x, y) -> (-x, y)
        eHalfTurn = 2,       // (x, y) -> (-x, -y)
    };
    static constexpr std::size_t kInsertNameLength = 126;        // AddInsert
    static constexpr std::size_t kInsertMatrixNameLength = 254;  // AddInsertMatrix

    explicit CBlockDescriptor(std::size_t capacity = 0);
    CBlockDescriptor(const CBlockDescriptor&) = default;  // every field, entities deeply, cursor too
    CBlockDescriptor(CBlockDescriptor&&) noexcept = default;
    CBlockDescriptor& operator=(const CBlockDescriptor&) = default;
    CBlockDescriptor& operator=(CBlockDescriptor&&) noexcept = default;
    ~CBlockDescriptor() = default;

    // The process-wide empty block.
    static const CBlockDescriptor& Empty();

    // --- Access --------------------------------------------------------------------------------
    // Entity `index`; -1 is the last one. An index outside the block gives a default entity (kind
    // eNone); through the non-const form it is a scratch entity that changes nothing in the block.
    const CCadEntity& GetEntity(int index) const;
    CCadEntity& GetEntity(int index);
    // The entity at the cursor, the cursor advancing by one; null once it has reached the count.
    const CCadEntity* GetNext();
    // Cursor back to the first entity; returns the entity count.
    std::size_t ResetCursor();
    std::size_t GetCount() const { return m_entities.size(); }
    bool IsEmpty() const { return m_entities.empty(); }
    const std::vector<CCadEntity>& GetEntities() const { return m_entities; }

    const std::array<std::uint32_t, 4>& GetHeader() const { return m_header; }
    void SetHeader(const std::array<std::uint32_t, 4>& header) { m_header = header; }
    const std::string& GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    std::uint16_t GetFlags() const { return m_flags; }
    void SetFlags(std::uint16_t flags) { m_flags = flags; }
    const CQM2DPoint& GetPenPoint() const { return m_penPoint; }

    // --- Adding entities (each stamped with the block's flag word when that is not 0) ---------
    void AddLine(const CQM2DPoint& from, const CQM2DPoint& to, const SCadStyle& style,
                 const std::string& layer, std::int32_t groupId = -1);
    void AddLineXY(const SCadStyle& style, const std::string& layer, double x1, double y1, double x2,
                   double y2);
    // Four lines: p1 to (p1.x, p2.y), to p2, to (p2.x, p1.y), back to p1.
    void AddRectangle(const CQM2DPoint& p1, const CQM2DPoint& p2, const SCadStyle& style,
                      const std::string& layer);
    void AddArc(const CQM2DPoint& start, const CQM2DPoint& end, const CQM2DPoint& through,
                const SCadStyle& style, const std::string& layer);
    // The arc leaving the start location around the centre to the end point; stored with its mid
    // point as through point.
    void AddArcSEC(const CQM2DLocation& start, const CQM2DPoint& end, const CQM2DPoint& centre,
                   const SCadStyle& style, const std::string& layer);
    // Angles in radians; an end angle more than 2pi beyond the start becomes start + 2pi - 0.001.
    void AddEllipse(double majorRadius, double minorRadius, const CQM2DPoint& centre, double axisAngle,
                    double startAngle, double endAngle, const SCadStyle& style, const std::string& layer);
    void AddCircle(double radius, const CQM2DPoint& centre, const SCadStyle& style, const std::string& layer);
    // Texts: centred (width 0), starting (-1) or ending (-2) at the position, or in a box of a width.
    void AddText(double height, const CQM2DPoint& position, double rotation, const std::string& text,
                 const SCadStyle& style, const std::string& layer);
    void AddTextLeft(double height, const CQM2DPoint& position, double rotation, const std::string& text,
                     const SCadStyle& style, const std::string& layer);
    void AddTextAligned(double height, const CQM2DPoint& position, double rotation, const std::string& text,
                        const SCadStyle& style, const std::string& layer);
    void AddTextBox(double width, double height, const CQM2DPoint& position, double rotation,
                    const std::string& text, const SCadStyle& style, const std::string& layer);
    // Insert named by the reference's text (at most 126 bytes, cut at a character boundary), placed by
    // S(scale) * T(x, y, 0) * Rz(heading): the uniform scaling also scales the position.
    void AddInsert(const CQM2DLocation& location, const SCadEntityRef& reference, const std::string& layer,
                   const SCadStyle& style, double scale);
    // Insert named by the reference's text (at most 254 bytes), placed by the matrix.
    void AddInsertMatrix(const CMatrix3D& matrix, const SCadEntityRef& reference, const std::string& layer,
                         const SCadStyle& style);
    // Polyline entity with an empty path, which the caller fills through the reference.
    CCadPolyLine& AddPolyLine(double size, const SCadStyle& penStyle, const std::string& layer,
                              std::int16_t code, const std::string& secondText);
    // Area entity (default pen style), which the caller fills through the reference.
    CCadArea& AddPolygonArea(const SCadStyle& fillStyle, const std::string& layer, std::int32_t groupId);
    CCadEntity& AddGeometry(const SCadGeometry& geometry, const SCadStyle& penStyle,
                            const std::string& layer);
    CCadEntity& AddEntity(const CCadEntity& entity);
    CCadEntity& AddEntity(CCadEntity&& entity);

    // Pen point = the point, with the style and layer of the following LineTo lines (group -1).
    void MoveTo(const CQM2DPoint& point, const SCadStyle& style, const std::string& layer);
    void MoveTo(double x, double y, const SCadStyle& style, const std::string& layer);
    // Line from the pen point to the point, then the pen point moves there. Before any MoveTo (no pen
    // point yet) it only moves the pen point.
    void LineTo(const CQM2DPoint& point);
    void LineTo(double x, double y);
    // Line from the last entity's end point to the first entity's start point (default style, no
    // layer, group -1), even when they coincide. False for an empty block, which stays empty.
    bool CloseOutline();
    // Appends copies of the other block's entities in order; a set style replaces their pen style.
    // The other block's cursor walks it and ends at its count; returns that count. Appending a
    // block to itself appends a copy of its entities.
    std::size_t Append(CBlockDescriptor& other, const SCadStyle& style = SCadStyle());
    // Appends the other block's entities in order without copying them (the result of Append with
    // the default style); the other block is left without entities. Returns their count.
    std::size_t AppendMoved(CBlockDescriptor&& other);
    // Room for `count` entities in all, so that adding up to that many moves none of them.
    void Reserve(std::size_t count) { m_entities.reserve(count); }

    // --- Block-wide changes --------------------------------------------------------------------
    void SetPenStyle(const SCadStyle& style);
    void SetLayerText(const std::string& text);
    void SetSecondText(const std::string& text);
    void SetEntityCode(std::int16_t code);
    void SetEntityDouble(double size);
    // Removes every entity and reserves the capacity; the flag word becomes 0, the drawing state,
    // header and cursor stay.
    void Clear(std::size_t capacity);
    // Removes every entity of the kind (the others keep their order); returns how many.
    std::size_t RemoveKind(ECadKind kind);
    // Removes and returns the first circle whose pen style equals the style (any circle for a style
    // that is not set); a default entity (kind eNone) when there is none.
    CCadEntity TakeCircleByStyle(const SCadStyle& style);
    // Rotation about z and translation of the transform for lines, arcs, ellipses, circles and texts
    // (scaling and shear ignored; elevation = the z translation); inserts, polylines and areas take
    // the whole transform.
    void Transform(const CMatrix3D& transform);
    // Transform applied to the entities from index `first` on; the earlier ones stay as they are.
    void TransformFrom(const CMatrix3D& transform, std::size_t first);
    // Target = this block, each entity scaled by the mode's factors (EMirror; other modes: (1, 1)).
    void MirrorTo(int mode, CBlockDescriptor& target) const;
    void Mirror(int mode);
    // Header values and name of the other block; flag word 0.
    void AssignHeader(const CBlockDescriptor& other);
    // Header values and name of the other block; all entities removed.
    void ResetToHeaderOf(const CBlockDescriptor& other);

    // --- Measuring -----------------------------------------------------------------------------
    // The box of all entities; an empty block gives min (DBL_MAX, DBL_MAX), max (-DBL_MAX, -DBL_MAX).
    void GetExtents(CQM2DPoint& minimum, CQM2DPoint& maximum) const;
    // The leftmost and the rightmost point (whole points) of the drawing; returns the rightmost.
    // Polylines and areas widen the two points as a box. Texts and inserts count as (0, 0).
    CQM2DPoint GetGeometryExtents(CQM2DPoint& left, CQM2DPoint& right) const;
    // The lowest or the highest point of lines, arcs, ellipses and inserts, whichever lies farther
    // from y = 0, and the index of its entity. Within 0.01 of the lowest (highest) y the smaller x
    // wins. Nothing qualifies: (-DBL_MAX, -DBL_MAX) and index -1.
    void FindExtremeY(CQM2DPoint& point, int& index) const;

    // --- Chains (block_chains.cpp) -------------------------------------------------------------
    // Links to every other entity whose ends touch the referenced one (MatchEnds within the
    // tolerance); only the reference's index counts. False when there is none, or when the block
    // is too large to chain (kMaxChainEntities).
    bool FindNeighbours(double tolerance, SChainRef ref, std::vector<SChainLink>& links) const;
    // Open chains of touching entities, each entered from one of its ends; isolated entities form
    // chains of their own; entities on closed loops are in none. Returns 0, or -1 (no chains) for a
    // block too large to chain.
    int FindChains(double tolerance, std::vector<SChain>& chains) const;
    // The referenced entity, with its ends swapped when the reference is reversed; a default entity
    // for an index outside the block.
    CCadEntity GetChainEntity(SChainRef ref) const;
    // Appends the chain's entities in chain order to the target (target's flag word stamped). False,
    // with nothing appended, when a reference lies outside this block.
    bool CopyChain(const SChain& chain, CBlockDescriptor& target) const;
    // Sorts the entities into one consistently directed chain in the target (ESortChainResult). Mode
    // 0 and other modes choose the start end differently. On failure the report says why and the
    // target is untouched.
    int SortChain(CBlockDescriptor& target, std::uint8_t mode, std::string& report, double tolerance) const;
    // SortChain into a fresh block, which replaces this one on success.
    int SortChainInPlace(std::uint8_t mode, std::string& report, double tolerance);
    int SortChainInPlace(double tolerance);  // mode 1, report dropped

    // --- Polyline and chords (block_linearize.cpp) ---------------------------------------------
    // The block's lines and arcs, in order and touching within 0.01, as a path placed at the first
    // start point. False for an empty block, at the first gap and at the first other kind (the
    // segments added so far stay). The drawings' clearance outline and jet blast know this operation
    // as GetStartMatrix.
    bool ToPolyLine(CCadPolyLine& path) const;
    // Lines copied; arcs, ellipses and circles as chords within the tolerance (default style, no
    // layer, group -1); everything else dropped.
    CBlockDescriptor Linearize(double tolerance) const;
    int LinearizeTo(double tolerance, CBlockDescriptor& target) const;  // returns 0

private:
    // Appends the entity and stamps the block's flag word on it when that is not 0.
    CCadEntity& AppendEntity(CCadEntity&& entity);
    CCadEntity& AppendEntity(const CCadEntity& entity);
    // The entity made from its parts right in the block, without a temporary to move.
    CCadEntity& AppendEntity(const SCadGeometry& geometry, const SCadStyle& style, const std::string& layer);
    void AddTextWithWidth(double width, double height, const CQM2DPoint& position, double rotation,
                          const std::string& text, const SCadStyle& style, const std::string& layer);
    void AddInsertNamed(const CMatrix3D& placement, const std::string& name, std::size_t maxLength,
                        const std::string& layer, const SCadStyle& style);
    // FindNeighbours with the end points of every entity at hand (FindChains takes them once):
    // pairs whose ends lie out of reach are passed over without MatchEnds. Null: none at hand.
    bool FindNeighbours(double tolerance, SChainRef ref, std::vector<SChainLink>& links,
                        const std::vector<SChainEnds>* ends) const;

    std::array<std::uint32_t, 4> m_header{};  // carried values, interpreted by no operation here
    std::string m_name;                       // carried like the header values
    std::vector<CCadEntity> m_entities;       // the drawing, in drawing order
    std::uint16_t m_flags = 0;                // stamped on appended entities when not 0
    CQM2DPoint m_penPoint;                    // current point of MoveTo / LineTo; undefined at first
    SCadStyle m_currentStyle;                 // style of LineTo lines
    std::string m_currentLayer;               // layer text of LineTo lines
    std::int32_t m_currentGroup = -1;         // group id of LineTo lines
    std::uint32_t m_cursor = 0;               // index of the entity GetNext hands out next
};
