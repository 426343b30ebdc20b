// InlineVector: a growable array of plain values that keeps up to N of them inside the object and
// goes to the heap only beyond that. Page objects are mostly two-point lines and one-line texts, so
// a page of thousands of them is recorded without one allocation each.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <span>
#include <type_traits>

namespace printengine {

template <class T, std::size_t N>
class InlineVector {
    static_assert(std::is_trivially_copyable_v<T> && std::is_default_constructible_v<T>);
    static_assert(N > 0);

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    InlineVector() = default;
    InlineVector(std::initializer_list<T> values) { assign(values.begin(), values.end()); }
    InlineVector(const InlineVector& other) { assign(other.begin(), other.end()); }
    InlineVector(InlineVector&& other) noexcept { TakeFrom(other); }
    InlineVector& operator=(const InlineVector& other) {
        if (this != &other) {
            assign(other.begin(), other.end());
        }
        return *this;
    }
    InlineVector& operator=(InlineVector&& other) noexcept {
        if (this != &other) {
            TakeFrom(other);
        }
        return *this;
    }
    ~InlineVector() = default;

    T* data() { return m_heap ? m_heap.get() : m_inline.data(); }
    const T* data() const { return m_heap ? m_heap.get() : m_inline.data(); }
    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }

    T* begin() { return data(); }
    T* end() { return data() + m_size; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + m_size; }
    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }
    T& front() { return data()[0]; }
    const T& front() const { return data()[0]; }
    T& back() { return data()[m_size - 1]; }
    const T& back() const { return data()[m_size - 1]; }

    operator std::span<const T>() const { return {data(), m_size}; }  // NOLINT(google-explicit-constructor)

    void clear() { m_size = 0; }
    void reserve(std::size_t wanted) {
        if (wanted <= m_capacity) {
            return;
        }
        std::unique_ptr<T[]> grown(new T[wanted]);
        std::copy_n(data(), m_size, grown.get());
        m_heap = std::move(grown);
        m_capacity = wanted;
    }
    void push_back(const T& value) {
        if (m_size == m_capacity) {
            const T copy = value;  // the value may live in this array
            reserve(m_capacity * 2);
            data()[m_size++] = copy;
            return;
        }
        data()[m_size++] = value;
    }
    template <class It>
    void assign(It first, It last) {
        const auto count = static_cast<std::size_t>(std::distance(first, last));
        m_size = 0;
        reserve(count);
        std::copy(first, last, data());
        m_size = count;
    }

private:
    void TakeFrom(InlineVector& other) {
        m_heap = std::move(other.m_heap);
        m_inline = other.m_inline;
        m_size = other.m_size;
        m_capacity = other.m_capacity;
        other.m_size = 0;
        other.m_capacity = N;
    }

    std::size_t m_size = 0;
    std::size_t m_capacity = N;
    std::unique_ptr<T[]> m_heap;  // set once more than N values were held
    std::array<T, N> m_inline{};
};

}  // namespace printengine
