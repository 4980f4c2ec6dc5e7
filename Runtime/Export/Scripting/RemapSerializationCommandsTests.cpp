// Reference remapping of managed fields: what a pass fills in with and without write-back,
// remapped references and their meta flags, objects of the wrong class never stored, callbacks,
// objects held by managed references visited once, and cloning of script components.
#include <map>
#include <string>
#include <utility>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedFieldTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/SerializationMetaFlags.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/PlayerManagersTestSupport.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/RemapSerializationCommands.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCache.h"
#include "Runtime/Scripting/GetComponentScripting.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/ReferenceRemapTransfer.h"
#include "Runtime/Transform/Transform.h"

namespace
{
using namespace managed_field_test;

// Records every ID it is given with the meta flags, and answers from its table (else the ID).
class RecordingFunctor : public GenerateIDFunctor
{
public:
    // The ID is logged before the lookup, so seen holds what the pass handed in, repeats included,
    // and not the replacement. An ID missing from the table comes back unchanged, so an empty
    // table remaps nothing.
    InstanceID GenerateInstanceID(InstanceID id, int32_t metaFlags) override
    {
        seen.emplace_back(id, metaFlags);
        auto found = replacements.find(id);
        return found != replacements.end() ? found->second : id;
    }
    // Keyed by the incoming ID and applied once: with a to c and c to d in the table, a is
    // answered with c, not d.
    std::map<InstanceID, InstanceID> replacements;
    // A vector, so that tests can compare the order of the calls and count a reference met twice
    // as two entries.
    std::vector<std::pair<InstanceID, int32_t>> seen;
};

// Notes the held objects a pass reports, in order and with their meta flags. It returns nothing,
// so unlike the functor it has no say in what the pass stores.
class RecordingVisitor : public ManagedObjectVisitor
{
public:
    void VisitManagedObject(void* object, int32_t metaFlags) override { visited.emplace_back(static_cast<ScriptingObjectPtr>(object), metaFlags); }
    std::vector<std::pair<ScriptingObjectPtr, int32_t>> visited;
};

// Runs one pass over the object with a transfer of its own, so no state of the transfer carries
// over to the next call. The functor and visitor are handed over before the walk starts and need
// to live only until this returns.
void Remap(ScriptingObjectPtr object, int32_t options, bool writeBack, GenerateIDFunctor* functor = nullptr, ManagedObjectVisitor* visitor = nullptr)
{
    ReferenceRemapTransfer transfer(options, writeBack);
    transfer.SetGenerateIDFunctor(functor);
    transfer.SetManagedObjectVisitor(visitor);
    TransferManagedObject(transfer, object, ScriptingObjectGetClass(object));
}

// Destroys the native objects a test registered and clears the serialization cache after it, so
// that neither reaches the next test.
class RemapSerializationCommandsTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // Looked up by ID rather than kept as pointers: an object that is already gone gives null
        // here and is skipped instead of being destroyed twice.
        for (InstanceID id : m_Owned)
            if (Object* object = FindRegisteredObject(id))
                DestroyObjectNow(object);
        SerializationCache::Clear();
    }

    // The game object comes with a Transform because the tests query it for one. Only the game
    // object is registered for clean-up; its components go with it. The reference is good until
    // TearDown.
    GameObject& NewGameObject()
    {
        GameObject& gameObject = ProduceObject<GameObject>();
        gameObject.AddComponentInternal(ProduceObject<Transform>());
        m_Owned.push_back(gameObject.GetInstanceID());
        return gameObject;
    }

    // Destroyed in the order of registration. What a test makes without NewGameObject it must push
    // here itself, as the cloning test does with its script and its clone.
    std::vector<InstanceID> m_Owned;
};

TEST_F(RemapSerializationCommandsTest, MissingValuesAreFilledAndArraysOnlyWhenWritingBack)
{
    for (const bool writeBack : {false, true})
    {
        // No constructor ran: every field is null.
        ScriptingObjectPtr object = ScriptingObjectNew(TestClass("RemapFilled"));
        // The serialized-file option makes the pass take in plain arrays and curves too; the last
        // part of the test repeats it without that option.
        Remap(object, kSerializedFileTransfer, writeBack);
        ScriptingObjectPtr array = Field<ScriptingObjectPtr>(object, "m_Array");
        ScriptingObjectPtr list = Field<ScriptingObjectPtr>(object, "m_List");
        ScriptingObjectPtr targets = Field<ScriptingObjectPtr>(object, "m_Targets");
        // The expectation is the flag itself: the container exists after a writing pass and is
        // still null after a collecting one.
        EXPECT_EQ(writeBack, array != nullptr) << writeBack;
        EXPECT_EQ(writeBack, list != nullptr) << writeBack;
        EXPECT_EQ(writeBack, targets != nullptr) << writeBack;
        if (writeBack)
        {
            EXPECT_EQ(0, ScriptingArrayGetLength(reinterpret_cast<ScriptingArrayPtr>(array)));
            // The element count of a managed list is read straight from the object at the offset
            // the list layout gives. Zero means the null field became an empty list.
            EXPECT_EQ(0, *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(list) + GetManagedListLayout().sizeOffset));
            EXPECT_EQ(0, ScriptingArrayGetLength(reinterpret_cast<ScriptingArrayPtr>(targets)));
        }
        // A nested class gets a constructed instance and a curve a default one, even when only
        // collecting.
        ScriptingObjectPtr inner = Field<ScriptingObjectPtr>(object, "m_Inner");
        ASSERT_NE(nullptr, inner) << writeBack;
        // The value 11 proves that the constructor ran: an instance that was only allocated, like
        // the outer object here, would hold 0.
        EXPECT_EQ(11, Field<int32_t>(inner, "m_Value"));
        EXPECT_NE(nullptr, Field<ScriptingObjectPtr>(object, "m_Curve")) << writeBack;
    }
    // Collecting references only leaves plain arrays alone but still fills the nested class.
    ScriptingObjectPtr object = ScriptingObjectNew(TestClass("RemapFilled"));
    // Write-back is on, as in the second round above, so only the missing option can explain the
    // null array and curve. The targets array is still filled because its elements are references.
    Remap(object, kNoTransferInstructionFlags, true);
    EXPECT_EQ(nullptr, Field<ScriptingObjectPtr>(object, "m_Array"));
    EXPECT_EQ(nullptr, Field<ScriptingObjectPtr>(object, "m_Curve"));
    EXPECT_NE(nullptr, Field<ScriptingObjectPtr>(object, "m_Targets"));
    EXPECT_NE(nullptr, Field<ScriptingObjectPtr>(object, "m_Inner"));
}

TEST_F(RemapSerializationCommandsTest, ReferencesAreVisitedInOrderAndReplacedOnlyWhenWritingBack)
{
    GameObject& first = NewGameObject();
    GameObject& second = NewGameObject();
    GameObject& third = NewGameObject();
    Transform& transform = *first.QueryComponent<Transform>();
    const InstanceID a = first.GetInstanceID(), b = second.GetInstanceID(), c = third.GetInstanceID(), t = transform.GetInstanceID();
    // The graph is built anew for each round, since the writing pass changes the fields that the
    // expectations are compared with.
    for (const bool writeBack : {false, true})
    {
        ScriptingObjectPtr object = Construct("RemapReferences");
        SetField(object, "m_GameObject", ScriptingWrapperFor(&first));
        SetField(object, "m_Transform", ScriptingWrapperFor(&transform));
        SetField(Field<ScriptingObjectPtr>(object, "m_Inner"), "m_Target", ScriptingWrapperFor(&second));
        // One held object in two fields, holding another one that holds the first again.
        ScriptingObjectPtr held = Construct("RemapHeld");
        ScriptingObjectPtr next = Construct("RemapLink");
        SetField(held, "m_Target", ScriptingWrapperFor(&third));
        SetField(held, "m_Next", next);
        // Closes a cycle from held to next and back, so the pass finishes only if it remembers
        // which held objects it has been through.
        SetField(next, "m_Back", held);
        SetField(object, "m_First", held);
        SetField(object, "m_Second", held);
        RecordingFunctor functor;
        // The game object field is pointed at the third object; the transform field at a game
        // object, which is not a transform and so is never stored.
        functor.replacements = {{a, c}, {t, b}};
        RecordingVisitor visitor;
        Remap(object, kNoTransferInstructionFlags, writeBack, &functor, &visitor);
        // The object's own two references come first, then the one in the nested class, all with
        // flags 0. References inside held objects follow with flags 1. The second field and the
        // back link add no entries, and the null ID at the end shows that an empty reference is
        // given to the functor as well.
        const std::vector<std::pair<InstanceID, int32_t>> seen = {{a, 0}, {t, 0}, {b, 0}, {c, 1}, {kInstanceIDNone, 1}};
        EXPECT_EQ(seen, functor.seen) << writeBack;
        // The held object is reachable through m_First, m_Second and the back link of next, yet it
        // is listed once, ahead of the object it leads to.
        EXPECT_EQ((std::vector<std::pair<ScriptingObjectPtr, int32_t>>{{held, 1}, {next, 1}}), visitor.visited) << writeBack;
        EXPECT_EQ(ScriptingWrapperFor(writeBack ? &third : &first), Field<ScriptingObjectPtr>(object, "m_GameObject")) << writeBack;
        // A replacement of the wrong class clears the field: t is answered with b, a game object,
        // so the field ends up null and does not keep its old transform.
        EXPECT_EQ(writeBack ? nullptr : ScriptingWrapperFor(&transform), Field<ScriptingObjectPtr>(object, "m_Transform")) << writeBack;
        EXPECT_EQ(held, Field<ScriptingObjectPtr>(object, "m_Second"));
    }
}

// For arrays of references only, whose slots each hold an object pointer. Struct elements lie in
// the array by value and are addressed by their size, as the points are further down.
ScriptingObjectPtr Element(ScriptingObjectPtr array, int32_t index)
{
    return *ScriptingArrayObjectSlot(reinterpret_cast<ScriptingArrayPtr>(array), index);
}

TEST_F(RemapSerializationCommandsTest, ArrayElementsAreRemappedFilledAndKeptToTheirClass)
{
    GameObject& first = NewGameObject();
    GameObject& second = NewGameObject();
    GameObject& third = NewGameObject();
    Transform& transform = *first.QueryComponent<Transform>();
    const InstanceID a = first.GetInstanceID(), b = second.GetInstanceID();
    for (const bool writeBack : {false, true})
    {
        ScriptingObjectPtr object = Construct("RemapArrays");
        ScriptingInvocation fill(object, ScriptingClassFindMethod(TestClass("RemapArrays"), "Fill", 2));
        fill.AddObject(ScriptingWrapperFor(&first));
        fill.AddObject(ScriptingWrapperFor(&second));
        fill.Invoke(nullptr);
        RecordingFunctor functor;
        // The first object is replaced by a transform, which game object fields never take.
        functor.replacements = {{a, transform.GetInstanceID()}, {b, third.GetInstanceID()}};
        Remap(object, kNoTransferInstructionFlags, writeBack, &functor);
        // The first three entries are the targets: first, null, second. The next 0 is the empty
        // target of the instance just constructed for the null element, then a comes from the
        // second inner object and b from the struct. Null elements are therefore passed on too,
        // and 0 has no replacement, so they stay null.
        EXPECT_EQ((std::vector<std::pair<InstanceID, int32_t>>{{a, 0}, {0, 0}, {b, 0}, {0, 0}, {a, 0}, {b, 0}}), functor.seen) << writeBack;
        ScriptingObjectPtr targets = Field<ScriptingObjectPtr>(object, "m_Targets");
        // The refused element becomes null in place. The array keeps its length, so the
        // replacement for b is still found at index 2.
        EXPECT_EQ(writeBack ? nullptr : ScriptingWrapperFor(&first), Element(targets, 0)) << writeBack;
        EXPECT_EQ(nullptr, Element(targets, 1));
        EXPECT_EQ(ScriptingWrapperFor(writeBack ? &third : &second), Element(targets, 2)) << writeBack;
        // A null class element gets a constructed instance in any pass.
        ScriptingObjectPtr inners = Field<ScriptingObjectPtr>(object, "m_Inners");
        ASSERT_NE(nullptr, Element(inners, 0)) << writeBack;
        EXPECT_EQ(11, Field<int32_t>(Element(inners, 0), "m_Value"));
        EXPECT_EQ(writeBack ? nullptr : ScriptingWrapperFor(&first), Field<ScriptingObjectPtr>(Element(inners, 1), "m_Target")) << writeBack;
        // Struct elements are visited inline in the array.
        ScriptingArrayPtr points = reinterpret_cast<ScriptingArrayPtr>(Field<ScriptingObjectPtr>(object, "m_Points"));
        const int32_t pointSize = ScriptingClassValueSize(TestClass("RemapPoint"));
        char* point = static_cast<char*>(ScriptingArrayElementAddress(points, 0, pointSize));
        // Field offsets count from the start of a boxed object, while an inline element has no
        // header, so its 16 bytes come off: a reported offset of 24 would be byte 8 of the
        // element.
        const int32_t targetOffset = ScriptingFieldGetOffset(ScriptingClassGetField(TestClass("RemapPoint"), "m_Target")) - 16;
        EXPECT_EQ(ScriptingWrapperFor(writeBack ? &third : &second), *reinterpret_cast<ScriptingObjectPtr*>(point + targetOffset)) << writeBack;
    }
}

// Each row gives the callbacks expected in the log, in order. The opening one is dropped by the
// no-callbacks option, the closing one by a pass that does not write back or that has the
// serialized-file option.
TEST_F(RemapSerializationCommandsTest, CallbacksRunByPassKind)
{
    struct Case
    {
        int32_t options;
        bool writeBack;
        const char* log;
    };
    const Case cases[] = {
        {kNoTransferInstructionFlags, true, "before,after,"},
        {kNoTransferInstructionFlags, false, "before,"},
        {kTransferNoSerializationCallbacks, true, "after,"},
        // Remapping a serialized file's objects runs no closing callback.
        {kSerializedFileTransfer, true, "before,"},
    };
    for (const Case& c : cases)
    {
        // A fresh object for each case, because the callbacks write to a log field on the object
        // itself.
        ScriptingObjectPtr object = Construct("RemapCallbacks");
        Remap(object, c.options, c.writeBack);
        EXPECT_EQ(c.log, std::string(ScriptingStringToCoreString(Field<ScriptingStringPtr>(object, "m_Log")).c_str()))
            << c.options << " " << c.writeBack;
    }
}

// The tables rebuilt with a GUI module whose style class wraps the native style given.
class StyleModuleScope : public IIMGUI
{
public:
    // The outer module is saved before this one takes its place, and the tables are rebuilt last
    // so that they pick up the test's style class. The native style is passed by address and must
    // outlive the scope.
    explicit StyleModuleScope(GUIStyle& native)
        : m_Outer(GetIIMGUI())
    {
        ScriptingInvocation prepare(TestMethod("BinaryStyle", "Prepare"));
        prepare.AddIntPtr(&native);
        prepare.Invoke(nullptr);
        SetIIMGUI(this);
        TransferFunctionScriptingTraitsCache::Initialize();
    }
    ~StyleModuleScope() override
    {
        // The outer module has to be back before the tables are rebuilt, or they would take the
        // style class from this object again while it is being destroyed. The cache is cleared
        // last, dropping what was built under the test's class.
        SetIIMGUI(m_Outer);
        TransferFunctionScriptingTraitsCache::Initialize();
        SerializationCache::Clear();
    }
    ScriptingClassPtr GetGUIStyleClass() override { return TestClass("BinaryStyle"); }

private:
    IIMGUI* m_Outer;
};

TEST_F(RemapSerializationCommandsTest, StyleReferencesAreRemappedInStateOrderThenTheFont)
{
    for (const bool writeBack : {false, true})
    {
        GUIStyle native;
        // Declared after the native style, so it is destroyed first and the style is still alive
        // while the outer module is restored.
        StyleModuleScope scope(native);
        RecordingFunctor functor;
        std::vector<std::pair<InstanceID, int32_t>> expected;
        for (int32_t state = 0; state < 8; ++state)
        {
            // Gives the backgrounds the IDs 2, 4, up to 16, to be replaced by 100 to 107. They are
            // all different, so a swapped state would show, and none is 0, which is left to the
            // font.
            native.GetState(state).m_Background.SetInstanceID(2 * (state + 1));
            functor.replacements[2 * (state + 1)] = 100 + state;
            expected.emplace_back(2 * (state + 1), 0);
        }
        // No font: the font reference is 0.
        expected.emplace_back(0, 0);
        // Gives the null reference a replacement, so a writing pass must set the font to 42
        // although it had none.
        functor.replacements[0] = 42;
        // The null style field receives a new style for the pass.
        ScriptingObjectPtr object = ScriptingObjectNew(TestClass("BinaryStyles"));
        Remap(object, kNoTransferInstructionFlags, writeBack, &functor);
        EXPECT_EQ(expected, functor.seen) << writeBack;
        EXPECT_NE(nullptr, Field<ScriptingObjectPtr>(object, "m_Style")) << writeBack;
        // Checked on the native style, not the managed one, since the managed style only wraps its
        // address. State 3, for example, goes from 8 to 103 when writing back and stays 8
        // otherwise.
        for (int32_t state = 0; state < 8; ++state)
            EXPECT_EQ(writeBack ? 100 + state : 2 * (state + 1), native.GetState(state).m_Background.GetInstanceID()) << state;
        EXPECT_EQ(writeBack ? 42 : 0, native.m_Font.GetInstanceID());
    }
}

class RemapCloneTest : public RemapSerializationCommandsTest
{
protected:
    // A member, so it is built before the test body and outlives TearDown, where the objects of
    // the test are destroyed.
    ScopedTestPlayerManagers m_Managers;
};

TEST_F(RemapCloneTest, CloningCopiesScriptFieldsAndPointsReferencesInsideTheCloneAtTheClones)
{
    MonoScript* script = CreateMonoScriptForClass(TestClass("RemapClone"));
    m_Owned.push_back(script->GetInstanceID());
    GameObject& outside = NewGameObject();
    GameObject& source = NewGameObject();
    MonoBehaviour& behaviour = ProduceObject<MonoBehaviour>();
    // The script is set first because the managed instance is made from its class, and Fill is
    // invoked on that instance below.
    behaviour.GetScriptReference().SetScript(behaviour, script->GetInstanceID());
    source.AddComponentInternal(behaviour);
    source.Activate();
    ScriptingInvocation fill(behaviour.GetInstance(), ScriptingClassFindMethod(TestClass("RemapClone"), "Fill", 4));
    // Arguments go in by position: the value, the source itself, its transform, then the object
    // outside the cloned set.
    fill.AddInt(5);
    fill.AddObject(ScriptingWrapperFor(&source));
    fill.AddObject(ScriptingWrapperFor(source.QueryComponent<Transform>()));
    fill.AddObject(ScriptingWrapperFor(&outside));
    fill.Invoke(nullptr);

    GameObject* clone = static_cast<GameObject*>(CloneObject(source));
    ASSERT_NE(nullptr, clone);
    // Registered as soon as it is known to exist, so a failed assertion further down still leaves
    // the clone to be destroyed in TearDown.
    m_Owned.push_back(clone->GetInstanceID());
    MonoBehaviour* copy = static_cast<MonoBehaviour*>(clone->FindComponentOfType(MonoBehaviour::GetClassTypeStatic()));
    ASSERT_NE(nullptr, copy);
    ScriptingObjectPtr instance = copy->GetInstance();
    ASSERT_NE(nullptr, instance);
    EXPECT_EQ(5, Field<int32_t>(instance, "m_Value"));
    EXPECT_EQ("copied", std::string(ScriptingStringToCoreString(Field<ScriptingStringPtr>(instance, "m_Name")).c_str()));
    // The source's references to itself and to its own transform are moved to the clone's
    // counterparts. The outside object was not cloned, so the reference to it is kept as it was.
    EXPECT_EQ(ScriptingWrapperFor(clone), Field<ScriptingObjectPtr>(instance, "m_Self"));
    EXPECT_EQ(ScriptingWrapperFor(clone->QueryComponent<Transform>()), Field<ScriptingObjectPtr>(instance, "m_OwnTransform"));
    EXPECT_EQ(ScriptingWrapperFor(&outside), Field<ScriptingObjectPtr>(instance, "m_Outside"));
    // The object two reference fields share is copied once, and its reference into the clone set
    // points at the clone.
    ScriptingObjectPtr held = Field<ScriptingObjectPtr>(instance, "m_Held");
    ASSERT_NE(nullptr, held);
    // The held object must be a copy: if both components shared it, pointing its target at the
    // clone would change the source too.
    EXPECT_NE(Field<ScriptingObjectPtr>(behaviour.GetInstance(), "m_Held"), held);
    EXPECT_EQ(held, Field<ScriptingObjectPtr>(instance, "m_SameHeld"));
    EXPECT_EQ(ScriptingWrapperFor(clone), Field<ScriptingObjectPtr>(held, "m_Target"));
}
}
