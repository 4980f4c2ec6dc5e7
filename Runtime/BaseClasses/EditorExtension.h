#pragma once
// The abstract class between Object and the asset, game object and component classes. It has
// no fields of its own.
#include "Runtime/BaseClasses/BaseObject.h"

class EditorExtension : public Object
{
    VZ_DECLARE_OBJECT_CLASS(EditorExtension, Object)

    explicit EditorExtension(MemLabelId label)
        : Object(label)
    {
    }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }
};
