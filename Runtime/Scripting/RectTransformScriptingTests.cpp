// RectTransform telling scripts to re-apply the values they drive, through the managed
// "SendReapplyDrivenProperties" with its managed object.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/RectTransformAnimationBinding.h"

namespace
{
// Creates a native object of type T without asking for a particular instance ID. The caller has to
// destroy it, as TearDown does.
template<typename T>
T& Produce()
{
    return *static_cast<T*>(Object::Produce(nullptr, &T::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
}

// Links a native RectTransform with a managed wrapper and has a managed listener count the events.
// Tests read the count first and compare differences, so the starting value does not matter.
class RectTransformScripting : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(UI::RectTransform::GetClassTypeStatic().HasRuntimeTypeIndex()) << "the object model is numbered by the test environment";
        ScriptingMethodPtr method = GetCoreScriptingClasses().Method(kCore_RectTransform_SendReapplyDrivenProperties);
        ASSERT_NE(nullptr, method);
        m_GameObject = &Produce<GameObject>();
        m_Rect = &Produce<UI::RectTransform>();
        m_GameObject->AddComponentInternal(*m_Rect);
        // The wrapper's class comes from the method that will be called on it, so the two match
        // without a second lookup.
        m_Wrapper = ScriptingObjectNew(ScriptingMethodGetDeclaringClass(method));
        ASSERT_NE(nullptr, m_Wrapper);
        // The wrapper names its native object in its first field; the object holds it strongly.
        *reinterpret_cast<Object**>(reinterpret_cast<char*>(m_Wrapper) + kScriptingCachedPtrOffset) = m_Rect;
        m_Rect->SetCachedScriptingObject(m_Wrapper);
        m_PreviousScriptingManager = GetScriptingManager();
        // Sending needs an occupied manager slot, as the first test shows by emptying it. The
        // earlier entry is saved above so that TearDown can put it back.
        SetManagerPtrInTable(kScriptingManagerSlot, &m_ScriptingManager);
        ScriptingInvocation(TestMethod("ReapplyEvents", "Listen")).Invoke(nullptr);
    }
    void TearDown() override
    {
        ScriptingInvocation(TestMethod("ReapplyEvents", "Stop")).Invoke(nullptr);
        SetManagerPtrInTable(kScriptingManagerSlot, m_PreviousScriptingManager);
        DestroySingleObject(m_Rect);
        DestroySingleObject(m_GameObject);
    }

    static int32_t Reapplied() { return ScriptingInvocation(TestMethod("ReapplyEvents", "Count")).InvokeInt(nullptr); }
    bool LastWasThisRect() const
    {
        // Asks the managed side whether the last event carried this very wrapper, which a count
        // alone cannot show.
        ScriptingInvocation last(TestMethod("ReapplyEvents", "LastWas"));
        last.AddObject(m_Wrapper);
        return last.InvokeBoolean(nullptr);
    }

    // Stands in for the scripting runtime's manager in its table slot.
    Object m_ScriptingManager{kMemTest};
    Object* m_PreviousScriptingManager = nullptr;
    GameObject* m_GameObject = nullptr;
    UI::RectTransform* m_Rect = nullptr;
    ScriptingObjectPtr m_Wrapper = nullptr;
};

TEST_F(RectTransformScripting, ScriptsHearOfTheRectTransformOnlyWhileTheRuntimeIsUp)
{
    const int32_t before = Reapplied();
    m_Rect->SendReapplyDrivenProperties();
    EXPECT_EQ(before + 1, Reapplied());
    EXPECT_TRUE(LastWasThisRect());

    // Without a managed object no script can drive it.
    m_Rect->SetCachedScriptingObject(nullptr);
    m_Rect->SendReapplyDrivenProperties();
    EXPECT_EQ(before + 1, Reapplied());
    m_Rect->SetCachedScriptingObject(m_Wrapper);

    // The wrapper is attached again by now, so the empty manager slot alone must hold the event
    // back. TearDown refills the slot.
    SetManagerPtrInTable(kScriptingManagerSlot, nullptr);
    m_Rect->SendReapplyDrivenProperties();
    EXPECT_EQ(before + 1, Reapplied());
}

TEST_F(RectTransformScripting, LifeCycleHooksReapply)
{
    // With a starting count of 4, deactivating gives 5, awakening after a read from file leaves 5,
    // and awakening on activation gives 6.
    const int32_t before = Reapplied();
    m_Rect->Deactivate(0);
    EXPECT_EQ(before + 1, Reapplied());
    m_Rect->AwakeFromLoad(kAwakeFromLoadReadFromFile);
    EXPECT_EQ(before + 1, Reapplied());
    m_Rect->AwakeFromLoad(kAwakeFromLoadActivated);
    EXPECT_EQ(before + 2, Reapplied());
}

TEST_F(RectTransformScripting, AnimatedWritesReapplyWhenTheyChangeAValue)
{
    RectTransformPropertyBinding binding;
    BoundCurve sizeX, positionZ;
    GenericBinding generic;
    ASSERT_TRUE(binding.GenerateBinding("m_SizeDelta.x", false, generic));
    binding.BindValue(*m_Rect, generic, sizeX);
    // The same generic is filled anew here, so sizeX has to be bound before this line.
    ASSERT_TRUE(binding.GenerateBinding("m_LocalPosition.z", false, generic));
    binding.BindValue(*m_Rect, generic, positionZ);

    const int32_t before = Reapplied();
    // The first write must really change the value, so this relies on the new object's width not
    // being 30 already. The repeat below writes an equal value and must stay silent.
    binding.SetFloatValue(sizeX, 30);
    EXPECT_EQ(before + 1, Reapplied());
    EXPECT_TRUE(LastWasThisRect());
    binding.SetFloatValue(sizeX, 30);
    EXPECT_EQ(before + 1, Reapplied());
    // The depth is re-applied by awakening the RectTransform.
    binding.SetFloatValue(positionZ, 5);
    EXPECT_EQ(before + 2, Reapplied());
    binding.SetFloatValue(positionZ, 5);
    EXPECT_EQ(before + 2, Reapplied());
}
}
