// CStyleMap: styles by small integer key (sub-item ids), kept as one sorted array. Attribute entries
// hold a handful of styles each and are built by the hundred on every page, so one allocation per
// map instead of one per style matters. Reads like the std::map it stands in for: ordered
// iteration over (key, style) pairs, find, operator[], at, insert, erase. Its stored form is
// CSODefArchive::WriteStyleMap / ReadStyleMap.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

#include "geometry/cad_style.h"

class CStyleMap {
public:
    using value_type = std::pair<int, SCadStyle>;
    using iterator = std::vector<value_type>::iterator;
    using const_iterator = std::vector<value_type>::const_iterator;

    CStyleMap() = default;
    CStyleMap(std::initializer_list<value_type> styles);
    CStyleMap& operator=(std::initializer_list<value_type> styles);

    iterator begin() { return m_styles.begin(); }
    iterator end() { return m_styles.end(); }
    const_iterator begin() const { return m_styles.begin(); }
    const_iterator end() const { return m_styles.end(); }
    std::size_t size() const { return m_styles.size(); }
    bool empty() const { return m_styles.empty(); }
    void clear() { m_styles.clear(); }
    void reserve(std::size_t count) { m_styles.reserve(count); }

    iterator find(int key);
    const_iterator find(int key) const;
    std::size_t count(int key) const { return find(key) != end() ? 1 : 0; }
    // Throws std::out_of_range for a missing key, as std::map::at does.
    SCadStyle& at(int key);
    const SCadStyle& at(int key) const;
    // The style under the key, a default style inserted first when there is none.
    SCadStyle& operator[](int key);
    // Inserts when the key is new; an existing style stays. Returns where the key is and whether it
    // was inserted.
    std::pair<iterator, bool> insert(const value_type& style);
    // Inserts each pair whose key is not held yet (the first of equal keys in the range wins).
    template <class It>
    void insert(It first, It last) {
        for (; first != last; ++first) {
            insert(value_type(first->first, first->second));
        }
    }
    iterator erase(const_iterator position) { return m_styles.erase(position); }
    std::size_t erase(int key);

    bool operator==(const CStyleMap& other) const { return m_styles == other.m_styles; }

private:
    iterator LowerBound(int key);

    std::vector<value_type> m_styles;  // ascending keys, each once
};
