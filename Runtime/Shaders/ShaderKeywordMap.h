#pragma once
// Hands out keyword indices for keyword names inside a fixed index window [first, end) and answers
// the reverse questions. Names are compared byte-wise and case-sensitively; each new name takes
// index first + count. The process's global map and every shader's local map derive from it
// (ShaderKeywords.h), adding locking and the overflow report.
#include <cstdint>
#include <map>
#include "Runtime/Shaders/ShaderKeywordSet.h"

// Keyword types stored with a name: what Create was given, except that 1 is stored as 16.
enum ShaderKeywordType : int32_t
{
    kShaderKeywordUserRequested = 1,
    kShaderKeywordBuiltinDefault = 2,
    kShaderKeywordBuiltinExplicit = 6,
    kShaderKeywordBuiltinAutoStripped = 10,
    kShaderKeywordUser = 16,
};

class ShaderKeywordMap
{
public:
    ShaderKeywordMap(int32_t first, int32_t end);
    virtual ~ShaderKeywordMap();
    ShaderKeywordMap(const ShaderKeywordMap&) = delete;
    ShaderKeywordMap& operator=(const ShaderKeywordMap&) = delete;

    virtual int32_t Create(const char* name) { return Create(name, kShaderKeywordUserRequested); }
    // The name's index, stored with the type when new; -1 when the window is full (nothing stored).
    virtual int32_t Create(const char* name, int32_t type);
    // The stored index, or -1.
    virtual int32_t Find(const char* name);
    // The name stored with the index (first <= index <= end), else null.
    virtual const char* GetName(int32_t index);
    // The type stored with the index, 0 when none.
    virtual int32_t GetType(int32_t index);
    // Moves end to first + count; names already stored keep their indices.
    virtual void Resize(int32_t count);

    int32_t GetCount() const { return m_Count; }
    int32_t GetFirst() const { return m_First; }
    int32_t GetEnd() const { return m_End; }
    const ShaderKeywordSet& GetIndexMask() const { return m_IndexMask; }
    // Frees every stored name; count becomes 0.
    void Clear();

protected:
    struct NameLess
    {
        bool operator()(const char* a, const char* b) const;
    };
    struct Entry
    {
        int32_t index;
        int32_t type;
    };
    typedef std::map<const char*, Entry, NameLess> NameMap;

    const NameMap& GetNames() const { return m_Names; }

private:
    void BuildIndexMask();

    NameMap m_Names;
    int32_t m_Count = 0;
    ShaderKeywordSet m_IndexMask;
    int32_t m_First;
    int32_t m_End;
};
