// The script-callable functions of the Animator: its controller, whether outputs are bound, bool
// parameters and triggers by name, Play by state hash and speed. A missing or destroyed Animator
// raises NullReferenceException in the calling script and does nothing else. Parameter names are
// hashed from their UTF-8 bytes. Main thread.
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/RuntimeAnimatorController.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsAnimation.gen.h"
#include "Runtime/Scripting/Scripting.h"

namespace
{
template<typename Setter>
void SetParameterByName(ScriptingObjectPtr self, ScriptingStringPtr name, Setter setter)
{
    Animator* animator = SelfOrRaise<Animator>(self);
    if (animator == nullptr)
        return;
    StringArgumentMarshal text(name);
    // A status other than "stored" (missing, mistyped or curve-driven parameter, nothing bound)
    // changes nothing and is not reported.
    setter(*animator, text.IsNull() ? 0 : Animator::StringToHash(text.ToCoreString().c_str()));
}
}

bool Animator_get_hasBoundPlayables(ScriptingObjectPtr self)
{
    return ReadSelf<Animator, bool, &Animator::HasBoundPlayables>(self);
}

void Animator_Play(ScriptingObjectPtr self, int32_t stateNameHash, int32_t layer, float normalizedTime)
{
    if (Animator* animator = SelfOrRaise<Animator>(self))
        animator->Play(layer, stateNameHash, normalizedTime);
}

void Animator_SetBoolString(ScriptingObjectPtr self, ScriptingStringPtr name, bool value)
{
    SetParameterByName(self, name, [value](Animator& animator, int32_t id) { return animator.SetBool(id, value); });
}

void Animator_SetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    SetParameterByName(self, name, [](Animator& animator, int32_t id) { return animator.SetTrigger(id); });
}

void Animator_ResetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    SetParameterByName(self, name, [](Animator& animator, int32_t id) { return animator.ResetTrigger(id); });
}

ScriptingObjectPtr Animator_get_runtimeAnimatorController(ScriptingObjectPtr self)
{
    Animator* animator = SelfOrRaise<Animator>(self);
    RuntimeAnimatorController* controller = animator != nullptr ? animator->GetRuntimeAnimatorController() : nullptr;
    return controller != nullptr ? ScriptingWrapperFor(controller) : nullptr;
}

void Animator_set_runtimeAnimatorController(ScriptingObjectPtr self, ScriptingObjectPtr value)
{
    if (Animator* animator = SelfOrRaise<Animator>(self))
        animator->SetRuntimeAnimatorController(ObjectArgumentMarshal<RuntimeAnimatorController>(value).GetNative());
}

void Animator_set_speed(ScriptingObjectPtr self, float value)
{
    WriteSelf<Animator, float, &Animator::SetSpeed>(self, value);
}
