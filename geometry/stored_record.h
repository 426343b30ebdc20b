// Conversions from the single-precision records that the vehicle library stores.
//
// A stored record is seen as consecutive 4-byte slots counted from its start; the conversions read
// single-precision numbers at fixed slots and widen them to double:
//
//   ToPoint2D, kPointFirst           x = slot 0, y = slot 1
//   ToPoint2D, kOneLeadingField      x = slot 1, y = slot 2
//   ToPoint2D, kTwoLeadingFields     x = slot 2, y = slot 3
//   ToPoint3D, kXYZ                  x = slot 0, y = slot 1, z = slot 2
//   ToPoint3D, kXLast                x = slot 3, y = slot 1, z = slot 2
//   CLocation2D(record)              x = slot 2, y = slot 3, heading = slot 4 (location2d.h)
//
// A slot beyond the end of the record reads as 0 (like an optional field of a short stream).
#pragma once

#include <cstddef>
#include <cstring>
#include <span>
#include <type_traits>

#include "geometry/point2d.h"
#include "geometry/point3d.h"

class CStoredRecordView {
public:
    CStoredRecordView(const void* bytes, std::size_t size)
        : m_bytes(static_cast<const unsigned char*>(bytes)), m_size(size) {}
    CStoredRecordView(std::span<const float> floats)
        : CStoredRecordView(floats.data(), floats.size_bytes()) {}

    // The view of any plain record struct (its object representation).
    template <class TRecord>
    requires std::is_trivially_copyable_v<TRecord>
    static CStoredRecordView Of(const TRecord& record) { return CStoredRecordView(&record, sizeof(TRecord)); }

    // The single-precision number in 4-byte slot `slot`, or 0 when the record is shorter.
    float GetFloat(std::size_t slot) const {
        float value = 0.0f;
        if (m_bytes != nullptr && slot < m_size / 4) {
            std::memcpy(&value, m_bytes + 4 * slot, sizeof value);
        }
        return value;
    }

private:
    const unsigned char* m_bytes;
    std::size_t m_size;
};

enum class EStoredPoint2D { kPointFirst, kOneLeadingField, kTwoLeadingFields };
enum class EStoredPoint3D { kXYZ, kXLast };

inline CPoint2D ToPoint2D(const CStoredRecordView& record, EStoredPoint2D layout) {
    const std::size_t first = layout == EStoredPoint2D::kPointFirst        ? 0
                              : layout == EStoredPoint2D::kOneLeadingField ? 1
                                                                           : 2;
    return CPoint2D(record.GetFloat(first), record.GetFloat(first + 1));
}

inline CPoint3D ToPoint3D(const CStoredRecordView& record, EStoredPoint3D layout) {
    if (layout == EStoredPoint3D::kXLast) {
        return CPoint3D(record.GetFloat(3), record.GetFloat(1), record.GetFloat(2));
    }
    return CPoint3D(record.GetFloat(0), record.GetFloat(1), record.GetFloat(2));
}
