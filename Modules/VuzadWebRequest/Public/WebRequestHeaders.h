#pragma once
// The header list of web requests (a request's own headers, each response's, a transport's copy):
// entries in insertion order under the label "WebRequest", names compared ignoring ASCII case,
// values kept as given. With the validation of caller-supplied request headers and the reason
// phrases of HTTP status codes.
#include <cstdint>
#include "Modules/VuzadWebRequest/Public/WebRequestErrors.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Utilities/dynamic_array.h"

struct HeaderEntry
{
    core::string name;
    core::string value;
};

class HeaderList
{
public:
    HeaderList();

    // The first entry whose name matches ignoring case, or null.
    const HeaderEntry* FindHeader(core::string_ref name) const;
    // Its value, or null.
    const core::string* GetHeaderValue(core::string_ref name) const;
    // No match: appends copies. A match: replace sets its value; otherwise "," and the new value
    // are appended to it (no space).
    void SetHeader(core::string_ref name, core::string_ref value, bool replace);
    // Removes every entry whose name matches ignoring case.
    void RemoveHeader(core::string_ref name);

    const dynamic_array<HeaderEntry>& GetEntries() const { return m_Entries; }
    size_t GetCount() const { return m_Entries.size(); }

private:
    // From this many entries on the names are indexed, so that setting n headers of distinct
    // names takes linear time; a shorter list is searched in place.
    static constexpr size_t kIndexedCount = 16;
    struct FoldedNameHash
    {
        uint32_t operator()(core::string_ref name) const;
    };
    struct FoldedNameEqual
    {
        bool operator()(core::string_ref a, core::string_ref b) const;
    };

    // The position of the entry named name ignoring case, -1 when none.
    ptrdiff_t FindPosition(core::string_ref name) const;
    void Reindex();

    dynamic_array<HeaderEntry> m_Entries;
    // Each entry's name to its position, while there are at least kIndexedCount entries.
    hash_map<core::string, uint32_t, FoldedNameHash, FoldedNameEqual> m_Index;
};

// The validated form for caller-supplied headers: 32 for an empty name or a name with a byte
// outside '!'..'~' or a separator, 33 for a value that fails the value check, 34 for a name that
// begins with "sec-" or "proxy-" (any case) or is one of the 18 forbidden names (exact case);
// otherwise the header is set (replacing) and the result is 0.
int32_t SetRequestHeader(HeaderList& headers, core::string_ref name, core::string_ref value);
// The checks of SetRequestHeader's steps 1 and 2, alone.
bool IsValidHeaderName(core::string_ref name);
bool IsValidHeaderValue(core::string_ref name, core::string_ref value);

// A transport's copy of the request's headers never carries the caller's framing: Host,
// Connection, Content-Length and Transfer-Encoding in any letter case are dropped, so that only
// the transport's own framing is sent.
void DropCallerFramingHeaders(HeaderList& headers);

// The reason phrase of an HTTP status code, "Unknown HTTP status" for a code without one.
const char* GetHTTPStatusString(int64_t code);

// "Content-Length" as the handlers read it: leading tabs, line breaks, vertical tabs, form feeds
// and spaces skipped, one optional sign, digits up to the first other byte; an empty text or a
// '-' sign gives 0.
uint64_t ParseContentLength(core::string_ref text);
