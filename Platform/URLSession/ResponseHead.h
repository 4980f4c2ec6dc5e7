#pragma once
// The head of an HTTP response, read from its header lines as they arrive: fields in order of
// first appearance, repeated names (without ASCII case) merged into one field with the values
// joined by ", ", bytes outside ASCII read as ISO Latin-1 (so every text is valid UTF-8). An
// interim answer's head is dropped; a head the session does not take is refused with the
// platform's URL-loading error.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include "Platform/URLSession/URLSession.h"

// The positions of a field list's names without ASCII case, so that adding n fields, each
// merged with an earlier one of its name, takes linear time.
class FieldIndex
{
public:
    // The value of the field named name, appended empty when absent; second: whether it is new.
    std::pair<std::string*, bool> FindOrAdd(HTTPHeaderFields& fields, const std::string& name);
    // The position of the field named name, -1 when absent.
    ptrdiff_t Find(const std::string& name) const;
    void Clear() { m_Positions.clear(); }

private:
    std::unordered_map<std::string, size_t> m_Positions;
};

class ResponseHead
{
public:
    // The most bytes of header lines read, interim answers' included: below curl's own total,
    // which curl reports as a receive error, like a lost connection.
    static constexpr int64_t kMaximumLength = int64_t{256} << 10;
    static constexpr char kTooLarge[] = "cannot parse response: the header is larger than the session reads";

    enum class Line
    {
        kMore,
        // The empty line that ends a head: Finish follows.
        kEnd,
        kRefused,
    };
    enum class Answer
    {
        kInterim,
        kFinal,
        kRefused,
    };

    // One header line as received, its line break included.
    Line Add(const char* bytes, size_t count);
    // At a head's end, with the status its status line gave: an interim answer is dropped; a
    // final one holds its fields and its body length until the next head.
    Answer Finish(long status);
    HTTPHeaderFields TakeFields()
    {
        m_Index.Clear();
        return std::exchange(m_Fields, {});
    }
    // The announced body length, -1 when none is announced.
    int64_t GetContentLength() const { return m_ContentLength; }
    const URLError& GetRefusal() const { return m_Refusal; }

private:
    void StartOver();
    // The announced body length: -1 when none, -2 when the lengths are not one number that fits.
    int64_t ReadContentLength() const;

    HTTPHeaderFields m_Fields;
    FieldIndex m_Index;
    int64_t m_Length = 0;
    int64_t m_ContentLength = -1;
    URLError m_Refusal;
};
