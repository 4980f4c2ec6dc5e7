#pragma once
// The asset that lists the objects to load together with the global managers: the first object
// of the global managers' assets file.
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/dynamic_array.h"

class PreloadData : public NamedObject
{
    VZ_DECLARE_OBJECT_CLASS(PreloadData, NamedObject)

    explicit PreloadData(MemLabelId label)
        : NamedObject(label)
        , m_PreloadList(label)
    {
    }

    dynamic_array<PPtr<Object>>& GetPreloadList() { return m_PreloadList; }
    const dynamic_array<PPtr<Object>>& GetPreloadList() const { return m_PreloadList; }

private:
    dynamic_array<PPtr<Object>> m_PreloadList;
};
