// PointPool: the corner points of a page's polylines and polygons, kept in a few large blocks that
// never move, so that recording a drawing of thousands of polygons does not allocate (and later
// free) a point array for each of them. Objects refer to their points in the pool of their page;
// the pool lives as long as the page and cannot be copied. ObjectPoints: the points of one object.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/printengine/coord.h"

namespace printengine {

class PointPool {
public:
    PointPool() = default;
    PointPool(const PointPool&) = delete;
    PointPool& operator=(const PointPool&) = delete;
    PointPool(PointPool&&) noexcept = default;
    PointPool& operator=(PointPool&&) noexcept = default;
    ~PointPool() = default;

    // A copy of the points (at least one) in the pool.
    const PagePoint* Add(std::span<const PagePoint> points) {
        if (points.size() > m_left) {
            Grow(points.size());
        }
        PagePoint* const first = m_free;
        std::uninitialized_copy(points.begin(), points.end(), first);
        m_free += points.size();
        m_left -= points.size();
        return first;
    }

private:
    static constexpr std::size_t kFirstBlock = 256;     // points; a page of a few polygons stays small
    static constexpr std::size_t kLargestBlock = 8192;  // blocks double up to this size

    // Starts a block with room for at least `count` points.
    void Grow(std::size_t count);

    std::vector<std::unique_ptr<std::byte[]>> m_blocks;  // storage the points are copied into
    PagePoint* m_free = nullptr;                         // first unused point of the last block
    std::size_t m_left = 0;                              // unused points in the last block
    std::size_t m_lastSize = 0;                          // points of the last block
};

// The points of one page object: up to two (a line's ends) held in the object itself, more in the
// pool of the object's page. Reads as a span of points.
class ObjectPoints {
public:
    ObjectPoints() = default;

    // Up to two points, held here.
    void SetHeld(std::span<const PagePoint> points) {
        std::copy(points.begin(), points.end(), m_held.begin());
        m_size = static_cast<std::uint32_t>(points.size());
        m_pooled = nullptr;
    }
    // Points that live in a pool at least as long as this object.
    void SetPooled(const PagePoint* points, std::size_t count) {
        m_pooled = points;
        m_size = static_cast<std::uint32_t>(count);
    }

    const PagePoint* data() const { return m_pooled != nullptr ? m_pooled : m_held.data(); }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const PagePoint* begin() const { return data(); }
    const PagePoint* end() const { return data() + m_size; }
    const PagePoint& operator[](std::size_t i) const { return data()[i]; }
    const PagePoint& front() const { return data()[0]; }
    const PagePoint& back() const { return data()[m_size - 1]; }
    operator std::span<const PagePoint>() const {
        return {data(), m_size};
    }  // NOLINT(google-explicit-constructor)

    static constexpr std::size_t kHeld = 2;

private:
    std::array<PagePoint, kHeld> m_held{};
    const PagePoint* m_pooled = nullptr;  // set when the points live in the page's pool
    std::uint32_t m_size = 0;
};

}  // namespace printengine
