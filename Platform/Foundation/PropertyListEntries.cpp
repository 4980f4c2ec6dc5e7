// Finds the entries of an XML property list's root dictionary and renames their tags, splitting
// the text as libplist's reader does.
#include "Platform/Foundation/PropertyListEntries.h"
#include <algorithm>
#include <utility>
#include <vector>
#include "Platform/Foundation/Foundation.h"

namespace
{
constexpr std::string_view kSpace = " \t\r\n";

bool IsLeaf(std::string_view name)
{
    for (std::string_view leaf : {"key", "string", "integer", "real", "date", "data", "true", "false"})
        if (name == leaf)
            return true;
    return false;
}

bool IsContainer(std::string_view name)
{
    return name == "dict" || name == "array";
}

class EntryScanner
{
public:
    explicit EntryScanner(std::string_view text)
        : m_Text(text)
    {
    }

    bool Scan(std::string& out);

private:
    bool At(std::string_view text) const { return m_Text.compare(m_At, text.size(), text) == 0; }
    void SkipSpace() { m_At = std::min(m_Text.find_first_not_of(kSpace, m_At), m_Text.size()); }
    bool SkipPast(std::string_view end, size_t from);
    size_t FindOutsideQuotes(std::string_view characters, size_t from) const;
    bool SkipProlog();
    bool ReadTag(std::string_view& name, bool& empty, bool& plain);
    bool SkipLeafText(std::string_view name);
    bool SkipElement(int depth, bool keyAllowed);

    std::string_view m_Text;
    size_t m_At = 0;
};

bool EntryScanner::SkipPast(std::string_view end, size_t from)
{
    const size_t found = m_Text.find(end, from);
    if (found == std::string_view::npos)
        return false;
    m_At = found + end.size();
    return true;
}

// The first of the characters at or after the position outside double-quoted text, which
// libplist skips in declarations and tags; none past a quote that does not close.
size_t EntryScanner::FindOutsideQuotes(std::string_view characters, size_t from) const
{
    for (size_t at = from; at < m_Text.size(); ++at)
    {
        if (m_Text[at] == '"')
        {
            at = m_Text.find('"', at + 1);
            if (at == std::string_view::npos)
                return at;
        }
        else if (characters.find(m_Text[at]) != std::string_view::npos)
            return at;
    }
    return std::string_view::npos;
}

// Declaration, processing instructions, comments and a document type without an internal subset.
bool EntryScanner::SkipProlog()
{
    for (;;)
    {
        SkipSpace();
        if (At("<?"))
        {
            // From the '?' itself, as libplist searches for the end.
            size_t end = m_At;
            do
                end = FindOutsideQuotes("?", end + 1);
            while (end != std::string_view::npos && m_Text.compare(end, 2, "?>") != 0);
            if (end == std::string_view::npos)
                return false;
            m_At = end + 2;
        }
        else if (At("<!--"))
        {
            if (!SkipPast("-->", m_At + 4))
                return false;
        }
        else if (At("<!DOCTYPE"))
        {
            const size_t end = FindOutsideQuotes("[>", m_At + 9);
            if (end == std::string_view::npos || m_Text[end] != '>')
                return false;
            m_At = end + 1;
        }
        else
            return true;
    }
}

// The tag at the position: its name ends at a space, '<' or '>', the tag at the next '<' or '>'
// outside quotes, which must be '>'; a '/' before that makes the element empty. Plain: nothing
// after the name.
bool EntryScanner::ReadTag(std::string_view& name, bool& empty, bool& plain)
{
    if (!At("<"))
        return false;
    const size_t start = m_At + 1;
    const size_t nameEnd = m_Text.find_first_of(" \t\r\n<>", start);
    const size_t close = nameEnd == std::string_view::npos ? nameEnd : FindOutsideQuotes("<>", nameEnd);
    if (close == std::string_view::npos || m_Text[close] != '>')
        return false;
    name = m_Text.substr(start, nameEnd - start);
    plain = close == nameEnd;
    empty = m_Text[close - 1] == '/';
    if (empty && plain)
        name.remove_suffix(1);
    m_At = close + 1;
    return true;
}

// A leaf's text holds no markup and ends at its own closing tag.
bool EntryScanner::SkipLeafText(std::string_view name)
{
    m_At = std::min(m_Text.find('<', m_At), m_Text.size());
    const std::string closing = "</" + std::string(name) + ">";
    if (!At(closing))
        return false;
    m_At += closing.size();
    return true;
}

// One value: a leaf, or a container of nothing but space and values.
bool EntryScanner::SkipElement(int depth, bool keyAllowed)
{
    std::string_view name;
    bool empty = false;
    bool plain = false;
    if (depth > kPlistMaxDepth || !ReadTag(name, empty, plain) || !plain || (name == "key" && !keyAllowed))
        return false;
    if (IsLeaf(name))
        return empty || SkipLeafText(name);
    if (!IsContainer(name))
        return false;
    if (empty)
        return true;
    const std::string closing = "</" + std::string(name) + ">";
    for (;;)
    {
        SkipSpace();
        if (At(closing))
        {
            m_At += closing.size();
            return true;
        }
        if (!SkipElement(depth + 1, true))
            return false;
    }
}

bool EntryScanner::Scan(std::string& out)
{
    std::string_view name;
    bool empty = false;
    bool plain = false;
    if (!SkipProlog() || !ReadTag(name, empty, plain) || name != "plist" || empty)
        return false;
    SkipSpace();
    const size_t open = m_At;
    if (!ReadTag(name, empty, plain) || name != "dict" || empty || !plain)
        return false;
    // Where each entry's key tag opens and where its closing tag is.
    std::vector<std::pair<size_t, size_t>> keys;
    size_t close = 0;
    for (;;)
    {
        SkipSpace();
        const size_t tag = m_At;
        if (!ReadTag(name, empty, plain) || empty || !plain)
            return false;
        if (name == "/dict")
        {
            close = tag;
            break;
        }
        if (name != "key" || !SkipLeafText(name))
            return false;
        keys.emplace_back(tag, m_At - 6);
        SkipSpace();
        if (!SkipElement(1, false))
            return false;
    }
    // Nothing but the plist's closing tag after the root: libplist reads what follows a root that
    // has closed differently for a dictionary and an array.
    m_At = close + 7;
    SkipSpace();
    if (keys.size() < 2 || !At("</plist>"))
        return false;
    m_At += 8;
    SkipSpace();
    if (m_At != m_Text.size())
        return false;

    out.clear();
    out.reserve(m_Text.size() + 6 * keys.size() + 2);
    size_t from = 0;
    const auto replace = [&](size_t at, size_t length, std::string_view with) {
        out.append(m_Text.substr(from, at - from));
        out.append(with);
        from = at + length;
    };
    replace(open, 6, "<array>");
    for (const auto& [keyOpen, keyClose] : keys)
    {
        replace(keyOpen, 5, "<string>");
        replace(keyClose, 6, "</string>");
    }
    replace(close, 7, "</array>");
    out.append(m_Text.substr(from));
    return true;
}
}

bool RootEntriesAsArray(std::string_view text, std::string& out)
{
    return EntryScanner(text).Scan(out);
}
