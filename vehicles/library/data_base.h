// CSODefDataBase: the common base of every data object, the in-memory form of one stored vehicle
// definition. It reads and writes the common section (record 10015: class id, object info, stored
// drawings, property tables) and hands the rest of the stream to the vehicle part through
// CSODefDataBaseIface.
//
// Data objects are built once by their factory and then shared read-only for the whole run.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vehicles/library/drawing_blocks.h"
#include "vehicles/library/drawing_store.h"
#include "vehicles/library/object_info.h"
#include "vehicles/library/sodef_rtci.h"

class CSODefArchive;

class CSODefDataBaseIface {
public:
    virtual ~CSODefDataBaseIface() = default;
    // Writes / reads everything after the common section.
    [[nodiscard]] virtual bool WriteVehicle(CSODefArchive& ar) const = 0;
    [[nodiscard]] virtual bool ReadVehicle(CSODefArchive& ar) = 0;
    // The kind's display name ("Airplane", "Helicopter", ...).
    virtual std::string GetTypeName() const = 0;
    // Replaces references to another object; only airplanes hold such references.
    virtual void ReplaceId(std::int32_t oldId, std::int32_t newId) { (void)oldId, (void)newId; }
    // The bytes stored with the definition and written back uninterpreted; null here.
    virtual CSODefArchive* GetNestedArchive() { return nullptr; }
};

// Int property keys in use.
namespace data_property {
constexpr std::uint16_t kMaxTakeOffWeight = 1;  // kg
constexpr std::uint16_t kMaxTaxiWeight = 2;     // kg
constexpr std::uint16_t kMaxLandingWeight = 3;  // kg
constexpr std::uint16_t kMaxSeats = 4;
constexpr std::uint16_t kIcaoCodeLetter = 5;      // 0 = A ... 5 = F, 6 = VLA
constexpr std::uint16_t kEasaCodeLetter = 6;      // same scale
constexpr std::uint16_t kFaaAdg = 7;              // 0 = I ... 5 = VI, 6 = VLA
constexpr std::uint16_t kFaaTdg = 8;              // 0 = 1A, 1 = 1B, 2 ... 7 = groups 2 ... 7
constexpr std::uint16_t kIcaoDesignatorText = 1;  // text property
}  // namespace data_property

class CSODefDataBase : public CSODefRTCI, public CSODefDataBaseIface {
public:
    template <class TValue>
    using PropertyTable = std::vector<std::pair<std::uint16_t, TValue>>;

    // Reads the common section and then the vehicle part. On failure the archive's error code says
    // why: 1 or 2 header, 3 class id mismatch, 4 with "ObjInfo" or "Drawings", or the vehicle part's.
    [[nodiscard]] bool Read(CSODefArchive& ar);
    // Writes record 10015 version 3, then the vehicle part; stores the class id in the archive.
    // False, writing nothing, when a part cannot be written (a list longer than its stored count).
    [[nodiscard]] bool Write(CSODefArchive& ar) const;

    // The kind's display name: slot 3 of CSODefDataBaseIface, which every kind answers.
    std::string GetTypeName() const override = 0;

    // The int properties of a stored definition of the class, read without making the object: its
    // stored drawings are passed over and its vehicle part is not read. False, with the archive's
    // error, when the common section does not read.
    [[nodiscard]] static bool ReadIntProperties(CSODefArchive& ar, int classId,
                                                PropertyTable<std::int32_t>& ints);

    // The class id stored at the archive's read position, which is left where it was; 0 when the
    // record header does not match.
    static std::uint16_t PeekClassId(CSODefArchive& ar);

    int GetIcaoCat() const { return GetIntProperty(data_property::kIcaoCodeLetter, 0); }
    int GetEasaCat() const { return GetIntProperty(data_property::kEasaCodeLetter, 0); }
    int GetFaaAdg() const { return GetIntProperty(data_property::kFaaAdg, 0); }
    int GetFaaTdg() const { return GetIntProperty(data_property::kFaaTdg, 0); }
    std::string GetIcaoDesignator(const std::string& defaultText) const;

    // The value of the first entry with the key, wherever it stands in the table.
    int GetIntProperty(std::uint16_t key, int defaultValue) const {
        return FindIntProperty(m_intProperties, key, defaultValue);
    }
    static int FindIntProperty(const PropertyTable<std::int32_t>& ints, std::uint16_t key, int defaultValue);
    bool HasIntProperty(std::uint16_t key) const;

    // A stored drawing element as a CAD block / as one path, built on first request and kept for the
    // object's lifetime (references stay valid as long as the object lives); the empty block or path
    // when the element has no drawing.
    const CBlockDescriptor& GetDrawing(int elementId, int kind) const {
        return m_drawingCache.GetDrawing(m_drawings, elementId, kind);
    }
    const CCadPolyLine& GetDrawingPolylines(int elementId, int kind) const {
        return m_drawingCache.GetDrawingPolylines(m_drawings, elementId, kind);
    }
    void GetDrawingExtents(int elementId, int kind, CQM2DPoint& minimum, CQM2DPoint& maximum) const {
        m_drawingCache.GetDrawingExtents(m_drawings, elementId, kind, minimum, maximum);
    }

    CSODefObjectInfo m_objectInfo;                // the definition's header
    CSODefDrawingStore m_drawings;                // stored drawings by (element id, kind)
    PropertyTable<std::int32_t> m_intProperties;  // stream order
    PropertyTable<float> m_floatProperties;       // stream order; carried
    PropertyTable<std::string> m_textProperties;  // stream order

private:
    friend struct SDataObjectPeer;  // the tests' view (vehicles/library/testing/peers.h)
    // The common section; the drawings are passed over when `drawings` is null.
    static bool ReadCommonSection(CSODefArchive& ar, int classId, CSODefObjectInfo& info,
                                  CSODefDrawingStore* drawings, PropertyTable<std::int32_t>& ints,
                                  PropertyTable<float>& floats, PropertyTable<std::string>& texts);

    // The only state that changes after loading: filled as the drawings are asked for.
    mutable CSODefDrawingCache m_drawingCache;
};
