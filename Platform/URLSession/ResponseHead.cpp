/*
 * Collects header lines into a merged field list and judges a finished head by its status and body
 * length. Lines go to Add; after it reports the end of a head, Finish either drops an interim head
 * or reads the length of a final one. The fields and the index of their positions are cleared
 * together, since a stale position would point at the wrong field or past the list. The byte count
 * is not reset between heads, so a run of interim answers shares one limit.
 */
#include "Platform/URLSession/ResponseHead.h"
#include <algorithm>

namespace
{
std::string LowerASCII(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Header bytes outside ASCII as ISO Latin-1 characters, written in UTF-8.
std::string Latin1ToUTF8(const char* bytes, size_t count)
{
    std::string text;
    text.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80)
        {
            text += static_cast<char>(c);
            continue;
        }
        // Two bytes carry the character: 0xE9 becomes 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
    return text;
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}
}

std::pair<std::string*, bool> FieldIndex::FindOrAdd(HTTPHeaderFields& fields, const std::string& name)
{
    // emplace leaves an existing entry alone, so a repeated name keeps the position of its first
    // field; fields.size() is the index the new field takes when it is appended next.
    const auto [position, added] = m_Positions.emplace(LowerASCII(name), fields.size());
    if (added)
        fields.emplace_back(name, std::string());
    return {&fields[position->second].second, added};
}

ptrdiff_t FieldIndex::Find(const std::string& name) const
{
    const auto found = m_Positions.find(LowerASCII(name));
    return found != m_Positions.end() ? static_cast<ptrdiff_t>(found->second) : -1;
}

ResponseHead::Line ResponseHead::Add(const char* bytes, size_t count)
{
    m_Length += static_cast<int64_t>(count);
    if (m_Length > kMaximumLength)
    {
        m_Refusal = {kURLErrorCannotParseResponse, kTooLarge};
        return Line::kRefused;
    }
    const std::string line = Latin1ToUTF8(bytes, count);
    const std::string trimmed = Trim(line);
    if (line.rfind("HTTP/", 0) == 0)
        StartOver();
    else if (trimmed.empty())
        return Line::kEnd;
    else if ((line[0] == ' ' || line[0] == '\t') && !m_Fields.empty())
        m_Fields.back().second += " " + trimmed;
    else if (const size_t colon = line.find(':'); colon != std::string::npos)
    {
        const auto [merged, added] = m_Index.FindOrAdd(m_Fields, Trim(line.substr(0, colon)));
        if (!added)
            *merged += ", ";
        *merged += Trim(line.substr(colon + 1));
    }
    return Line::kMore;
}

ResponseHead::Answer ResponseHead::Finish(long status)
{
    // The session never asks to switch protocols: what follows a 101 is no HTTP response.
    if (status == 101)
        m_Refusal = {kURLErrorBadServerResponse, "bad server response: a protocol switch that was not asked for"};
    else if (status < 100 || status > 599)
        m_Refusal = {kURLErrorBadServerResponse, "bad server response: status " + std::to_string(status) + " outside 100-599"};
    else if (status < 200)
    {
        // Interim fields must not merge into the final head that follows.
        StartOver();
        return Answer::kInterim;
    }
    else if ((m_ContentLength = ReadContentLength()) == -2)
        m_Refusal = {kURLErrorBadServerResponse, "bad server response: the body lengths are no one number"};
    else
        return Answer::kFinal;
    return Answer::kRefused;
}

void ResponseHead::StartOver()
{
    m_Fields.clear();
    m_Index.Clear();
    m_ContentLength = -1;
}

int64_t ResponseHead::ReadContentLength() const
{
    const ptrdiff_t position = m_Index.Find("Content-Length");
    if (position < 0)
        return -1;
    // Repeated fields arrive merged into one, the lengths separated by commas.
    const std::string& lengths = m_Fields[static_cast<size_t>(position)].second;
    // Each item must be a number equal to the ones before: "5, 5" gives 5, while "5, 6", "5," and
    // an empty value give -2. The last item sets start past the end, which ends the loop.
    int64_t length = -1;
    size_t start = 0;
    do
    {
        const size_t comma = std::min(lengths.find(',', start), lengths.size());
        const std::string item = Trim(lengths.substr(start, comma - start));
        int64_t value = 0;
        for (const char c : item)
        {
            // Tested before the multiplication, so value * 10 plus the digit cannot exceed
            // INT64_MAX.
            if (c < '0' || c > '9' || value > (INT64_MAX - (c - '0')) / 10)
                return -2;
            value = value * 10 + (c - '0');
        }
        if (item.empty() || (length >= 0 && value != length))
            return -2;
        length = value;
        start = comma + 1;
    } while (start <= lengths.size());
    return length;
}
