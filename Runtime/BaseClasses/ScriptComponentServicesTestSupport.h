#pragma once
// Test support for adding components and for the script queries: a script component class that
// carries the managed-object-host attribute, a script asset class, and script component services
// over fake managed classes (opaque pointers to FakeManagedClass records) that install themselves
// while they live. The classes are registered by ScriptComponentServicesTestSupport.cpp.
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ScriptComponentServices.h"

struct FakeManagedClass
{
    std::string name;
    std::string nameSpace;
    const FakeManagedClass* base = nullptr;
    bool disallowMultiple = false;
    std::vector<const FakeManagedClass*> requiredComponents;

    ScriptingClassPtr Ptr() const { return reinterpret_cast<ScriptingClassPtr>(const_cast<FakeManagedClass*>(this)); }
    static const FakeManagedClass* From(ScriptingClassPtr klass) { return reinterpret_cast<const FakeManagedClass*>(klass); }
};

// Hosts a managed script; its host part is the address of hostPart.
class TestScriptComponent : public Vuzad::Component
{
    VZ_DECLARE_OBJECT_CLASS(TestScriptComponent, Vuzad::Component)
    explicit TestScriptComponent(MemLabelId label)
        : Vuzad::Component(label)
    {
    }

    // The script's reset: runs the test's hook, which may destroy the component.
    void PostReset() override
    {
        if (onScriptReset)
            onScriptReset(*this);
    }

    static inline std::function<void(TestScriptComponent&)> onScriptReset;
    ScriptingClassPtr scriptClass = nullptr;
    InstanceID script = kInstanceIDNone;
    bool beingDestroyed = false;
    int hostPart = 0;
};

class TestScriptAsset : public NamedObject
{
    VZ_DECLARE_OBJECT_CLASS(TestScriptAsset, NamedObject)
    explicit TestScriptAsset(MemLabelId label)
        : NamedObject(label)
    {
    }
};

// Removes the component from its game object and destroys it, as a script destroying itself does.
void DestroyComponentForTest(Vuzad::Component& component);

class FakeScriptServices : public ScriptComponentServices
{
public:
    // Installed for its lifetime; the services it replaced are put back.
    FakeScriptServices()
        : m_Replaced(GetScriptComponentServices())
    {
        SetScriptComponentServices(this);
    }
    ~FakeScriptServices() override;

    // A script asset named after the class, with the validity code; the class may be null.
    TestScriptAsset& AddScript(const FakeManagedClass* klass, int32_t validity = 0, const char* className = nullptr);
    void SetNativeCounterpart(const ClassType& type, const FakeManagedClass& klass) { counterparts[&type] = &klass; }

    const ClassType* GetScriptComponentClass() override { return &TestScriptComponent::GetClassTypeStatic(); }
    Object* FindScriptOfClass(ScriptingClassPtr klass) override;
    Object* FindScriptByClassName(const char* className) override;
    int32_t GetScriptValidityCode(Object& script) override { return Entry(script).validity; }
    const char* GetScriptClassName(Object& script) override { return Entry(script).className.c_str(); }
    ScriptingClassPtr GetScriptClass(Object& script) override;
    ScriptingClassPtr GetDisallowMultipleBase(ScriptingClassPtr klass) override;
    void GetRequiredComponentClasses(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out) override;
    void SetComponentScript(Vuzad::Component& component, InstanceID script) override;
    void SetComponentScriptClass(Vuzad::Component& component, ScriptingClassPtr klass) override;
    ScriptingClassPtr GetHostedScriptClass(const Object& host) override;
    InstanceID GetHostedScript(const Object& host) override;
    bool IsScriptBeingDestroyed(const Vuzad::Component& component) override;

    const char* GetClassName(ScriptingClassPtr klass) override { return FakeManagedClass::From(klass)->name.c_str(); }
    const char* GetClassNamespace(ScriptingClassPtr klass) override { return FakeManagedClass::From(klass)->nameSpace.c_str(); }
    bool IsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base) override;
    ScriptingClassPtr GetManagedClassOfNativeType(const ClassType& type) override;

    struct ScriptEntry
    {
        TestScriptAsset* asset;
        const FakeManagedClass* klass;
        std::string className;
        int32_t validity;
    };
    const ScriptEntry& Entry(const Object& script) const { return scripts.at(script.GetInstanceID()); }

    std::map<InstanceID, ScriptEntry> scripts;
    std::map<const ClassType*, const FakeManagedClass*> counterparts;
    // "asset <class>" or "class <class>" for every script given to a component.
    std::vector<std::string> assignments;
    bool destroyOnSetScript = false;

private:
    ScriptComponentServices* m_Replaced;
};
