#pragma once
// The native object behind every instance of a script class: a script component on a game
// object, or, without a game object, a scriptable object. It runs the engine-called methods of
// its script in their order and under their guards (Awake and OnEnable at registration, Main and
// Start once before the first per-frame call, OnDisable, OnDestroy), joins only the update
// managers whose methods the script defines, delivers messages, calls methods by name and owns
// the coroutines its script starts.
// Main thread only, except that the loader binds a host it produces to its script, and makes the
// managed instance, on the loader's thread.
#include <cstdint>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ManagedMonoBehaviourRef.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ManagedReference/IManagedObjectHost.h"

struct MessageData;
class AudioCustomFilter;

class MonoBehaviour : public Behaviour, public IManagedObjectHost
{
    VZ_DECLARE_OBJECT_CLASS(MonoBehaviour, Behaviour)
    VZ_DECLARE_OBJECT_SERIALIZE()

    static constexpr int32_t kNameMetaFlags = 0x80001;

    explicit MonoBehaviour(MemLabelId label);
    ~MonoBehaviour() override;

    // Leaves the managers and releases the instance.
    void Teardown() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Outside play mode calls the script's "Reset".
    void PostReset() override;
    bool IsManagedScriptHost() const override { return true; }
    bool HasManagedScriptInstance() const override { return GetInstance() != nullptr; }
    // The game object's name when attached, else the own name.
    const char* GetName() const override;
    void SetName(const char* name) override;
    uint32_t GetSupportedMessages() override;
    void WillDestroyComponent() override;
    void Update() override { CallUpdateMethod(kEngineMethodUpdate); }
    void FixedUpdate() override { CallUpdateMethod(kEngineMethodFixedUpdate); }
    void LateUpdate() override { CallUpdateMethod(kEngineMethodLateUpdate); }
    void AddToManager() override;
    void RemoveFromManager() override;
    // Stops every coroutine, then leaves the managers.
    void Deactivate(int32_t deactivateKind) override;

    // The lazy start, then the update-kind method of the index on an alive, active instance.
    void CallUpdateMethod(int32_t methodIndex);
    // The render manager's call for behaviours with "OnRenderObject", under the same guards.
    void CallOnRenderObject() { CallUpdateMethod(kEngineMethodOnRenderObject); }
    // Main, then Start, once.
    void CallStartIfNeeded();
    // The camera's image-effect call: the lazy start, then "OnRenderImage" with the wrappers of
    // the two render textures.
    void RenderImageFilter(Object* source, Object* destination);
    // The GUI module's call for behaviours with "OnGUI": the lazy start, then the module runs the
    // method with the behaviour's GUI state, created on the first call. True when the call used
    // the current event.
    bool DoGUI(const GUIBehaviourCallArguments& arguments);
    // The GUI identifier the GUI module gave the script class when the behaviour joined its list.
    int32_t GetGUIIdentifier() const { return m_GUIIdentifier; }
    // The GUI state the module keeps for the behaviour; null before its first GUI call.
    ObjectGUIState* GetGUIState() const { return m_GUIState; }
    // The audio module's filter feeding "OnAudioFilterRead", created when the module exists, the
    // script has the method and the game object is active; null otherwise.
    AudioCustomFilter* GetOrCreateAudioFilter();
    // The filter when it has been created; null otherwise.
    AudioCustomFilter* GetAudioFilter() const { return m_AudioFilter; }
    // Bypassing touches only an existing filter; not bypassing creates it when it can be.
    void SetAudioFilterBypass(bool bypass);

    // A call without arguments, exceptions logged with this behaviour as context; true when
    // nothing was thrown.
    bool CallMethod(ScriptingMethodPtr method);
    // The parameterless instance method of the name on the script class or a base; false when
    // there is none.
    bool CallMethodByName(const char* name);
    // The method with the argument matched to its one parameter; exceptions land in the slot
    // unlogged. Null with an error when the parameter count does not fit.
    ScriptingObjectPtr CallMethodWithArgument(ScriptingMethodPtr method, ScriptingObjectPtr argument, ScriptingExceptionPtr* exception);
    // CallMethodWithArgument with the exception logged; a returned enumerator of a coroutine
    // method is started. The coroutine while it still runs, or null.
    Coroutine* InvokeMethodOrCoroutineChecked(ScriptingMethodPtr method, ScriptingObjectPtr argument);
    // Starts what a coroutine method returned; the coroutine while it still runs, or null.
    Coroutine* StartCoroutineFromReturn(ScriptingMethodPtr method, ScriptingObjectPtr returned);

    // The coroutine entries of scripts: starting needs an active game object. The records are
    // those still running after their first step, or null.
    Coroutine* StartCoroutineByName(const char* name, ScriptingObjectPtr argument);
    Coroutine* StartCoroutineWithEnumerator(ScriptingObjectPtr enumerator);
    // Cancels the continuations of every coroutine started from a method of the name, then stops
    // the first such coroutine.
    void StopCoroutineByName(const char* name);
    void StopCoroutineByEnumerator(ScriptingObjectPtr enumerator);
    void StopCoroutineRecord(Coroutine* record);
    void StopAllCoroutines();
    Coroutine::List& GetCoroutines() { return m_Coroutines; }

    // The message callbacks of the class.
    static void HandleNotifyMessage(Object* receiver, int32_t messageIndex, MessageData& data);
    static bool CanHandleNotifyMessage(Object* receiver, int32_t messageIndex, MessageData& data);

    SerializableManagedRef& GetManagedReference() override { return m_ScriptRef; }
    void ReleaseManagedInstance() override { m_ScriptRef.ReleaseInstance(*this); }
    ManagedMonoBehaviourRef& GetScriptReference() { return m_ScriptRef; }
    const ManagedMonoBehaviourRef& GetScriptReference() const { return m_ScriptRef; }
    ScriptingObjectPtr GetInstance() const { return m_ScriptRef.GetInstance(*this); }
    // The instance still points back at its native object (a destroyed host's does not).
    static bool IsInstanceAlive(ScriptingObjectPtr instance);
    // Kinds 1 and 2: a scriptable object.
    bool IsScriptableObjectKind() const;
    bool IsStateMachineBehaviour() const;
    bool GetUseGUILayout() const { return m_UseGUILayout != 0; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use ? 1 : 0; }
    bool IsDestroying() const { return m_IsDestroying != 0; }

    // Awake (and __internalAwake); a throwing Awake disables the behaviour.
    void CallAwake();

    // Registers the "OnRenderImage" filter with the game object's camera again (the camera asks
    // after it was loaded).
    void RegisterImageEffects() { AddImageFilter(); }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // Install and remove the script component services and the message callbacks.
    static void InitializeClass();
    static void CleanupClass();
    static bool DelayedStart(Object* object, void* userData);
    static void RenderImageFilterCallback(Object* behaviour, Object* source, Object* destination);
    // The image filter of "OnRenderImage" on the game object's camera, when both exist.
    void AddImageFilter();
    void RemoveImageFilter();
    void UnlinkManagerNodes();
    // A host read before its script takes the script once both are loaded.
    void BindReadScript();
    void AddToManagerLists();
    bool IsActiveOnGameObject() const { return m_GameObject != nullptr && m_GameObject->IsActive(); }
    // The guards of the per-frame calls and the lazy start: the instance when it is still alive
    // afterwards, null for a state-machine behaviour or without an instance.
    ScriptingObjectPtr GetStartedInstance();
    // A call of a method without arguments on the instance, logged; true without exception.
    bool CallMethodOn(ScriptingObjectPtr instance, ScriptingMethodPtr method);
    template<typename TransferFunction>
    void TransferManagedFields(TransferFunction& transfer);

    core::string m_Name;
    ManagerListNode m_UpdateNode;
    ManagerListNode m_FixedUpdateNode;
    ManagerListNode m_LateUpdateNode;
    ManagerListNode m_GUINode;
    ManagedMonoBehaviourRef m_ScriptRef;
    ManagerListNode m_RenderObjectNode;
    ObjectGUIState* m_GUIState = nullptr;
    int32_t m_GUIIdentifier = 1;
    Coroutine::List m_Coroutines;
    uint8_t m_AwakeCalled = 0;
    uint8_t m_StartCalled = 0;
    uint8_t m_UseGUILayout = 1;
    uint8_t m_IsDestroying = 0;
    AudioCustomFilter* m_AudioFilter = nullptr;
};

// The script-callable entries of MonoBehaviour and ScriptableObject; added with the library's
// bindings.
void AddMonoBehaviourBindings();
