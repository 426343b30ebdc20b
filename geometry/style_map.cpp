#include "geometry/style_map.h"

#include <algorithm>
#include <stdexcept>

#include "geometry/archive.h"

namespace {

// The smallest stored entry of a style map: key byte and the current 10-byte style.
constexpr std::size_t kSmallestStyleMapEntry = 1 + 10;

}  // namespace

CStyleMap::CStyleMap(std::initializer_list<value_type> styles) {
    *this = styles;
}

CStyleMap& CStyleMap::operator=(std::initializer_list<value_type> styles) {
    m_styles.clear();
    m_styles.reserve(styles.size());
    insert(styles.begin(), styles.end());
    return *this;
}

CStyleMap::iterator CStyleMap::LowerBound(int key) {
    return std::lower_bound(m_styles.begin(), m_styles.end(), key,
                            [](const value_type& style, int wanted) { return style.first < wanted; });
}

CStyleMap::iterator CStyleMap::find(int key) {
    const auto it = LowerBound(key);
    return it != m_styles.end() && it->first == key ? it : m_styles.end();
}

CStyleMap::const_iterator CStyleMap::find(int key) const {
    return const_cast<CStyleMap*>(this)->find(key);
}

SCadStyle& CStyleMap::at(int key) {
    const auto it = find(key);
    if (it == m_styles.end()) {
        throw std::out_of_range("CStyleMap::at: no style under the key");
    }
    return it->second;
}

const SCadStyle& CStyleMap::at(int key) const {
    return const_cast<CStyleMap*>(this)->at(key);
}

SCadStyle& CStyleMap::operator[](int key) {
    return insert(value_type(key, SCadStyle())).first->second;
}

std::pair<CStyleMap::iterator, bool> CStyleMap::insert(const value_type& style) {
    const auto it = LowerBound(style.first);
    if (it != m_styles.end() && it->first == style.first) {
        return {it, false};
    }
    return {m_styles.insert(it, style), true};
}

std::size_t CStyleMap::erase(int key) {
    const auto it = find(key);
    if (it == m_styles.end()) {
        return 0;
    }
    m_styles.erase(it);
    return 1;
}

void CSODefArchive::WriteStyleMap(const CStyleMap& styles) {
    WriteCompact(SCompactNumber{0, styles.size()});
    for (const auto& [key, style] : styles) {
        *this << static_cast<std::uint8_t>(key & 0xFF) << style;
    }
}

bool CSODefArchive::ReadStyleMap(CStyleMap& styles) {
    styles.clear();
    std::size_t count = 0;
    if (!ReadContainerCount(kSmallestStyleMapEntry, count)) {
        return false;
    }
    styles.reserve(std::min<std::size_t>(count, 256));  // keys are one byte
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t key = 0;
        SCadStyle style;
        *this >> key >> style;
        styles[key] = style;  // a repeated key: the last one read stands
    }
    return true;
}
