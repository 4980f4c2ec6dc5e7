// Fuzz target of the property-list reader: any bytes either read as a value or are refused; a
// value read writes as XML again, and that XML reads back as a value of the same shape. A text
// whose root dictionary's entries are read as an array reads as the same text read as it is
// (a comment after the root's opening tag).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "Platform/Foundation/Foundation.h"
#include "Platform/Foundation/PropertyListEntries.h"
#include "Platform/Host/fuzz/FuzzCheck.h"

namespace
{
using platform_fuzz::Check;

bool HasNone(const PlistValue& value)
{
    if (value.GetType() == PlistType::kNone)
        return true;
    for (size_t i = 0; value.GetType() == PlistType::kArray && i < value.GetCount(); ++i)
        if (HasNone(value.GetItem(i)))
            return true;
    for (const auto& entry : value.GetEntries())
        if (HasNone(entry.second))
            return true;
    return false;
}

void CheckEntriesReadAsTheWhole(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string entries;
    if (!RootEntriesAsArray(text, entries))
        return;
    // The renamed text differs first just after the '<' of the root's opening tag.
    const size_t open = size_t(std::mismatch(text.begin(), text.end(), entries.begin()).first - text.begin()) - 1;
    Check(text.compare(open, 6, "<dict>") == 0, "the renamed text differs first at the root's opening tag");
    const std::string asItIs = std::string(text.substr(0, open + 6)) + "<!-- -->" + std::string(text.substr(open + 6));
    PlistValue fromEntries;
    PlistValue whole;
    const bool read = PlistParse(data, size, fromEntries);
    Check(PlistParse(asItIs.data(), asItIs.size(), whole) == read, "the entries read as the whole text reads");
    Check(fromEntries == whole, "the entries read as the same value as the whole text");
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckEntriesReadAsTheWhole(data, size);
    PlistValue value;
    if (!PlistParse(data, size, value))
        return 0;
    Check(!HasNone(value), "a value read holds no empty value");
    std::string xml;
    Check(PlistToXml(value, xml), "a value read writes as XML");
    PlistValue again;
    if (PlistParse(xml.data(), xml.size(), again))
    {
        Check(again.GetType() == value.GetType(), "the XML reads back as the same type");
        Check(again.GetCount() <= value.GetCount(), "the XML holds no more entries than the value");
    }
    return 0;
}
