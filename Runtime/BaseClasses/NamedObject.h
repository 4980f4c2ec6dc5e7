#pragma once
// The abstract base of every asset class: an object with a name that is stored in serialized files.
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/Core/Containers/ConstantString.h"

class NamedObject : public EditorExtension
{
    VZ_DECLARE_OBJECT_CLASS(NamedObject, EditorExtension)

    // Meta flags of the serialized "m_Name" field.
    static constexpr int32_t kNameMetaFlags = 0x80001;

    explicit NamedObject(MemLabelId label)
        : EditorExtension(label)
    {
    }

    const char* GetName() const override { return m_Name.c_str(); }
    // A different text is stored under the object's memory label; an equal text changes nothing.
    void SetName(const char* name) override;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Name, "m_Name", kNameMetaFlags);
        transfer.Align();
    }

protected:
    ConstantString m_Name;
};
