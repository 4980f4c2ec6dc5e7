#pragma once
// The asset that lists the objects to load before others: the first object (local identifier 1)
// of a shared-assets file. In the global managers' assets file it lists what start-up loads; in
// a scene's shared-assets file what the scene needs before its own objects are read.
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/TransferFunctions/SerializeDeclarations.h"
#include "Runtime/Utilities/dynamic_array.h"

class PreloadData : public NamedObject
{
    VZ_DECLARE_OBJECT_CLASS(PreloadData, NamedObject)
    VZ_DECLARE_OBJECT_SERIALIZE()

    explicit PreloadData(MemLabelId label)
        : NamedObject(label)
        , m_Assets(kMemDynamicArray)
        , m_Dependencies(kMemDynamicArray)
    {
    }

    // Its references are listed, not held: the collector does not follow them either.
    bool HoldsNoObjectReferences() const override { return true; }

    dynamic_array<PPtr<Object>>& GetPreloadList() { return m_Assets; }
    const dynamic_array<PPtr<Object>>& GetPreloadList() const { return m_Assets; }
    // Names of further files the data depends on.
    dynamic_array<ConstantString>& GetDependencies() { return m_Dependencies; }
    bool GetExplicitDataLayout() const { return m_ExplicitDataLayout; }
    void SetExplicitDataLayout(bool explicitLayout) { m_ExplicitDataLayout = explicitLayout; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    dynamic_array<PPtr<Object>> m_Assets;
    dynamic_array<ConstantString> m_Dependencies;
    bool m_ExplicitDataLayout = false;
};
