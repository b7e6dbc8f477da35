/*
 * Keeps each item in its own heap allocation behind a unique_ptr, so when Add makes the vector
 * reallocate, only the pointers move and references to earlier items stay valid. Clear destroys
 * every item, and any reference held past it dangles. Iteration and indexing dereference twice, so
 * callers see items, never the pointers.
 */
#pragma once

#include <memory>
#include <vector>

namespace ilquent {

// An owning list whose items keep their address while it grows, so a caller can fill
// the item that Add returned.
template<typename Item>
class Collection {
public:
    Item& Add() { return *m_items.emplace_back(std::make_unique<Item>()); }
    int Count() const { return static_cast<int>(m_items.size()); }
    // at() throws std::out_of_range for a bad index; a negative int becomes a huge size_t and is
    // refused the same way.
    Item& operator[](int index) { return *m_items.at(static_cast<std::size_t>(index)); }
    const Item& operator[](int index) const { return *m_items.at(static_cast<std::size_t>(index)); }
    void Clear() { m_items.clear(); }

    auto begin() const { return Iterator<typename Storage::const_iterator>{m_items.begin()}; }
    auto end() const { return Iterator<typename Storage::const_iterator>{m_items.end()}; }
    auto begin() { return Iterator<typename Storage::iterator>{m_items.begin()}; }
    auto end() { return Iterator<typename Storage::iterator>{m_items.end()}; }

private:
    using Storage = std::vector<std::unique_ptr<Item>>;
    template<typename It>
    struct Iterator {
        It it;
        auto& operator*() const { return **it; }
        Iterator& operator++()
        {
            ++it;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return it != other.it; }
    };
    Storage m_items;
};

} // namespace ilquent
