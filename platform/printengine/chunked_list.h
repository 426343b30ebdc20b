// ChunkedList: a list that grows at its end in chunks of N values and never moves a value it holds.
// Pages record thousands of objects one by one; a chunk of many objects costs one allocation where
// a deque takes one per few objects. Iterators are random access, as a deque's are.
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace printengine {

template <class T, std::size_t N>
class ChunkedList {
    static_assert(N > 0);

    // Raw room for N values; only the first ones in use are constructed.
    struct Chunk {
        alignas(T) std::byte bytes[sizeof(T) * N];
        T* At(std::size_t i) { return std::launder(reinterpret_cast<T*>(bytes) + i); }
    };
    using Chunks = std::vector<std::unique_ptr<Chunk>>;

    template <bool kConst>
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<kConst, const T*, T*>;
        using reference = std::conditional_t<kConst, const T&, T&>;

        Iterator() = default;
        Iterator(const std::unique_ptr<Chunk>* chunks, std::size_t index)
            : m_chunks(chunks), m_index(index) {}
        // A mutable iterator converts to a const one.
        operator Iterator<true>() const { return Iterator<true>(m_chunks, m_index); }  // NOLINT

        reference operator*() const { return *m_chunks[m_index / N]->At(m_index % N); }
        pointer operator->() const { return &**this; }
        reference operator[](difference_type n) const { return *(*this + n); }
        Iterator& operator++() {
            ++m_index;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++m_index;
            return before;
        }
        Iterator& operator--() {
            --m_index;
            return *this;
        }
        Iterator operator--(int) {
            Iterator before = *this;
            --m_index;
            return before;
        }
        Iterator& operator+=(difference_type n) {
            m_index = static_cast<std::size_t>(static_cast<difference_type>(m_index) + n);
            return *this;
        }
        Iterator& operator-=(difference_type n) { return *this += -n; }
        friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
        friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
        friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const Iterator& a, const Iterator& b) {
            return static_cast<difference_type>(a.m_index) - static_cast<difference_type>(b.m_index);
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.m_index == b.m_index; }
        friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.m_index <=> b.m_index; }

    private:
        const std::unique_ptr<Chunk>* m_chunks = nullptr;
        std::size_t m_index = 0;
    };

public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    ChunkedList() = default;
    ChunkedList(const ChunkedList& other) {
        for (const T& value : other) {
            emplace_back(value);
        }
    }
    ChunkedList(ChunkedList&& other) noexcept : m_chunks(std::move(other.m_chunks)), m_size(other.m_size) {
        other.m_chunks.clear();
        other.m_size = 0;
    }
    ChunkedList& operator=(const ChunkedList& other) {
        if (this != &other) {
            ChunkedList copy(other);
            swap(copy);
        }
        return *this;
    }
    ChunkedList& operator=(ChunkedList&& other) noexcept {
        if (this != &other) {
            ChunkedList taken(std::move(other));
            swap(taken);
        }
        return *this;
    }
    ~ChunkedList() { clear(); }

    void swap(ChunkedList& other) noexcept {
        m_chunks.swap(other.m_chunks);
        std::swap(m_size, other.m_size);
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    // Builds the value in place at the end; references to earlier values stay valid.
    template <class... Args>
    T& emplace_back(Args&&... args) {
        const std::size_t chunk = m_size / N;
        if (chunk == m_chunks.size()) {
            m_chunks.push_back(std::unique_ptr<Chunk>(new Chunk));  // not value-initialised: no zero fill
        }
        T* value = ::new (static_cast<void*>(m_chunks[chunk]->At(m_size % N))) T(std::forward<Args>(args)...);
        ++m_size;
        return *value;
    }
    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(std::move(value)); }

    // Destroys every value; the chunks are kept for the values that follow.
    void clear() {
        if constexpr (!std::is_trivially_destructible_v<T>) {
            for (std::size_t i = 0; i < m_size; ++i) {
                std::destroy_at(m_chunks[i / N]->At(i % N));
            }
        }
        m_size = 0;
    }

    T& operator[](std::size_t i) { return *m_chunks[i / N]->At(i % N); }
    const T& operator[](std::size_t i) const { return *m_chunks[i / N]->At(i % N); }
    T& front() { return (*this)[0]; }
    const T& front() const { return (*this)[0]; }
    T& back() { return (*this)[m_size - 1]; }
    const T& back() const { return (*this)[m_size - 1]; }

    iterator begin() { return iterator(m_chunks.data(), 0); }
    iterator end() { return iterator(m_chunks.data(), m_size); }
    const_iterator begin() const { return const_iterator(m_chunks.data(), 0); }
    const_iterator end() const { return const_iterator(m_chunks.data(), m_size); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

private:
    Chunks m_chunks;
    std::size_t m_size = 0;
};

}  // namespace printengine
