#pragma once
// The lists of named bindings that libraries hand to one of the start-up tables (classes,
// internal calls, modules). The table keeps the order; each of its entries finds its binding by
// name, so the table's file needs no header of the libraries that bind to it. Declare instances
// constinit: lists may then be added before any other static is constructed.
#include <cstddef>
#include <cstring>
#include "Runtime/Logging/LogAssert.h"

template<typename Binding, const char* Binding::*Name>
class RegistrationBindings
{
public:
    static constexpr size_t kMaxLists = 32;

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
    }

    // The binding of the name in the first list that has one, or null.
    const Binding* Find(const char* name) const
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
};
