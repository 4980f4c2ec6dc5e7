// The script component and script asset classes and the fake script component services.
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/ScriptComponentServicesTestSupport.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

VZ_DEFINE_OBJECT_CLASS(TestScriptComponent)
VZ_DEFINE_OBJECT_CLASS(TestScriptAsset)

namespace
{
// Null passes through. The object is first cast to its own class so that hostPart's real address
// results; as hostPart is a plain int, the pointer serves as an address to compare, not as a host
// to call.
IManagedObjectHost* HostPartOf(Object* object)
{
    return object != nullptr ? reinterpret_cast<IManagedObjectHost*>(&static_cast<TestScriptComponent*>(object)->hostPart) : nullptr;
}
const ManagedObjectHostAttribute kHostAttribute = {&HostPartOf};
}

void TestScriptComponent::RegisterClass(const ClassRegistration& row)
{
    // Static because the registration receives a pointer to the array, which must outlive this
    // call.
    static const TypeAttribute kAttributes[] = {{GetManagedObjectHostAttributeKind().GetAttributeType(), &kHostAttribute}};
    ClassTypeRegistration registration = MakeObjectClassRegistration<TestScriptComponent>(row, false);
    registration.fields.attributes = kAttributes;
    registration.fields.attributeCount = 1;
    RegisterClassType(registration);
}

void TestScriptAsset::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<TestScriptAsset>(row, false));
}

// Leaves the game object's component list first, so the list never holds a pointer to a destroyed
// component. A component without a game object is just destroyed.
void DestroyComponentForTest(Vuzad::Component& component)
{
    if (GameObject* gameObject = component.GetGameObject())
        gameObject->RemoveComponentAtIndex(gameObject->GetComponentIndex(&component));
    DestroySingleObject(&component);
}

FakeScriptServices::~FakeScriptServices()
{
    // The earlier services return before the assets go, so a look-up made during their destruction
    // does not reach this half-destroyed fake. Nested fakes must therefore end in reverse order of
    // creation.
    SetScriptComponentServices(m_Replaced);
    for (auto& entry : scripts)
        DestroySingleObject(entry.second.asset);
}

TestScriptAsset& FakeScriptServices::AddScript(const FakeManagedClass* klass, int32_t validity, const char* className)
{
    TestScriptAsset& asset = *static_cast<TestScriptAsset*>(
        Object::Produce(nullptr, &TestScriptAsset::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    // An explicit className wins over the class's own name. It is required when klass is null,
    // since the fallback reads klass->name.
    const std::string name = className != nullptr ? className : klass->name;
    asset.SetName(name.c_str());
    // Keyed by the instance ID the produced object carries, which Entry later uses to find the
    // record.
    scripts[asset.GetInstanceID()] = ScriptEntry{&asset, klass, name, validity};
    return asset;
}

Object* FakeScriptServices::FindScriptOfClass(ScriptingClassPtr klass)
{
    // Entries are visited in instance ID order, so the lowest ID wins when several scripts share a
    // class. Scripts without a class are skipped, and so never match a null klass.
    for (auto& entry : scripts)
        if (entry.second.klass != nullptr && entry.second.klass->Ptr() == klass)
            return entry.second.asset;
    return nullptr;
}

Object* FakeScriptServices::FindScriptByClassName(const char* className)
{
    for (auto& entry : scripts)
        if (entry.second.className == className)
            return entry.second.asset;
    return nullptr;
}

ScriptingClassPtr FakeScriptServices::GetScriptClass(Object& script)
{
    const FakeManagedClass* klass = Entry(script).klass;
    return klass != nullptr ? klass->Ptr() : nullptr;
}

ScriptingClassPtr FakeScriptServices::GetDisallowMultipleBase(ScriptingClassPtr klass)
{
    const FakeManagedClass* found = nullptr;
    // The walk goes on after a match, so the last one found, nearest the root, wins. With C
    // derived from B and B from A, and both A and B marked, C yields A.
    for (const FakeManagedClass* each = FakeManagedClass::From(klass); each != nullptr; each = each->base)
        if (each->disallowMultiple)
            found = each;
    return found != nullptr ? found->Ptr() : nullptr;
}

void FakeScriptServices::GetRequiredComponentClasses(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out)
{
    // Takes only the class's own list, not those of its bases, and appends to what out already
    // holds.
    for (const FakeManagedClass* required : FakeManagedClass::From(klass)->requiredComponents)
        out.push_back(required->Ptr());
}

void FakeScriptServices::SetComponentScript(Vuzad::Component& component, InstanceID script)
{
    // The ID must come from AddScript: at throws for an unknown one.
    const ScriptEntry& entry = scripts.at(script);
    assignments.push_back("asset " + entry.className);
    static_cast<TestScriptComponent&>(component).scriptClass = entry.klass != nullptr ? entry.klass->Ptr() : nullptr;
    static_cast<TestScriptComponent&>(component).script = script;
    // Comes last, because the component is gone afterwards and its fields can no longer be
    // written. The assignment is already logged by then.
    if (destroyOnSetScript)
        DestroyComponentForTest(component);
}

void FakeScriptServices::SetComponentScriptClass(Vuzad::Component& component, ScriptingClassPtr klass)
{
    assignments.push_back("class " + FakeManagedClass::From(klass)->name);
    // Only the class is set; the component's script ID keeps its former value. The class must not
    // be null, as its name was just read for the log.
    static_cast<TestScriptComponent&>(component).scriptClass = klass;
    if (destroyOnSetScript)
        DestroyComponentForTest(component);
}

ScriptingClassPtr FakeScriptServices::GetHostedScriptClass(const Object& host)
{
    // The type check guards the cast: any other object counts as hosting no script.
    return host.Is<TestScriptComponent>() ? static_cast<const TestScriptComponent&>(host).scriptClass : nullptr;
}

InstanceID FakeScriptServices::GetHostedScript(const Object& host)
{
    return host.Is<TestScriptComponent>() ? static_cast<const TestScriptComponent&>(host).script : kInstanceIDNone;
}

bool FakeScriptServices::IsScriptBeingDestroyed(const Vuzad::Component& component)
{
    return component.Is<TestScriptComponent>() && static_cast<const TestScriptComponent&>(component).beingDestroyed;
}

bool FakeScriptServices::IsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    // Starts at klass itself, so a class is a subclass of itself. Records are compared by address,
    // so two with equal names stay distinct; a null klass or base gives false.
    for (const FakeManagedClass* each = FakeManagedClass::From(klass); each != nullptr; each = each->base)
        if (each == FakeManagedClass::From(base))
            return true;
    return false;
}

ScriptingClassPtr FakeScriptServices::GetManagedClassOfNativeType(const ClassType& type)
{
    auto found = counterparts.find(&type);
    return found != counterparts.end() ? found->second->Ptr() : nullptr;
}

namespace
{
// Registered by the static initialisation pass, before the test environment numbers the classes.
void RegisterScriptComponentTestClasses(void*)
{
    TestScriptComponent::RegisterClass({"Tests", "TestScriptComponent", 1999013820, ""});
    TestScriptAsset::RegisterClass({"Tests", "TestScriptAsset", 1999013821, ""});
}
StaticInitCleanupRegistration s_ScriptComponentTestClasses(&RegisterScriptComponentTestClasses, nullptr, 1);
}
