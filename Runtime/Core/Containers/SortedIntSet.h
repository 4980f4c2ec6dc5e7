#pragma once
// A small set of 32-bit integers kept in a vector in ascending order without duplicates
// (shader keyword and graphics-capability values).
#include <algorithm>
#include <cstdint>
#include <utility>
#include "Runtime/Utilities/dynamic_array.h"

class SortedIntSet
{
public:
    typedef const int32_t* const_iterator;

    explicit SortedIntSet(MemLabelId label = kMemDynamicArray)
        : m_Values(label)
    {
    }

    // Binary search for the first element not less than value; inserts there unless equal.
    std::pair<const_iterator, bool> insert(int32_t value)
    {
        int32_t* position = std::lower_bound(m_Values.begin(), m_Values.end(), value);
        if (position != m_Values.end() && *position == value)
            return std::make_pair(position, false);
        return std::make_pair(m_Values.insert(position, value), true);
    }
    const_iterator find(int32_t value) const
    {
        const int32_t* position = std::lower_bound(m_Values.begin(), m_Values.end(), value);
        return position != m_Values.end() && *position == value ? position : m_Values.end();
    }
    bool contains(int32_t value) const { return find(value) != end(); }

    size_t size() const { return m_Values.size(); }
    bool empty() const { return m_Values.empty(); }
    const_iterator begin() const { return m_Values.begin(); }
    const_iterator end() const { return m_Values.end(); }

private:
    dynamic_array<int32_t> m_Values;
};
