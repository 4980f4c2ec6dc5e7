#pragma once
// The lists of named bindings that libraries hand to one of the start-up tables (classes,
// internal calls, modules). The table keeps the order; each of its entries finds its binding by
// name, so the table's file needs no header of the libraries that bind to it. Declare instances
// constinit: lists may then be added before any other static is constructed.
//
// A table with an index of its names (Index::RowOf(name): the row of the name, or -1;
// Index::kRowCount rows) keeps each row's binding as the lists are added, so that a look-up
// costs the index's and not a walk of every list; without one (NoRegistrationIndex) Find walks.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Runtime/Logging/LogAssert.h"

struct NoRegistrationIndex
{
    static constexpr size_t kRowCount = 0;
    static int32_t RowOf(const char*) { return -1; }
};

template<typename Binding, const char* Binding::*Name, typename Index = NoRegistrationIndex>
class RegistrationBindings
{
    static constexpr bool kIndexed = Index::kRowCount > 0;

public:
    static constexpr size_t kMaxLists = 64;

    // Adds a list that outlives start-up (a list added again is ignored) and reports every binding
    // whose name isKnown rejects as "<kind> <name> is bound but not in the <table>", and every name
    // an earlier list already binds (the earlier binding stays in effect).
    template<typename IsKnown>
    void Add(const Binding* bindings, size_t count, IsKnown isKnown, const char* kind, const char* table)
    {
        for (size_t list = 0; list < m_ListCount; ++list)
            if (m_Lists[list].bindings == bindings)
                return;
        for (size_t i = 0; i < count; ++i)
        {
            if (!isKnown(bindings[i].*Name))
                VZ_REPORT(kModeError, "%s %s is bound but not in the %s", kind, bindings[i].*Name, table);
            else if (Find(bindings[i].*Name) != nullptr)
                VZ_REPORT(kModeError, "%s %s is bound twice for the %s", kind, bindings[i].*Name, table);
        }
        if (m_ListCount == kMaxLists)
        {
            VZ_REPORT(kModeError, "Too many binding lists for the %s", table);
            return;
        }
        m_Lists[m_ListCount++] = {bindings, count};
        if constexpr (kIndexed)
            for (size_t i = 0; i < count; ++i)
            {
                const int32_t row = Index::RowOf(bindings[i].*Name);
                if (row >= 0 && static_cast<size_t>(row) < Index::kRowCount && m_ByRow[static_cast<size_t>(row)] == nullptr)
                    m_ByRow[static_cast<size_t>(row)] = &bindings[i];
            }
    }

    // The binding of the name in the first list that has one, or null. An indexed table finds
    // only the names of its rows.
    const Binding* Find(const char* name) const
    {
        if constexpr (kIndexed)
        {
            const int32_t row = Index::RowOf(name);
            return row >= 0 && static_cast<size_t>(row) < Index::kRowCount ? m_ByRow[static_cast<size_t>(row)] : nullptr;
        }
        return Walk(name);
    }

    // Every list in order, comparing names.
    const Binding* Walk(const char* name) const
    {
        for (size_t list = 0; list < m_ListCount; ++list)
            for (size_t i = 0; i < m_Lists[list].count; ++i)
                if (std::strcmp(m_Lists[list].bindings[i].*Name, name) == 0)
                    return &m_Lists[list].bindings[i];
        return nullptr;
    }

private:
    struct List
    {
        const Binding* bindings = nullptr;
        size_t count = 0;
    };
    List m_Lists[kMaxLists] = {};
    size_t m_ListCount = 0;
    std::array<const Binding*, Index::kRowCount> m_ByRow = {};
};
