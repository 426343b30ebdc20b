#include "platform/printengine/point_pool.h"

#include <algorithm>

namespace printengine {

void PointPool::Grow(std::size_t count) {
    const std::size_t size =
        std::max(count, m_lastSize == 0 ? kFirstBlock : std::min(m_lastSize * 2, kLargestBlock));
    // Not value-initialised: every point is written when it is added.
    std::byte* const bytes = m_blocks.emplace_back(new std::byte[size * sizeof(PagePoint)]).get();
    m_free = reinterpret_cast<PagePoint*>(bytes);
    m_left = size;
    m_lastSize = size;
}

}  // namespace printengine
