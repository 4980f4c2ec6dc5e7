/*
 * Carries one animation event from the clip to the scripts. The Animator's dispatch unpacks the
 * range's state and clip information and hands over to the general firing, which visits the game
 * object's script components and lends the event its sender context around each call. For each
 * script the function is looked up by name, its single parameter's class selects the argument, and
 * a parameter of the event class gets a new script object filled from the event. That filling
 * reads the lent context, so it tells the right source only while a firing is under way.
 */
#include "Modules/Animation/AnimationEvent.h"
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/LazyScriptCache.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Who fired an event, as the script-side event tells it.
enum AnimationEventSource : int32_t
{
    kEventSourceNone = 0,
    kEventSourceLegacy = 1,
    kEventSourceAnimator = 2,
};

// The byte offsets of the fields of the script-side event class, looked up by name once per
// class (the runtime chooses the layout).
struct ScriptEventLayout
{
    // The class the offsets below belong to; null until the first lookup. An offset of -1 marks a
    // field the class does not have.
    ScriptingClassPtr klass = nullptr;
    int32_t time = -1;
    int32_t functionName = -1;
    int32_t stringParameter = -1;
    int32_t objectReferenceParameter = -1;
    int32_t floatParameter = -1;
    int32_t intParameter = -1;
    int32_t messageOptions = -1;
    int32_t source = -1;
    int32_t stateSender = -1;
    int32_t animatorStateInfo = -1;
    int32_t animatorClipInfo = -1;
};

int32_t FieldOffset(ScriptingClassPtr klass, const char* name)
{
    ScriptingFieldPtr field = ScriptingClassGetField(klass, name);
    return field != nullptr ? ScriptingFieldGetOffset(field) : -1;
}

const ScriptEventLayout& LayoutOf(ScriptingClassPtr klass)
{
    // One cached layout for one class at a time: asking for another class overwrites it, and with
    // it what earlier returned references show. It has no lock, so it relies on events being fired
    // on the main thread only.
    static ScriptEventLayout layout;
    if (layout.klass == klass)
        return layout;
    layout.klass = klass;
    layout.time = FieldOffset(klass, "m_Time");
    layout.functionName = FieldOffset(klass, "m_FunctionName");
    layout.stringParameter = FieldOffset(klass, "m_StringParameter");
    layout.objectReferenceParameter = FieldOffset(klass, "m_ObjectReferenceParameter");
    layout.floatParameter = FieldOffset(klass, "m_FloatParameter");
    layout.intParameter = FieldOffset(klass, "m_IntParameter");
    layout.messageOptions = FieldOffset(klass, "m_MessageOptions");
    layout.source = FieldOffset(klass, "m_Source");
    layout.stateSender = FieldOffset(klass, "m_StateSender");
    layout.animatorStateInfo = FieldOffset(klass, "m_AnimatorStateInfo");
    layout.animatorClipInfo = FieldOffset(klass, "m_AnimatorClipInfo");
    return layout;
}

template<typename T>
void StoreValue(ScriptingObjectPtr object, int32_t offset, const T& value)
{
    // A missing field (offset -1) is skipped, so a script class without it still gets all the
    // others.
    if (offset >= 0)
        *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + offset) = value;
}

void StoreReference(ScriptingObjectPtr object, int32_t offset, ScriptingObjectPtr value)
{
    // References go through the scripting runtime's own store call instead of a plain pointer
    // write as in StoreValue, so that the runtime learns of the new reference.
    if (offset >= 0)
        ScriptingStoreReference(reinterpret_cast<ScriptingObjectPtr*>(reinterpret_cast<char*>(object) + offset), value);
}

ScriptingObjectPtr NewScriptString(const core::string& text)
{
    // The length is passed along, so the text is not cut at an embedded zero character.
    return reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNewWithLength(text.c_str(), text.size()));
}

void LogWrongParameters(const AnimationEvent& event, const MonoBehaviour& behaviour, ScriptingClassPtr scriptClass)
{
    ErrorStringObject(Format("Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 parameters and the parameter can "
                             "only be: string, float, int, enum, Object and AnimationEvent.",
                             event.m_FunctionName.c_str(),
                             ScriptingClassGetName(scriptClass))
                          .c_str(),
                      behaviour.GetInstanceID());
}

// Adds the argument the method's one parameter asks for; false when its class takes none of the
// event's parameters (or the object parameter is of another class).
bool AddEventArgument(const AnimationEvent& event, ScriptingClassPtr parameter, ScriptingInvocation& invocation)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    ScriptingClassPtr engineObject = GetCoreScriptingClasses().Class(kCore_Object);
    ScriptingClassPtr eventClass = GetAnimationScriptingClasses().Class(kAnimation_AnimationEvent);
    // The exact classes are compared first, and enums come last with the int parameter as their
    // value: an event with int 7 calls an enum function with the enum value 7.
    if (parameter == common.single)
        invocation.AddFloat(event.m_FloatParameter);
    else if (parameter == common.int32)
        invocation.AddInt(event.m_IntParameter);
    else if (parameter == common.string)
        invocation.AddStringObject(reinterpret_cast<ScriptingStringPtr>(NewScriptString(event.m_StringParameter)));
    else if (eventClass != nullptr && parameter == eventClass)
    {
        ScriptingObjectPtr scriptEvent = ScriptingObjectNew(eventClass);
        if (scriptEvent == nullptr)
            return false;
        // Filled before it is added; the sender fields it copies were set on the event by
        // FireAnimationEvent just before this call.
        FillScriptAnimationEvent(event, scriptEvent);
        invocation.AddObject(scriptEvent);
    }
    else if (engineObject != nullptr && ScriptingClassIsSubclassOf(parameter, engineObject))
    {
        // An object that no longer resolves arrives as null; one that resolves must fit the
        // parameter (a script component by its script class, any other by its engine class).
        Object* object = ResolveEventObjectReference(event);
        ScriptingObjectPtr wrapper = object != nullptr ? ScriptingWrapperFor(object) : nullptr;
        if (object != nullptr && (wrapper == nullptr || !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), parameter)))
            return false;
        invocation.AddObject(wrapper);
    }
    else if (ScriptingClassIsEnum(parameter))
        invocation.AddEnum(event.m_IntParameter);
    else
        return false;
    return true;
}

// One behaviour's call of the event function, when its script has the function.
void CallEventFunction(const AnimationEvent& event, MonoBehaviour& behaviour)
{
    ScriptingClassPtr scriptClass = behaviour.GetScriptReference().GetScriptClass();
    ScriptingMethodPtr method = scriptClass != nullptr ? LazyScriptCache::FindMethod(scriptClass, event.m_FunctionName.c_str()) : nullptr;
    // A script without the function is normal, since the event is offered to every script
    // component, so nothing is logged.
    if (method == nullptr)
        return;
    ScriptingObjectPtr instance = behaviour.GetInstance();
    if (instance == nullptr)
        return;
    ScriptingInvocation invocation(instance, method);
    invocation.m_LogContextInstanceID = behaviour.GetInstanceID();
    const int32_t parameterCount = ScriptingMethodGetParamCount(method);
    const bool accepted =
        parameterCount == 0 ||
        (parameterCount == 1 && AddEventArgument(event, ScriptingClassFromType(ScriptingMethodGetParamType(method, 0)), invocation));
    // Two or more parameters, or one that AddEventArgument refuses, end here: the error is logged
    // against this behaviour and the function is not called.
    if (!accepted)
    {
        LogWrongParameters(event, behaviour, scriptClass);
        return;
    }
    // The function may not destroy objects at once: the Animator is in the middle of its frame.
    const uint32_t previous = SetDisallowedOperations(kDisallowImmediateDestruction);
    // The exception is taken here and goes no further, so a throwing function does not keep the
    // remaining behaviours from being called.
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    // Restores the earlier value instead of clearing it, so restrictions that were already in
    // force around the firing stay in force.
    SetDisallowedOperations(previous);
    // A returned object may be an enumerator to run as a coroutine. Nothing is started after an
    // exception or when the function's own instance is no longer alive.
    if (exception == nullptr && result != nullptr && MonoBehaviour::IsInstanceAlive(instance))
        behaviour.StartCoroutineFromReturn(method, result);
}
}

void FireAnimationEvent(const AnimationEvent& event, Vuzad::Component& component, AnimationState* stateSender,
                        const AnimatorStateInfo* animatorStateInfo, const AnimatorClipInfo* animatorClipInfo)
{
    GameObject* gameObject = component.GetGameObject();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    // Taken before the first call: afterwards the object may be gone, and its ID could no longer
    // be read from it.
    const InstanceID gameObjectID = gameObject->GetInstanceID();
    // The count is read again in each round, because an event function may add or remove
    // components. The active state is tested only once, before the loop.
    for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Vuzad::Component& candidate = gameObject->GetComponentAtIndex(i);
        if (!candidate.IsDerivedFrom(MonoBehaviour::GetClassTypeStatic()))
            continue;
        // The event is const, but its sender fields are mutable. They are set for each call and
        // cleared right after it, before the check that may return, so the clip's event never
        // keeps pointers to the caller's state and clip information.
        event.m_StateSender = stateSender;
        event.m_AnimatorStateInfo = animatorStateInfo;
        event.m_AnimatorClipInfo = animatorClipInfo;
        CallEventFunction(event, static_cast<MonoBehaviour&>(candidate));
        event.m_StateSender = nullptr;
        event.m_AnimatorStateInfo = nullptr;
        event.m_AnimatorClipInfo = nullptr;
        // Destruction is deferred during the call; a game object gone all the same ends the visit.
        if (!IsStillRegistered(gameObjectID, gameObject))
            return;
    }
}

void FireAnimatorAnimationEvent(const AnimationEvent& event, Object* target, const AnimationClipEventRange& range, void*)
{
    // The event pass passes a plain Object; anything that is not a component has no game object to
    // search for scripts and is dropped.
    if (target == nullptr || !target->IsDerivedFrom(Vuzad::Component::GetClassTypeStatic()))
        return;
    FireAnimationEvent(event,
                       *static_cast<Vuzad::Component*>(target),
                       nullptr,
                       static_cast<const AnimatorStateInfo*>(range.stateInfo),
                       static_cast<const AnimatorClipInfo*>(range.clipInfo));
}

void FillScriptAnimationEvent(const AnimationEvent& event, ScriptingObjectPtr scriptEvent)
{
    if (scriptEvent == nullptr)
        return;
    // The layout is taken from the object's actual class, so the offsets always fit the object
    // written to.
    const ScriptEventLayout& layout = LayoutOf(ScriptingObjectGetClass(scriptEvent));
    StoreValue(scriptEvent, layout.time, event.m_Time);
    StoreReference(scriptEvent, layout.functionName, NewScriptString(event.m_FunctionName));
    StoreReference(scriptEvent, layout.stringParameter, NewScriptString(event.m_StringParameter));
    Object* object = ResolveEventObjectReference(event);
    StoreReference(scriptEvent, layout.objectReferenceParameter, object != nullptr ? ScriptingWrapperFor(object) : nullptr);
    StoreValue(scriptEvent, layout.floatParameter, event.m_FloatParameter);
    StoreValue(scriptEvent, layout.intParameter, event.m_IntParameter);
    StoreValue(scriptEvent, layout.messageOptions, event.m_MessageOptions);
    // A legacy sender wins over clip information, and state information plays no part: without a
    // sender, an event with a state but no clip counts as source 0.
    const int32_t source =
        event.m_StateSender != nullptr ? kEventSourceLegacy : (event.m_AnimatorClipInfo != nullptr ? kEventSourceAnimator : kEventSourceNone);
    StoreValue(scriptEvent, layout.source, source);
    // This engine has no legacy animation component, hence no script class of its states: a
    // legacy sender has no script-side object to hand over.
    StoreReference(scriptEvent, layout.stateSender, nullptr);
    // Without state information the field keeps the value the new script object was created with;
    // the same goes for the clip information below.
    if (event.m_AnimatorStateInfo != nullptr)
        StoreValue(scriptEvent, layout.animatorStateInfo, *event.m_AnimatorStateInfo);
    if (event.m_AnimatorClipInfo != nullptr)
    {
        // Changed on a copy, because the caller's clip information is const and serves the next
        // behaviours too. Only the ID becomes 0; the weight is kept.
        AnimatorClipInfo clip = *event.m_AnimatorClipInfo;
        if (PPtr<Object>(clip.m_ClipInstanceID).Get() == nullptr)
            clip.m_ClipInstanceID = 0;
        StoreValue(scriptEvent, layout.animatorClipInfo, clip);
    }
}

Object* ResolveEventObjectReference(const AnimationEvent& event)
{
    return event.m_ObjectReferenceParameter.Get();
}
