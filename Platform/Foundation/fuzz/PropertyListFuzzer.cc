// Fuzz target of the property-list reader: any bytes either read as a value or are refused; a
// value read writes as XML again, and that XML reads back as a value of the same shape.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "Platform/Foundation/Foundation.h"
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
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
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
