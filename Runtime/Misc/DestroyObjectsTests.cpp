/*
 * Exercises the destruction functions on small component classes that are registered here and
 * attached to real game objects. The fixture builds a requirement table that links those classes
 * and records every logged error, so a test can tell a refusal from a success by looking at the
 * error list and at whether an instance ID still resolves. Probe components journal their
 * deactivation and destruction and can run hooks that destroy objects in the middle of another
 * operation. State shared between tests (the error list, the destructor count, the services and
 * the manager table) is reset or put back around each use. IDs are taken before an object is
 * destroyed, because a reference to it can't be used afterwards.
 */
#include "Runtime/Misc/DestroyObjects.h"
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/BatchDelete.h"
#include "Runtime/Misc/CallDelayed.h"
#include "Runtime/Misc/ComponentRequirement.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ModuleRegistry.h"
#include "Runtime/Misc/ScriptDestroy.h"
#include "Runtime/Scripting/ManagedScriptComponentServices.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

// R, a class derived from R, and a class that requires R.
class DestroyTestDependency : public Vuzad::Component
{
    VZ_DECLARE_OBJECT_CLASS(DestroyTestDependency, Vuzad::Component)
    explicit DestroyTestDependency(MemLabelId label)
        : Vuzad::Component(label)
    {
    }
};

// Serves two checks: as the ignored class that lifts a dependency on its base, and as a component
// that does not count as a second DestroyTestDependency although it derives from it.
class DestroyTestDerivedDependency : public DestroyTestDependency
{
    VZ_DECLARE_OBJECT_CLASS(DestroyTestDerivedDependency, DestroyTestDependency)
    explicit DestroyTestDerivedDependency(MemLabelId label)
        : DestroyTestDependency(label)
    {
    }
};

// Nothing in the class itself expresses the requirement; it comes from pairs[0] in SetUpTestSuite.
class DestroyTestDependent : public Vuzad::Component
{
    VZ_DECLARE_OBJECT_CLASS(DestroyTestDependent, Vuzad::Component)
    explicit DestroyTestDependent(MemLabelId label)
        : Vuzad::Component(label)
    {
    }
};

// A script component running the managed class script; required by DestroyTestScriptUser.
class DestroyTestScript : public Vuzad::Component
{
    VZ_DECLARE_OBJECT_CLASS(DestroyTestScript, Vuzad::Component)
    explicit DestroyTestScript(MemLabelId label)
        : Vuzad::Component(label)
    {
    }
    // Marks this native class as a host of managed scripts. Its script, asset and destruction
    // state are then supplied by FakeScriptServices, which reads the three fields below.
    bool IsManagedScriptHost() const override { return true; }

    // Null means that no managed class is attached. Two such components are not of the same kind,
    // even though their values are equal.
    ScriptingClassPtr script = nullptr;
    InstanceID scriptAsset = kInstanceIDNone;
    // Set by a test to imitate a destruction that has already begun; no code of this class changes
    // it.
    bool beingDestroyed = false;
};

// Needs a DestroyTestScript beside it, by pairs[1] in SetUpTestSuite.
class DestroyTestScriptUser : public Vuzad::Component
{
    VZ_DECLARE_OBJECT_CLASS(DestroyTestScriptUser, Vuzad::Component)
    explicit DestroyTestScriptUser(MemLabelId label)
        : Vuzad::Component(label)
    {
    }
};

// Requires Transform; hooks into its deactivation and destruction; its destructor records the thread.
class DestroyTestProbe : public Vuzad::Component
{
    VZ_DECLARE_OBJECT_CLASS(DestroyTestProbe, Vuzad::Component)
    explicit DestroyTestProbe(MemLabelId label)
        : Vuzad::Component(label)
    {
    }
    // May run on the deletion thread when batch deletion has been started, so the count and the
    // thread id are to be read only after CleanupBatchDelete in that case. The variable behind
    // destructorThread has to outlive the probe.
    ~DestroyTestProbe() override
    {
        if (destructorThread != nullptr)
            *destructorThread = std::this_thread::get_id();
        ++s_Destructed;
    }

    // Writes the journal entry before running the hook, since the hook may destroy this probe. No
    // member is touched after the hook returns, and code added here has to keep to that.
    void Deactivate(int32_t kind) override
    {
        TestJournal().push_back("deactivate " + std::to_string(kind));
        if (onDeactivate)
            onDeactivate(*this);
    }
    // GetName gives the name of the owning game object, so a probe on "Owner" writes "will destroy
    // Owner". The hook runs while the destruction is in progress, which lets a test try to destroy
    // the same objects again.
    void WillDestroyComponent() override
    {
        TestJournal().push_back(std::string("will destroy ") + GetName());
        if (onWillDestroy)
            onWillDestroy(*this);
    }

    // Counts over all probes and is set back to 0 in SetUp, so each test sees only its own
    // destructions.
    static inline int s_Destructed = 0;
    std::thread::id* destructorThread = nullptr;
    std::function<void(DestroyTestProbe&)> onDeactivate;
    std::function<void(DestroyTestProbe&)> onWillDestroy;
};

// A behaviour that joins no update manager.
class DestroyTestBehaviour : public Behaviour
{
    VZ_DECLARE_OBJECT_CLASS(DestroyTestBehaviour, Behaviour)
    explicit DestroyTestBehaviour(MemLabelId label)
        : Behaviour(label)
    {
    }
    // Both are empty so that enabling or disabling the behaviour changes only its own state and
    // needs no update manager.
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

VZ_DEFINE_OBJECT_CLASS(DestroyTestBehaviour)
VZ_DEFINE_OBJECT_CLASS(DestroyTestDependency)
VZ_DEFINE_OBJECT_CLASS(DestroyTestDerivedDependency)
VZ_DEFINE_OBJECT_CLASS(DestroyTestDependent)
VZ_DEFINE_OBJECT_CLASS(DestroyTestScript)
VZ_DEFINE_OBJECT_CLASS(DestroyTestScriptUser)
VZ_DEFINE_OBJECT_CLASS(DestroyTestProbe)

void DestroyTestBehaviour::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<DestroyTestBehaviour>(row, false));
}
void DestroyTestDependency::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<DestroyTestDependency>(row, false));
}
void DestroyTestDerivedDependency::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<DestroyTestDerivedDependency>(row, false));
}
void DestroyTestDependent::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<DestroyTestDependent>(row, false));
}
void DestroyTestScript::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<DestroyTestScript>(row, false));
}
void DestroyTestScriptUser::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<DestroyTestScriptUser>(row, false));
}
void DestroyTestProbe::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<DestroyTestProbe>(row, false));
}

namespace
{
// Registers the base DestroyTestDependency before the class derived from it. The seven numbers are
// distinct, and a new test class needs one of its own.
void RegisterDestroyTestClasses(void*)
{
    DestroyTestDependency::RegisterClass({"Tests", "DestroyTestDependency", 1999004201, ""});
    DestroyTestDerivedDependency::RegisterClass({"Tests", "DestroyTestDerivedDependency", 1999004202, ""});
    DestroyTestDependent::RegisterClass({"Tests", "DestroyTestDependent", 1999004203, ""});
    DestroyTestScript::RegisterClass({"Tests", "DestroyTestScript", 1999004204, ""});
    DestroyTestScriptUser::RegisterClass({"Tests", "DestroyTestScriptUser", 1999004205, ""});
    DestroyTestProbe::RegisterClass({"Tests", "DestroyTestProbe", 1999004206, ""});
    DestroyTestBehaviour::RegisterClass({"Tests", "DestroyTestBehaviour", 1999004207, ""});
}
// Constructed during static initialization, so the function is handed over before main begins.
// There is no cleanup function to go with it.
StaticInitCleanupRegistration s_Registration(&RegisterDestroyTestClasses, nullptr, 1);

// Holds its own copies of the texts, so an entry can be checked long after the logging call has
// returned.
struct LoggedError
{
    std::string message;
    std::string file;
    InstanceID instanceID;
};
// The list is created on first use and lives until the program ends. SetUp empties it, and some
// tests also clear it halfway to start counting afresh.
std::vector<LoggedError>& Errors()
{
    static std::vector<LoggedError> errors;
    return errors;
}
// Keeps errors only; warnings and plain messages pass by, so the exact counts in the tests are
// counts of errors.
void RecordError(const LogEntryData& data, LogType kind, bool)
{
    if (kind == kLogTypeError)
        Errors().push_back(LoggedError{data.message, data.file, data.instanceID});
}

// Records each object as it leaves the registry: class name, ':' and name.
void RecordUnregistration(void* journal, Object* sender, int32_t)
{
    // The journal pointer is the user data given to AddEvent and must be a vector of strings. A
    // component reports its game object's name, so the Transform of "A1" gives "Transform:A1".
    static_cast<std::vector<std::string>*>(journal)->push_back(std::string(sender->GetClassType()->className) + ":" + sender->GetName());
}

// Managed classes by name, for the script component.
class FakeScriptServices : public ManagedScriptComponentServices
{
public:
    // The address of a static byte serves as the class handle. It is only compared, never read
    // through, and index has to be 0 or 1.
    static ScriptingClassPtr Class(int index) { return reinterpret_cast<ScriptingClassPtr>(&s_Classes[index]); }

    const ClassType* GetScriptComponentClass() override { return &DestroyTestScript::GetClassTypeStatic(); }
    Object* FindScriptOfClass(ScriptingClassPtr) override { return nullptr; }
    Object* FindScriptByClassName(const char*) override { return nullptr; }
    int32_t GetScriptValidityCode(Object&) override { return -1; }
    const char* GetScriptClassName(Object&) override { return ""; }
    ScriptingClassPtr GetScriptClass(Object&) override { return nullptr; }
    ScriptingClassPtr GetDisallowMultipleBase(ScriptingClassPtr) override { return nullptr; }
    void GetRequiredComponentClasses(ScriptingClassPtr, dynamic_array<ScriptingClassPtr>&) override {}
    void SetComponentScript(Vuzad::Component&, InstanceID) override {}
    void SetComponentScriptClass(Vuzad::Component&, ScriptingClassPtr) override {}
    // Any object can be passed in, so the class is tested before the cast; everything but a
    // DestroyTestScript has no managed class.
    ScriptingClassPtr GetHostedScriptClass(const Object& host) override
    {
        return host.Is<DestroyTestScript>() ? static_cast<const DestroyTestScript&>(host).script : nullptr;
    }
    InstanceID GetHostedScript(const Object& host) override
    {
        return host.Is<DestroyTestScript>() ? static_cast<const DestroyTestScript&>(host).scriptAsset : kInstanceIDNone;
    }
    // The type test comes first and short-circuits, so the cast is reached only for a
    // DestroyTestScript.
    bool IsScriptBeingDestroyed(const Vuzad::Component& component) override
    {
        return component.Is<DestroyTestScript>() && static_cast<const DestroyTestScript&>(component).beingDestroyed;
    }
    // Every handle other than Class(0), null included, is called "Sleeper".
    const char* GetClassName(ScriptingClassPtr klass) override { return klass == Class(0) ? "Wanderer" : "Sleeper"; }

private:
    // Two elements give two different addresses; their contents play no part.
    static inline char s_Classes[2];
};

// Sets up the requirement table once for the suite and the error recording once for each test. The
// delayed-destruction fixture derives from it and so gets both.
class DestroyObjectsTest : public SceneGraphTest
{
protected:
    // Runs once for each suite, so a second time for DelayedDestroyTest, which inherits it. The
    // tables are static, which keeps the pointers passed on valid after the function has returned;
    // refilling them with the same values is harmless.
    static void SetUpTestSuite()
    {
        SceneGraphTest::SetUpTestSuite();
        static ComponentRequirement pairs[3];
        // The first class of a pair is the one that requires, the second the one that is required.
        // Swapping them would protect the wrong component.
        pairs[0] = {&DestroyTestDependent::GetClassTypeStatic(), &DestroyTestDependency::GetClassTypeStatic()};
        pairs[1] = {&DestroyTestScriptUser::GetClassTypeStatic(), &DestroyTestScript::GetClassTypeStatic()};
        pairs[2] = {&DestroyTestProbe::GetClassTypeStatic(), &Transform::GetClassTypeStatic()};
        static ComponentRequirementList list;
        list.entries = pairs;
        // Has to match the number of pairs filled in above; a new pair also needs a larger array.
        list.count = 3;
        static const ComponentRequirementList* tables[] = {&list};
        ComponentRequirementSources sources;
        sources.requirementTables = tables;
        sources.requirementTableCount = 1;
        BuildComponentRequirements(sources);
    }
    static void TearDownTestSuite() { CleanupComponentRequirements(); }

    // The listener is registered last, after the base fixture has done its work and the list is
    // empty, so errors from the preparation don't count.
    void SetUp() override
    {
        SceneGraphTest::SetUp();
        Errors().clear();
        DestroyTestProbe::s_Destructed = 0;
        GetLogSystem().GetListeners().Register(RecordError);
    }
    // Goes in the opposite direction to SetUp: recording stops first, then batch deletion is
    // finished, and only then does the base fixture take the scene graph apart.
    void TearDown() override
    {
        GetLogSystem().GetListeners().Unregister(RecordError);
        CleanupBatchDelete();
        SceneGraphTest::TearDown();
    }

    // Works by ID and not by reference, so it can be asked about an object that has already been
    // deleted.
    static bool Exists(InstanceID id) { return InstanceIDToObjectNoRead(id, true) != nullptr; }
    // Reduces the recorded errors to their texts, so that one comparison checks the number, the
    // order and the wording.
    static std::vector<std::string> ErrorMessages()
    {
        std::vector<std::string> messages;
        for (const LoggedError& error : Errors())
            messages.push_back(error.message);
        return messages;
    }

    // Captures the console output; the scene-unloading test reads the reported time from it.
    TestConsoleCapture m_Console;
};

// ------------------------------------------------------------------------------------------
// Component removal rules

TEST_F(DestroyObjectsTest, RequiredComponentCannotBeRemovedUnlessSecondOfSameKindExists)
{
    GameObject& gameObject = NewGameObject("Holder");
    DestroyTestDependency& first = AddComponent<DestroyTestDependency>(gameObject);
    // Two dependents of the same class, to show that the message lists one name for each component
    // and does not merge equal names.
    AddComponent<DestroyTestDependent>(gameObject);
    AddComponent<DestroyTestDependent>(gameObject);

    // Starts with text in it, so the checks show that a refusal replaces the old content and that
    // a success empties it.
    core::string error("stale");
    EXPECT_FALSE(CheckComponentRemovable(first, nullptr, &error));
    EXPECT_EQ(std::string(error.c_str()), "Can't remove DestroyTestDependency because DestroyTestDependent, DestroyTestDependent depends on it");
    // An ignored class deriving from the required one lifts the dependency.
    EXPECT_TRUE(CheckComponentRemovable(first, &DestroyTestDerivedDependency::GetClassTypeStatic(), &error));
    EXPECT_TRUE(error.empty());

    const InstanceID firstID = first.GetInstanceID();
    // The same rule reached through the checked path: the component stays, and the reason that was
    // returned above is now logged with the component's own ID.
    DestroyObjectChecked(&first, false);
    EXPECT_TRUE(Exists(firstID));
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].message, "Can't remove DestroyTestDependency because DestroyTestDependent, DestroyTestDependent depends on it");
    EXPECT_EQ(Errors()[0].file, "Runtime/Misc/GameObjectUtility");
    EXPECT_EQ(Errors()[0].instanceID, firstID);

    // A derived class counts as a second one only when it is the same class.
    AddComponent<DestroyTestDerivedDependency>(gameObject);
    // The component now has a DestroyTestDerivedDependency next to it and is still refused,
    // because "same kind" compares the exact class. The null error pointer shows that the reason
    // is optional.
    EXPECT_FALSE(CheckComponentRemovable(first, nullptr, nullptr));
    DestroyTestDependency& second = AddComponent<DestroyTestDependency>(gameObject);
    // With a second DestroyTestDependency present either of the two may go, but not both: once
    // first is destroyed, second is the last one and is refused below.
    EXPECT_TRUE(CheckComponentRemovable(first, nullptr, &error));
    DestroyObjectChecked(&first, false);
    EXPECT_FALSE(Exists(firstID));
    EXPECT_FALSE(CheckComponentRemovable(second, nullptr, nullptr));

    // Forced destruction skips the requirement rules.
    const InstanceID secondID = second.GetInstanceID();
    // The dependents are still attached, yet force lets the component go. The error count stays at
    // 1, which is the refusal of first further up.
    DestroyObjectChecked(&second, true);
    EXPECT_FALSE(Exists(secondID));
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(DestroyObjectsTest, ScriptComponentsAreNamedByScriptAndCountedByManagedClass)
{
    FakeScriptServices services;
    ScriptComponentServices* previous = GetScriptComponentServices();
    // Installs a pointer to a local object in global state, so the previous services have to be
    // put back before this function returns.
    SetScriptComponentServices(&services);

    GameObject& gameObject = NewGameObject("Scripted");
    DestroyTestScript& wanderer = AddComponent<DestroyTestScript>(gameObject);
    wanderer.script = FakeScriptServices::Class(0);
    AddComponent<DestroyTestScriptUser>(gameObject);
    DestroyTestScript& sleeper = AddComponent<DestroyTestScript>(gameObject);
    sleeper.script = FakeScriptServices::Class(1);

    core::string error;
    // There are two script components, but they run Class(0) and Class(1). Same native class is
    // not enough: the sleeper can't take the wanderer's place.
    EXPECT_FALSE(CheckComponentRemovable(wanderer, nullptr, &error));
    // Without a script asset the shown name is the managed class name from GetClassName followed
    // by " (Script)".
    EXPECT_EQ(std::string(error.c_str()), "Can't remove Wanderer (Script) because DestroyTestScriptUser depends on it");
    // Now both run Class(0), so one may be removed while the other still satisfies the dependent.
    sleeper.script = FakeScriptServices::Class(0);
    EXPECT_TRUE(CheckComponentRemovable(wanderer, nullptr, &error));
    // A script component without managed class is of no kind.
    sleeper.script = nullptr;
    wanderer.script = nullptr;
    EXPECT_FALSE(CheckComponentRemovable(wanderer, nullptr, &error));

    // With a script asset the component is shown by the asset's name.
    GameObject& asset = NewGameObject("WandererScript");
    wanderer.script = FakeScriptServices::Class(0);
    // A game object is used as the asset because only its name matters here: the ID leads to
    // "WandererScript", which takes precedence over the class name "Wanderer". The sleeper still
    // has no class, so the removal stays refused.
    wanderer.scriptAsset = asset.GetInstanceID();
    EXPECT_FALSE(CheckComponentRemovable(wanderer, nullptr, &error));
    EXPECT_EQ(std::string(error.c_str()), "Can't remove WandererScript (Script) because DestroyTestScriptUser depends on it");

    // A script component whose destruction has begun is not destroyed again.
    Errors().clear();
    wanderer.beingDestroyed = true;
    // Passes force, which skips the requirement rules but not this one.
    EXPECT_FALSE(CheckDestroyRules(&wanderer, true));
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].message, "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.");
    wanderer.beingDestroyed = false;

    SetScriptComponentServices(previous);
}

TEST_F(DestroyObjectsTest, TransformIsNeverDestroyedAlone)
{
    GameObject& gameObject = NewGameObject("Placed");
    Transform& transform = TransformOf(gameObject);
    AddComponent<DestroyTestProbe>(gameObject);
    const std::string lowercase = "Can't destroy Transform component of 'Placed'. If you want to destroy the game object, please call 'Destroy' on "
                                  "the game object instead. Destroying the transform component is not allowed.";
    // Differs from the text above only in its last sentence, "Transform" instead of "transform".
    // The unforced call stops at the removal rules, which give the first text; the forced call
    // skips them and meets a later check that names the class.
    const std::string byClass = "Can't destroy Transform component of 'Placed'. If you want to destroy the game object, please call 'Destroy' on "
                                "the game object instead. Destroying the Transform component is not allowed.";

    core::string error;
    EXPECT_FALSE(CheckComponentRemovable(transform, nullptr, &error));
    EXPECT_EQ(std::string(error.c_str()), lowercase);
    // The probe also requires a Transform, but the message about transforms is given, not the one
    // about a dependency. Each of the two calls logs exactly one error.
    DestroyObjectChecked(&transform, false);
    DestroyObjectChecked(&transform, true);
    EXPECT_EQ(ErrorMessages(), (std::vector<std::string>{lowercase, byClass}));
    EXPECT_EQ(gameObject.QueryTransform(), &transform);

    // A derived transform: the probe's need of a Transform is ignored for transforms, the class rule is not.
    Errors().clear();
    // Produced directly and not through NewGameObject, which supplies a plain Transform; here the
    // derived transform has to be the only one. The ID goes into the fixture's list of created
    // objects by hand for the same reason.
    GameObject* other =
        static_cast<GameObject*>(Object::Produce(nullptr, &GameObject::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    other->SetName("Rect");
    m_Created.push_back(other->GetInstanceID());
    // Added before the probe, so the Transform the probe requires is already there in the form of
    // the derived class.
    TestRectTransform& rect = AddComponent<TestRectTransform>(*other);
    AddComponent<DestroyTestProbe>(*other);
    EXPECT_FALSE(CheckComponentRemovable(rect, nullptr, nullptr));
    // Even the unforced call names the real class in both places of the message, unlike the plain
    // Transform above.
    DestroyObjectChecked(&rect, false);
    EXPECT_EQ(ErrorMessages(),
              (std::vector<std::string>{"Can't destroy TestRectTransform component of 'Rect'. If you want to destroy the game "
                                        "object, please call 'Destroy' on the game object instead. Destroying the "
                                        "TestRectTransform component is not allowed."}));
    EXPECT_EQ(other->QueryTransform(), &rect);
}

// ------------------------------------------------------------------------------------------
// Refusals

TEST_F(DestroyObjectsTest, DisallowedImmediateDestructionIsRefusedAndNothingIsDestroyed)
{
    GameObject& gameObject = NewGameObject("Touched");
    DestroyTestProbe& probe = AddComponent<DestroyTestProbe>(gameObject);
    // Adds the bit to those already set, and keeps the old value so that the state can be put back
    // right after the three attempts, before any check can end the test.
    const uint32_t previous = SetDisallowedOperations(GetDisallowedOperations() | kDisallowImmediateDestruction);
    DestroyObjectChecked(&probe, false);
    DestroyObjectChecked(&gameObject, false);
    // Force makes no difference: the third error equals the second.
    DestroyObjectChecked(&gameObject, true);
    SetDisallowedOperations(previous);

    EXPECT_TRUE(Exists(probe.GetInstanceID()));
    EXPECT_TRUE(Exists(gameObject.GetInstanceID()));
    // The Transform and the probe are both still attached, so the refused attempts left the object
    // unchanged.
    EXPECT_EQ(gameObject.GetComponentCount(), 2);
    ASSERT_EQ(Errors().size(), 3u);
    EXPECT_EQ(Errors()[0].message,
              "Destroying components immediately is not permitted during physics trigger/contact, animation event "
              "callbacks or OnValidate. You must use Destroy instead.");
    EXPECT_EQ(Errors()[0].instanceID, probe.GetInstanceID());
    EXPECT_EQ(Errors()[1].message,
              "Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event "
              "callbacks or OnValidate. You must use Destroy instead.");
    EXPECT_EQ(Errors()[2].message, Errors()[1].message);
}

TEST_F(DestroyObjectsTest, NothingIsDestroyedWhileActivationIsInProgress)
{
    GameObject& parent = NewGameObject("Parent");
    GameObject& child = NewChild(parent, "Child");
    GameObject& sibling = NewChild(parent, "Sibling");
    DestroyTestProbe& probe = AddComponent<DestroyTestProbe>(child);
    // Runs from within parent.Deactivate, when parent and child are both in the middle of their
    // deactivation. The three attempts meet three different rules: the component's game object is
    // busy, the game object itself is busy, and the game object's parent is busy.
    probe.onDeactivate = [&](DestroyTestProbe& self) {
        DestroyObjectChecked(&self, true);
        DestroyObjectChecked(&child, false);
        DestroyObjectChecked(&sibling, false);
    };

    // Reaches the probe through its child object. The sibling comes later in the child order, so
    // it is refused because of its parent and not because of its own state.
    parent.Deactivate(0);

    EXPECT_TRUE(Exists(probe.GetInstanceID()));
    EXPECT_TRUE(Exists(child.GetInstanceID()));
    EXPECT_TRUE(Exists(sibling.GetInstanceID()));
    ASSERT_EQ(Errors().size(), 3u);
    EXPECT_EQ(Errors()[0].message, "Cannot destroy Component while GameObject is being activated or deactivated.");
    // The error about the component carries the ID of its game object, not that of the probe.
    EXPECT_EQ(Errors()[0].instanceID, child.GetInstanceID());
    EXPECT_EQ(Errors()[1].message, "Cannot destroy GameObject while it is being activated or deactivated.");
    EXPECT_EQ(Errors()[2].message, "Cannot destroy GameObject while it's parent is being activated or deactivated.");
}

TEST_F(DestroyObjectsTest, DestroyingAgainWhileBeingDestroyedIsRefused)
{
    GameObject& gameObject = NewGameObject("Twice");
    DestroyTestProbe& probe = AddComponent<DestroyTestProbe>(gameObject);
    // The hook runs during the outer destruction and tries both the game object and the component
    // again, the latter with force. Both are refused with the same text, and the outer destruction
    // still completes.
    probe.onWillDestroy = [&](DestroyTestProbe& self) {
        DestroyObjectChecked(&gameObject, false);
        DestroyObjectChecked(&self, true);
    };
    const InstanceID id = gameObject.GetInstanceID();
    DestroyObjectChecked(&gameObject, false);

    EXPECT_FALSE(Exists(id));
    const std::string twice = "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
    EXPECT_EQ(ErrorMessages(), (std::vector<std::string>{twice, twice}));
}

TEST_F(DestroyObjectsTest, ObjectsWhoseHideFlagsForbidItAreNotAllowed)
{
    GameObject& gameObject = NewGameObject("Pinned");
    EXPECT_TRUE(CheckDestroyIsAllowed(&gameObject));
    // Null is allowed and logs nothing; the two errors below come from the game object and its
    // Transform.
    EXPECT_TRUE(CheckDestroyIsAllowed(nullptr));
    gameObject.SetHideFlags(64);
    EXPECT_FALSE(CheckDestroyIsAllowed(&gameObject));
    // The flag was set on the game object only, yet its Transform is refused too. Its message
    // reads "Pinned" because a component goes by its game object's name.
    EXPECT_FALSE(CheckDestroyIsAllowed(gameObject.QueryTransform()));
    EXPECT_EQ(ErrorMessages(),
              (std::vector<std::string>{"Destroying object \"Pinned\" is not allowed at this time.",
                                        "Destroying object \"Pinned\" is not allowed at this time."}));
    // Taken off again, because the flag would go on forbidding the destruction of this object.
    gameObject.SetHideFlags(0);
}

// ------------------------------------------------------------------------------------------
// Destruction

TEST_F(DestroyObjectsTest, ComponentIsDeactivatedToldAndRemovedBeforeItIsDestroyed)
{
    GameObject& gameObject = NewGameObject("Owner");
    // Stays on the game object and journals the messages it gets, which shows when the probe has
    // been removed.
    TestRecorder& recorder = AddComponent<TestRecorder>(gameObject);
    recorder.tag = "r";
    DestroyTestProbe& probe = AddComponent<DestroyTestProbe>(gameObject);
    const InstanceID id = probe.GetInstanceID();
    TestJournal().clear();

    DestroyObjectNow(&probe);

    EXPECT_FALSE(Exists(id));
    EXPECT_EQ(gameObject.GetComponentCount(), 2);
    // The order matters: the probe is deactivated and told while still attached, and the remaining
    // components hear of the removal last. The count of 2 is the Transform and the recorder.
    EXPECT_EQ(TestJournal(), (std::vector<std::string>{"deactivate 1", "will destroy Owner", "message r OnDidRemoveComponent"}));

    // Destroyed by its own deactivation: nothing more happens to it.
    DestroyTestProbe& selfDestroying = AddComponent<DestroyTestProbe>(gameObject);
    // The component takes itself off its owner before deleting itself, so the owner never lists a
    // deleted component. The owner is fetched first because self is gone after the last call.
    selfDestroying.onDeactivate = [](DestroyTestProbe& self) {
        GameObject& owner = *self.GetGameObject();
        owner.RemoveComponentAtIndex(owner.GetComponentIndex(&self));
        DestroySingleObject(&self);
    };
    TestJournal().clear();
    DestroyObjectNow(&selfDestroying);
    // There is no "will destroy" entry: after the deactivation DestroyObjectNow finds the
    // component gone and stops. The removal message comes from the hook's own
    // RemoveComponentAtIndex.
    EXPECT_EQ(TestJournal(), (std::vector<std::string>{"deactivate 1", "message r OnDidRemoveComponent"}));
    // One destructor each for the first probe and the self-destroying one; a second deletion would
    // show here as 3.
    EXPECT_EQ(DestroyTestProbe::s_Destructed, 2);

    // A component its game object does not list.
    DestroyTestProbe* stray = static_cast<DestroyTestProbe*>(
        Object::Produce(nullptr, &DestroyTestProbe::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    // Sets only the pointer from component to game object. The game object's own list doesn't
    // contain the stray, so looking up its index fails.
    stray->SetGameObjectInternal(&gameObject);
    const InstanceID strayID = stray->GetInstanceID();
    DestroyObjectNow(stray);
    EXPECT_FALSE(Exists(strayID));
    // The failed removal is logged, but the component is destroyed all the same. The recorder
    // check below makes sure that no listed component was taken in its place.
    EXPECT_EQ(ErrorMessages(), (std::vector<std::string>{"Component Removing internal failure"}));
    EXPECT_TRUE(Exists(recorder.GetInstanceID()));
}

TEST_F(DestroyObjectsTest, GameObjectGoesAfterItsChildrenAndComponents)
{
    RecordingPersistence persistence;
    GameObject& root = NewGameObject("R");
    GameObject& a = NewChild(root, "A");
    GameObject& a1 = NewChild(a, "A1");
    GameObject& b = NewChild(root, "B", false);
    DestroyTestProbe& probe = AddComponent<DestroyTestProbe>(root);
    // The only persistent object in the tree, so the persistence record has to hold exactly this
    // one ID.
    probe.SetIsPersistent(true);
    const InstanceID probeID = probe.GetInstanceID();
    GameObject* all[] = {&root, &a, &a1, &b};
    std::vector<InstanceID> ids;
    std::vector<std::string> unregistered;
    for (GameObject* gameObject : all)
    {
        ids.push_back(gameObject->GetInstanceID());
        // Listens on each game object and each of its components, so the list shows the complete
        // order in which the subtree leaves the registry.
        gameObject->AddEvent(&RecordUnregistration, &unregistered);
        for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
            gameObject->GetComponentAtIndex(i).AddEvent(&RecordUnregistration, &unregistered);
    }
    std::vector<std::string> told;
    // The callback is a plain function pointer, to which a lambda converts only if it captures
    // nothing. The local vector is therefore reached through a static pointer.
    static std::vector<std::string>* s_Told = nullptr;
    s_Told = &told;
    SetWillDestroyGameObjectCallback([](GameObject& gameObject) { s_Told->push_back(gameObject.GetName()); });

    DestroyObjectNow(&root);
    // Removed at once, since the callback would otherwise go on writing to a vector that ends with
    // this test.
    SetWillDestroyGameObjectCallback(nullptr);

    // The callback goes from parent to child, while the objects leave in the opposite sense:
    // children before their parent, and within one object its components before the game object
    // itself.
    EXPECT_EQ(told, (std::vector<std::string>{"R", "A", "A1", "B"}));
    EXPECT_EQ(unregistered,
              (std::vector<std::string>{"Transform:A1",
                                        "GameObject:A1",
                                        "Transform:A",
                                        "GameObject:A",
                                        "Transform:B",
                                        "GameObject:B",
                                        "Transform:R",
                                        "DestroyTestProbe:R",
                                        "GameObject:R"}));
    for (InstanceID id : ids)
        EXPECT_FALSE(Exists(id));
    ASSERT_EQ(persistence.unpersisted.size(), 1u);
    EXPECT_EQ(persistence.unpersisted[0], std::make_pair(probeID, 1));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(DestroyObjectsTest, LargeSubtreeIsDeletedInBatchesOf256)
{
    GameObject& gameObject = NewGameObject("Crowded");
    // The transform, 300 probes and the game object: a batch of 256, then one of 46.
    std::vector<int> destructedBeforeLeaving;
    // A static pointer again, because the event callback below can't capture the vector.
    static std::vector<int>* s_Seen = nullptr;
    s_Seen = &destructedBeforeLeaving;
    for (int i = 0; i < 300; ++i)
        AddComponent<DestroyTestProbe>(gameObject)
            .AddEvent([](void*, Object*, int32_t) { s_Seen->push_back(DestroyTestProbe::s_Destructed); }, nullptr);

    DestroyObjectNow(&gameObject);

    ASSERT_EQ(destructedBeforeLeaving.size(), 300u);
    EXPECT_EQ(destructedBeforeLeaving[0], 0);
    // The first batch holds the transform and 255 probes, indices 0 to 254. They all leave before
    // any destructor has run, so each of them sees 0.
    EXPECT_EQ(destructedBeforeLeaving[254], 0);
    // Probe 255 opens the second batch, after the 255 probes of the first have been destructed.
    // The remaining 45 probes and the game object make up its 46 objects, and no destructor runs
    // between them, so the last probe sees 255 too.
    EXPECT_EQ(destructedBeforeLeaving[255], 255);
    EXPECT_EQ(destructedBeforeLeaving[299], 255);
    // Batch deletion was not initialized in this test, so the destructors have finished when
    // DestroyObjectNow returns and the count can be read at once.
    EXPECT_EQ(DestroyTestProbe::s_Destructed, 300);
}

TEST_F(DestroyObjectsTest, SubtreeDestructorsRunOnDeletionThread)
{
    // Moves the destructors of later batches to the deletion thread. Without this call they run on
    // the calling thread, as in the test above.
    InitializeBatchDelete();
    const size_t activeBefore = GetActiveUntaggedGameObjects()->size();
    GameObject& root = NewGameObject("Root");
    GameObject& child = NewChild(root, "Child");
    std::thread::id childThread;
    std::thread::id rootThread;
    AddComponent<DestroyTestProbe>(child).destructorThread = &childThread;
    AddComponent<DestroyTestProbe>(root).destructorThread = &rootThread;
    const InstanceID rootID = root.GetInstanceID();
    const InstanceID childID = child.GetInstanceID();

    DestroyObjectNow(&root);
    // IDs and the list of active objects are checked before the deletion is waited for: objects
    // leave the registry on this thread, whatever the state of their destructors.
    EXPECT_FALSE(Exists(rootID));
    EXPECT_FALSE(Exists(childID));
    EXPECT_EQ(GetActiveUntaggedGameObjects()->size(), activeBefore);
    // Has to come before the checks below, as it completes the pending deletions that write the
    // count and both thread ids. TearDown calls it once more.
    CleanupBatchDelete();

    // Also gives the next check its meaning: a thread id that was never written would differ from
    // this thread's id as well.
    EXPECT_EQ(DestroyTestProbe::s_Destructed, 2);
    EXPECT_NE(childThread, std::this_thread::get_id());
    EXPECT_EQ(rootThread, childThread);
}

// ------------------------------------------------------------------------------------------
// Unloaded scenes and delayed destruction

class UnloadingSceneManager : public TestSceneManager
{
public:
    void MarkLoadedScenesUnloading() override { journal.push_back("unloading"); }
    // Asks the hook at the very moment of the cleanup and adds the answer to the entry, so the
    // journal shows what still existed then. Without a hook the answer is empty.
    void CleanupUnloadedScenes() override { journal.push_back(std::string("cleanup, ") + (onCleanup ? onCleanup() : "")); }

    std::vector<std::string> journal;
    std::function<std::string()> onCleanup;
};

TEST_F(DestroyObjectsTest, UnloadedScenesLoseEveryGameObjectExceptPersistentAndSurvivors)
{
    // Game objects of other tests survive, as a scene load would mark them.
    dynamic_array<Object*> existing(kMemTempAlloc);
    // Collects the game objects that exist before the test creates its own, so these can be
    // protected from an operation that affects the whole scene.
    FindObjectsOfType<GameObject>(existing);
    std::vector<std::pair<Object*, uint32_t>> saved;
    for (Object* object : existing)
    {
        // Keeps the complete old flags, because an object may already carry the flag that is added
        // next and must not lose it afterwards.
        saved.push_back(std::make_pair(object, object->GetHideFlags()));
        object->SetHideFlags(object->GetHideFlags() | Object::kHideFlagsDontUnloadWithScene);
    }

    UnloadingSceneManager scenes;
    GameObject& a = NewGameObject("A");
    GameObject& a1 = NewChild(a, "A1");
    GameObject& b = NewGameObject("B", false);
    GameObject& survivor = NewGameObject("Survivor");
    survivor.SetHideFlags(Object::kHideFlagsDontUnloadWithScene);
    GameObject& persistent = NewGameObject("Persistent", false);
    persistent.SetIsPersistent(true);
    const InstanceID gone[] = {a.GetInstanceID(), a1.GetInstanceID(), b.GetInstanceID()};
    // Called from CleanupUnloadedScenes, so "objects gone" proves that the destruction came before
    // the cleanup. IDs are used because the objects no longer exist by then.
    scenes.onCleanup = [&]() { return Exists(gone[0]) || Exists(gone[1]) || Exists(gone[2]) ? "objects left" : "objects gone"; };
    static std::vector<std::string>* s_Journal = nullptr;
    s_Journal = &scenes.journal;
    // Kept in a variable because the same callback is needed again to unregister it.
    auto raised = []() { s_Journal->push_back("levelObjectsUnloaded"); };
    GlobalCallbacks::Get().levelObjectsUnloaded.Register(raised);
    // Drops earlier output, so that the text checked below begins with what the unloading prints.
    m_Console.Clear();

    DestroyObjectsOfUnloadedScenes();
    GlobalCallbacks::Get().levelObjectsUnloaded.Unregister(raised);
    for (const auto& entry : saved)
        entry.first->SetHideFlags(entry.second);
    // Persistence protected the object from the unloading only; it is cleared once that is over.
    persistent.SetIsPersistent(false);

    EXPECT_EQ(scenes.journal, (std::vector<std::string>{"unloading", "cleanup, objects gone", "levelObjectsUnloaded"}));
    EXPECT_TRUE(Exists(survivor.GetInstanceID()));
    EXPECT_TRUE(Exists(persistent.GetInstanceID()));
    for (const auto& entry : saved)
        EXPECT_TRUE(Exists(entry.first->GetInstanceID()));
    EXPECT_TRUE(Errors().empty());
    const std::string& console = m_Console.GetText();
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the text begins with "UnloadTime: ".
    EXPECT_EQ(console.rfind("UnloadTime: ", 0), 0u) << console;
    EXPECT_EQ(console.substr(console.size() - 4), " ms\n");
}

// Gives each test its own time manager and delayed-call manager, so that pending calls start at
// none and can't leak into other tests.
class DelayedDestroyTest : public DestroyObjectsTest
{
protected:
    void SetUp() override
    {
        DestroyObjectsTest::SetUp();
        // The current managers are remembered before the table is changed, as TearDown has to put
        // exactly these back.
        m_PreviousTime = GetManagerFromTable(kTimeManagerSlot);
        m_PreviousDelayed = GetManagerFromTable(kDelayedCallManagerSlot);
        m_Time = Object::Produce(nullptr, &TimeManager::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault);
        m_Delayed = Object::Produce(nullptr, &DelayedCallManager::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault);
        SetManagerPtrInTable(kTimeManagerSlot, m_Time);
        SetManagerPtrInTable(kDelayedCallManagerSlot, m_Delayed);
    }
    void TearDown() override
    {
        // The test's managers are destroyed and the old ones are back in the table before the base
        // fixture takes its objects down.
        DestroySingleObject(m_Delayed);
        DestroySingleObject(m_Time);
        SetManagerPtrInTable(kTimeManagerSlot, m_PreviousTime);
        SetManagerPtrInTable(kDelayedCallManagerSlot, m_PreviousDelayed);
        DestroyObjectsTest::TearDown();
    }

    Object* m_PreviousTime = nullptr;
    Object* m_PreviousDelayed = nullptr;
    Object* m_Time = nullptr;
    Object* m_Delayed = nullptr;
};

TEST_F(DelayedDestroyTest, DueDestructionRunsAndOneOfAnObjectDestroyedMeanwhileIsDropped)
{
    GameObject& kept = NewGameObject("Kept");
    GameObject& due = NewGameObject("Due");
    GameObject& destroyedMeanwhile = NewGameObject("Meanwhile");
    const InstanceID dueID = due.GetInstanceID();
    DestroyObjectDelayed(&due, 0.0f);
    DestroyObjectDelayed(&destroyedMeanwhile, 0.0f);
    DestroyObjectDelayed(&kept, 1000.0f);
    // Null schedules nothing, so it doesn't appear in the count of pending calls below.
    DestroyObjectDelayed(nullptr, 0.0f);
    // Destroys the object while its delayed call is still waiting. The call must then be dropped
    // without touching the object or logging an error.
    DestroyObjectNow(&destroyedMeanwhile);

    // A delay of 0 doesn't destroy at once; the call waits for this update.
    GetDelayedCallManager().Update(DelayedCallManager::kDelayedDynamicFrameRate);

    EXPECT_FALSE(Exists(dueID));
    EXPECT_TRUE(Exists(kept.GetInstanceID()));
    // Of the four requests only the one with 1000 seconds is left: null was never queued, one ran
    // and one was dropped.
    EXPECT_EQ(GetDelayedCallManager().GetPendingCallCount(), 1u);
    EXPECT_TRUE(Errors().empty());
}

// Destroy from scripts: without a delay the behaviours of the object, of a game object and of its
// direct children stop at once (grandchildren wait); with a delay they stay enabled until the
// destruction runs.
TEST_F(DelayedDestroyTest, ScriptDestroyDisablesBehavioursAtOnceOnlyWithoutADelay)
{
    GameObject& root = NewGameObject("Root");
    GameObject& child = NewChild(root, "Child");
    GameObject& grandchild = NewChild(child, "Grandchild");
    DestroyTestBehaviour& own = AddComponent<DestroyTestBehaviour>(root);
    DestroyTestBehaviour& ofChild = AddComponent<DestroyTestBehaviour>(child);
    DestroyTestBehaviour& ofGrandchild = AddComponent<DestroyTestBehaviour>(grandchild);
    GameObject& later = NewGameObject("Later");
    DestroyTestBehaviour& ofLater = AddComponent<DestroyTestBehaviour>(later);
    GameObject& single = NewGameObject("Single");
    DestroyTestBehaviour& alone = AddComponent<DestroyTestBehaviour>(single);

    EXPECT_TRUE(DestroyObjectFromScript(&root, 0.0f));
    EXPECT_TRUE(DestroyObjectFromScript(&later, 2.0f));
    // A negative delay counts as none: the behaviour is disabled at once and destroyed by the next
    // update. Here the target is a component, so its game object is not the one destroyed.
    EXPECT_TRUE(DestroyObjectFromScript(&alone, -1.0f));
    EXPECT_FALSE(DestroyObjectFromScript(nullptr, 0.0f));

    EXPECT_FALSE(own.GetEnabled());
    EXPECT_FALSE(ofChild.GetEnabled());
    // Only the direct children are covered, so the grandchild stays enabled until the whole
    // subtree is destroyed.
    EXPECT_TRUE(ofGrandchild.GetEnabled());
    EXPECT_TRUE(ofLater.GetEnabled());
    EXPECT_FALSE(alone.GetEnabled());
    // Taken before the update, after which the references to root and alone are no longer valid.
    const InstanceID rootID = root.GetInstanceID(), laterID = later.GetInstanceID(), aloneID = alone.GetInstanceID();
    GetDelayedCallManager().Update(DelayedCallManager::kDelayedDynamicFrameRate);
    EXPECT_FALSE(Exists(rootID));
    EXPECT_FALSE(Exists(aloneID));
    // The 2 seconds have not passed, so this object survives the update that destroys the other
    // two.
    EXPECT_TRUE(Exists(laterID));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(DestroyObjectsTest, ScriptDestroyImmediateClearsTheExceptionAndKeepsProtectedObjects)
{
    GameObject& gone = NewGameObject("Gone");
    GameObject& pinned = NewGameObject("Pinned");
    pinned.SetHideFlags(64); // do not allow destruction
    const InstanceID goneID = gone.GetInstanceID();
    // Any non-null address will do; it is there only to show that the call resets it to null.
    ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(&gone);

    DestroyObjectImmediateFromScript(&gone, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_FALSE(Exists(goneID));
    // The exception pointer is optional. The protected object is kept, and the refusal is logged
    // as an error.
    DestroyObjectImmediateFromScript(&pinned, nullptr);
    EXPECT_TRUE(Exists(pinned.GetInstanceID()));
    EXPECT_EQ(ErrorMessages(), std::vector<std::string>{"Destroying object \"Pinned\" is not allowed at this time."});
    pinned.SetHideFlags(0);
}
}
