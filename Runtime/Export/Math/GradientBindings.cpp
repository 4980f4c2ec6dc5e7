#include "Runtime/Export/Math/GradientBindings.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsScripting.gen.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"

namespace
{
// The managed GradientColorKey: colour (red, green, blue, alpha), then the time.
struct ManagedColorKey
{
    float red, green, blue, alpha, time;
};
static_assert(sizeof(ManagedColorKey) == 20, "the managed colour key is 20 bytes");
}

namespace Gradient_Bindings
{
Gradient* Init()
{
    return VZ_NEW(Gradient, kMemDefault)();
}

void Cleanup(Gradient* gradient)
{
    if (gradient != nullptr)
        VZ_DELETE(gradient, kMemDefault);
}

bool Internal_Equals(const Gradient* a, const Gradient* b)
{
    if (a == b)
        return true;
    return a != nullptr && b != nullptr && a->Equals(*b);
}

ScriptingArrayPtr GetColorKeys(const Gradient& gradient)
{
    ManagedColorKey keys[Gradient::kMaxKeys];
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
        keys[i] = {gradient.m_Keys[i].r, gradient.m_Keys[i].g, gradient.m_Keys[i].b, 1.0f, gradient.m_ColorTimes[i] / 65535.0f};
    const int32_t count = gradient.GetColorKeyCount();
    ScriptingArrayPtr array = NewArrayOrRaise(GetCoreScriptingClasses().Class(kCore_GradientColorKey), sizeof(ManagedColorKey), count);
    for (int32_t i = 0; array != nullptr && i < count; ++i)
        *static_cast<ManagedColorKey*>(ScriptingArrayElementAddress(array, i, sizeof(ManagedColorKey))) = keys[i];
    return array;
}
}

ScriptingArrayPtr Gradient_get_colorKeys(ScriptingObjectPtr self)
{
    const Gradient* gradient = PointerSelfOrRaise<Gradient>(self);
    return gradient != nullptr ? Gradient_Bindings::GetColorKeys(*gradient) : nullptr;
}
