#pragma once
// The first fault a check of a read constant finds, as a phrase for the refusal's report; every
// check after it is skipped.
#include <cstdint>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/Blobification/BlobTransfer.h"
#include "Runtime/Utilities/Word.h"

namespace zezazor
{
class FaultFinder
{
public:
    bool Failed() const { return !m_Fault.empty(); }
    const core::string& Fault() const { return m_Fault; }

    // False, keeping the formatted phrase when it is the first fault, unless sound.
    template<typename... Arguments>
    bool Check(bool sound, const char* format, Arguments... arguments)
    {
        if (!sound && m_Fault.empty())
            m_Fault = FormatToString(format, arguments...);
        return sound && m_Fault.empty();
    }

    // An array with entries has their data.
    template<typename T>
    bool Elements(const BlobArray<T>& array, const char* what)
    {
        return Check(array.m_Count == 0 || !array.m_Data.IsNull(), "%s has %u entries and no data", what, array.m_Count);
    }

    // Every slot of a record array holds a record.
    template<typename T>
    bool Records(const BlobArray<OffsetPtr<T>>& array, const char* what)
    {
        if (!Elements(array, what))
            return false;
        for (uint32_t i = 0; i < array.m_Count; ++i)
            if (!Check(!array[i].IsNull(), "%s entry %u is missing", what, i))
                return false;
        return !Failed();
    }

private:
    core::string m_Fault;
};

// Whether a read's stored counts asked for more than its data holds; false for the kinds that
// read no stream.
template<typename TransferFunction>
bool ReadPastItsData(TransferFunction& transfer)
{
    if constexpr (requires { transfer.GetCachedReader(); })
        return transfer.GetCachedReader().IsOutOfBounds();
    else
        return false;
}
}
