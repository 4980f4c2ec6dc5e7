#pragma once
// Former field names: a class that renames a stored field registers the old name, and tolerant
// reading then finds data stored under the old name as the new field. Keyed by (type name, new
// field name), both compared as strings, each key with the set of its old names. Names are kept
// by pointer: callers pass string constants. Filled while engine modules register their classes
// (main thread, start-up) and read afterwards without locking.
#include <cstring>
#include <map>
#include <set>
#include <utility>

struct CompareFieldNames
{
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
    bool operator()(const std::pair<const char*, const char*>& a, const std::pair<const char*, const char*>& b) const
    {
        const int first = strcmp(a.first, b.first);
        return first != 0 ? first < 0 : strcmp(a.second, b.second) < 0;
    }
};

class TransferNameConversions
{
public:
    typedef std::set<const char*, CompareFieldNames> OldNames;

    // The process's table: created by the start-up pass, destroyed at shutdown.
    static TransferNameConversions& Get();

    // Registering an old name twice for the same key keeps one entry.
    void Register(const char* typeName, const char* oldName, const char* newName);
    // The old names of the field name of typeName; null when it has none.
    const OldNames* Find(const char* typeName, const char* name) const;

private:
    std::map<std::pair<const char*, const char*>, OldNames, CompareFieldNames> m_Renames;
};

void RegisterFieldRename(const char* typeName, const char* oldName, const char* newName);
