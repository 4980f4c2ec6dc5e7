/*
 * Keeps request and response headers as a list in insertion order and decides which headers a
 * caller may set. Lookups go through FindPosition, which scans a short list and asks a hash index
 * for a longer one, so code that changes the entries has to keep the index in step.
 * SetRequestHeader validates name and value before it touches the list, and
 * DropCallerFramingHeaders later strips framing headers from a transport's copy. Status phrases
 * come from a fixed table, and Content-Length is parsed without overflowing.
 */
#include "Modules/VuzadWebRequest/Public/WebRequestHeaders.h"
#include <cstring>
#include <iterator>
#include "Runtime/Utilities/AsciiCase.h"

namespace
{
// The size test comes first, so that indexing b by a's length stays in bounds.
bool SameName(core::string_ref a, core::string_ref b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ToLowerAscii(a.data()[i]) != ToLowerAscii(b.data()[i]))
            return false;
    return true;
}

bool BeginsWithIgnoringCase(core::string_ref text, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return text.size() >= n && SameName(core::string_ref(text.data(), n), core::string_ref(prefix, n));
}

// Case matters here, unlike in SameName: "Host" matches the forbidden name, "host" does not.
bool IsExactly(core::string_ref text, const char* name)
{
    return text.size() == std::strlen(name) && std::memcmp(text.data(), name, text.size()) == 0;
}

// Names that begin with "sec-" or "proxy-" need no entry, as SetRequestHeader refuses them by
// prefix.
constexpr const char* kForbiddenNames[] = {
    "Accept-Charset",
    "Access-Control-Request-Headers",
    "Access-Control-Request-Method",
    "Connection",
    "Content-Length",
    "Date",
    "DNT",
    "Expect",
    "Host",
    "Keep-Alive",
    "Origin",
    "Referer",
    "TE",
    "Trailer",
    "Transfer-Encoding",
    "Upgrade",
    "Via",
    "X-Vuzad-Version",
};
static_assert(std::size(kForbiddenNames) == 18);

// Parentheses outside quotes make a value invalid for these names, which are matched in any letter
// case.
constexpr const char* kNamesWithoutComments[] = {"Accept-Encoding", "Accept-Language", "From"};

constexpr const char* kFramingNames[] = {"Host", "Connection", "Content-Length", "Transfer-Encoding"};

// Space and tab are not listed because the '!'..'~' range test in IsValidHeaderName already
// refuses them.
constexpr char kSeparators[] = "()<>@,;:\\\"/[]?={}";
// The subtracted 1 is the string's terminating null.
static_assert(sizeof(kSeparators) - 1 == 17);

struct StatusText
{
    int16_t code;
    const char* text;
};

constexpr StatusText kStatusTexts[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {102, "Processing"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {207, "Multi-Status"},
    {208, "Already Reported"},
    {226, "IM Used"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Payload Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {418, "I'm a teapot"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Entity"},
    {423, "Locked"},
    {424, "Failed Dependency"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {510, "Not Extended"},
    {511, "Network Authentication Required"},
};
static_assert(std::size(kStatusTexts) == 60);
}

HeaderList::HeaderList()
    : m_Entries(kMemWebRequest)
    , m_Index(kMemWebRequest)
{
}

// Must fold exactly as SameName does: names that compare equal have to hash equal, or the index
// would miss "HOST" after "Host" was stored.
uint32_t HeaderList::FoldedNameHash::operator()(core::string_ref name) const
{
    // FNV-1a over the name with A-Z folded to a-z.
    uint32_t hash = 2166136261u;
    // The cast to uint8_t keeps a byte above 127 from being sign-extended into the upper bits
    // where char is signed.
    for (size_t i = 0; i < name.size(); ++i)
        hash = (hash ^ static_cast<uint8_t>(ToLowerAscii(name.data()[i]))) * 16777619u;
    return hash;
}

bool HeaderList::FoldedNameEqual::operator()(core::string_ref a, core::string_ref b) const
{
    return SameName(a, b);
}

// Relies on m_Index mirroring m_Entries from kIndexedCount entries on; a stale index would hand
// out the position of another header.
ptrdiff_t HeaderList::FindPosition(core::string_ref name) const
{
    if (m_Entries.size() >= kIndexedCount)
    {
        const auto found = m_Index.find(name);
        return found != m_Index.end() ? static_cast<ptrdiff_t>(found->second) : -1;
    }
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (SameName(m_Entries[i].name, name))
            return static_cast<ptrdiff_t>(i);
    return -1;
}

void HeaderList::Reindex()
{
    // Cleared before the size test, so a list that shrinks from 16 to 15 entries leaves no
    // outdated positions behind.
    m_Index.clear();
    if (m_Entries.size() < kIndexedCount)
        return;
    m_Index.reserve(m_Entries.size());
    // Names are unique, but a first entry of a name keeps its position.
    for (size_t i = 0; i < m_Entries.size(); ++i)
        m_Index.insert(std::make_pair(core::string(m_Entries[i].name, kMemWebRequest), static_cast<uint32_t>(i)));
}

// The pointer refers into m_Entries, so it must not be kept across a SetHeader or RemoveHeader,
// which may move the entries.
const HeaderEntry* HeaderList::FindHeader(core::string_ref name) const
{
    const ptrdiff_t position = FindPosition(name);
    return position >= 0 ? &m_Entries[static_cast<size_t>(position)] : nullptr;
}

const core::string* HeaderList::GetHeaderValue(core::string_ref name) const
{
    const HeaderEntry* entry = FindHeader(name);
    return entry != nullptr ? &entry->value : nullptr;
}

void HeaderList::SetHeader(core::string_ref name, core::string_ref value, bool replace)
{
    const ptrdiff_t position = FindPosition(name);
    if (position >= 0)
    {
        // The entry keeps its position and the spelling of its name from the first call; only the
        // value changes. Without replace, "a" and then "b" gives "a,b".
        HeaderEntry& entry = m_Entries[static_cast<size_t>(position)];
        if (replace)
            entry.value.assign(value);
        else
        {
            entry.value.append(",", 1);
            entry.value.append(value);
        }
        return;
    }
    m_Entries.push_back(HeaderEntry{core::string(name, kMemWebRequest), core::string(value, kMemWebRequest)});
    // Tested after the append: the 16th entry builds the whole index, and from the 17th on just
    // the new name is added, at position size - 1.
    if (m_Entries.size() == kIndexedCount)
        Reindex();
    else if (m_Entries.size() > kIndexedCount)
        m_Index.insert(std::make_pair(core::string(name, kMemWebRequest), static_cast<uint32_t>(m_Entries.size() - 1)));
}

void HeaderList::RemoveHeader(core::string_ref name)
{
    bool removed = false;
    // Runs backwards, so that an erase shifts only entries already visited and none is skipped.
    for (size_t i = m_Entries.size(); i-- > 0;)
        if (SameName(m_Entries[i].name, name))
        {
            m_Entries.erase(m_Entries.begin() + i);
            removed = true;
        }
    // The later entries moved up.
    if (removed)
        Reindex();
}

bool IsValidHeaderName(core::string_ref name)
{
    if (name.size() == 0)
        return false;
    for (size_t i = 0; i < name.size(); ++i)
    {
        const char c = name.data()[i];
        // Bytes above 127 fail either way: as negative values below '!' where char is signed,
        // above '~' where it is not.
        if (c < '!' || c > '~' || std::strchr(kSeparators, c) != nullptr)
            return false;
    }
    return true;
}

// Walks the value once, tracking whether it is inside quotes and how deep the comments nest. An
// empty value is valid.
bool IsValidHeaderValue(core::string_ref name, core::string_ref value)
{
    bool commentsAllowed = true;
    for (const char* withoutComments : kNamesWithoutComments)
        if (SameName(name, withoutComments))
            commentsAllowed = false;
    bool inQuotes = false;
    int64_t depth = 0;
    // Read as unsigned, so that bytes from 128 up fail the c >= 127 test whatever the signedness
    // of char.
    const auto* bytes = reinterpret_cast<const unsigned char*>(value.data());
    const size_t length = value.size();
    for (size_t i = 0; i < length; ++i)
    {
        const unsigned char c = bytes[i];
        if (c == '"')
            inQuotes = !inQuotes;
        else if (c == '\\')
        {
            if (!inQuotes || i + 1 >= length)
                return false;
            ++i;
        }
        else if (c == '\r')
        {
            // A carriage return is accepted only as a folded line: CR, LF, then a space or tab. In
            // "a\r\n" the third byte is missing, as i + 2 equals the length 3. A lone LF fails the
            // c < 32 test instead.
            if (i + 2 >= length || bytes[i + 1] != '\n' || (bytes[i + 2] != ' ' && bytes[i + 2] != '\t'))
                return false;
            i += 2;
        }
        else if (!inQuotes && c == '(')
        {
            if (!commentsAllowed)
                return false;
            ++depth;
        }
        else if (!inQuotes && c == ')')
        {
            // Testing the depth at each closing parenthesis refuses "a) (b", whose counts balance
            // but whose order is wrong.
            if (!commentsAllowed || depth == 0)
                return false;
            --depth;
        }
        else if (c < 32 || c >= 127)
            return false;
    }
    // A comment or quote left open at the end makes the value invalid.
    return depth == 0 && !inQuotes;
}

// The order of the checks decides the code: "Sec-X" with the value "a\nb" gives 33, not 34. On
// failure the list is left untouched.
int32_t SetRequestHeader(HeaderList& headers, core::string_ref name, core::string_ref value)
{
    if (!IsValidHeaderName(name))
        return kWebErrorHeaderNameContainsInvalidCharacters;
    if (!IsValidHeaderValue(name, value))
        return kWebErrorHeaderValueContainsInvalidCharacters;
    if (BeginsWithIgnoringCase(name, "sec-") || BeginsWithIgnoringCase(name, "proxy-"))
        return kWebErrorCannotOverrideSystemHeaders;
    for (const char* forbidden : kForbiddenNames)
        if (IsExactly(name, forbidden))
            return kWebErrorCannotOverrideSystemHeaders;
    headers.SetHeader(name, value, true);
    return 0;
}

// RemoveHeader ignores case, so this also catches "host" or "content-length", which
// SetRequestHeader accepts. A name that is absent changes nothing.
void DropCallerFramingHeaders(HeaderList& headers)
{
    for (const char* framing : kFramingNames)
        headers.RemoveHeader(framing);
}

const char* GetHTTPStatusString(int64_t code)
{
    // The code is compared at full width, so 65736 does not wrap to 200.
    for (const StatusText& status : kStatusTexts)
        if (status.code == code)
            return status.text;
    return "Unknown HTTP status";
}

uint64_t ParseContentLength(core::string_ref text)
{
    size_t i = 0;
    const char* c = text.data();
    while (i < text.size() && (c[i] == ' ' || c[i] == '\t' || c[i] == '\n' || c[i] == '\r' || c[i] == '\v' || c[i] == '\f'))
        ++i;
    if (i < text.size() && (c[i] == '+' || c[i] == '-'))
    {
        // A negative length counts as 0, whatever digits follow.
        if (c[i] == '-')
            return 0;
        ++i;
    }
    uint64_t value = 0;
    // Stops at the first byte that is not a digit: "12abc" gives 12 and "letters" gives 0.
    for (; i < text.size() && c[i] >= '0' && c[i] <= '9'; ++i)
    {
        // The bound is tested before multiplying. At 1844674407370955161 a further digit 5 gives
        // exactly UINT64_MAX, while a 6 lowers the bound by one and saturates; later digits then
        // leave the value there.
        const uint64_t digit = static_cast<uint64_t>(c[i] - '0');
        // A number past 64 bits stays at the largest value.
        value = value > (UINT64_MAX - digit) / 10 ? UINT64_MAX : value * 10 + digit;
    }
    return value;
}
