// The UI system's foundation run from managed callers: the once-a-frame rebuild registry and the
// clippers, the canvas faces, the vertex helper over the canvas renderer's stream calls, tweens,
// the behaviour base, the graphic registry and the layout rebuilder.
#include <string>
#include <gtest/gtest.h>
#include "Modules/UI/Canvas.h"
#include "Modules/UI/CanvasGroup.h"
#include "Modules/UI/CanvasRenderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoScriptComponentServices.h"
#include "Runtime/Scripting/ManagedCallerTestSupport.h"
#include "Runtime/Scripting/MeshNativesTestSupport.h"
#include "Runtime/Scripting/UIGraphicNativesTestSupport.h"

namespace
{
std::string Call(const char* className, const char* method, std::initializer_list<ScriptingObjectPtr> objects = {})
{
    return AnswerText(InvokeCaller(className, method, objects));
}

int64_t CallLong(const char* className, const char* method)
{
    ScriptingObjectPtr boxed = InvokeCaller(className, method, {});
    return boxed != nullptr ? *static_cast<int64_t*>(ScriptingObjectUnbox(boxed)) : -1;
}

size_t Count(const ScopedLogCapture& log, const std::string& text, int32_t mode)
{
    size_t count = 0;
    for (const CapturedLogEntry& entry : log.GetEntries())
        count += entry.message.find(text) != std::string::npos && (entry.mode & mode) != 0;
    return count;
}

class UIFoundation : public ManagedCallerTest
{
protected:
    // Earlier tests may have left other script services installed; queries by interface need the
    // runtime's.
    void SetUp() override
    {
        m_PreviousServices = GetScriptComponentServices();
        SetScriptComponentServices(&GetMonoScriptComponentServices());
        // Enabled graphics fetch the white texture.
        UIGraphicNativesTest::RegisterTextureRows();
    }
    void TearDown() override
    {
        ManagedCallerTest::TearDown();
        SetScriptComponentServices(m_PreviousServices);
    }
    template<typename T>
    T& Add(Object& owner)
    {
        return *static_cast<T*>(::AddComponent(static_cast<GameObject&>(owner), T::GetClassTypeStatic()));
    }
    GameObject& ObjectOf(UI::RectTransform& rect) { return *rect.GetGameObject(); }
    UI::RectTransform& Child(const char* name, UI::RectTransform& parent)
    {
        UI::RectTransform& rect = MakeRect(name);
        rect.SetParent(&parent, false);
        return rect;
    }
    ScriptComponentServices* m_PreviousServices = nullptr;
};
}

// Depth sort once per update (a child queued first still runs after its parent), a duplicate
// registration refused and rebuilt once per stage, layout done before the clippers and graphics.
TEST_F(UIFoundation, TheRegistryRunsEachElementOncePerStageShallowestFirst)
{
    EXPECT_EQ("True False|p0 c0 p1 c1 p2 c2 pL cL c3 p3 c4 p4 cG pG|", Call("UIRebuildChecks", "DepthOrderAndDuplicates"));
}

TEST_F(UIFoundation, RegisteringDuringThePassesFollowsThePassRules)
{
    ScopedLogCapture log;
    EXPECT_EQ("False;False; True;False;False;|l0 late0 l1 late1 l2 late2 lL lateL g3 g4 gG|", Call("UIRebuildChecks", "RegistrationDuringThePasses"));
    EXPECT_EQ(2u, Count(log, "x for graphic rebuild while", kError | kScriptingError));
}

// From inside the layout pass only the layout side refuses; the graphic side still lets go.
TEST_F(UIFoundation, UnregisteringDuringTheLayoutPassIsRefusedAndBetweenFramesTellsBothDone)
{
    ScopedLogCapture log;
    EXPECT_EQ("u0 uG u1 uG u2 uG uL|vL vG||FalseFalse", Call("UIRebuildChecks", "Unregistering"));
    EXPECT_EQ(3u, Count(log, "Trying to remove u from rebuild list", kError | kScriptingError));
}

// Destroyed elements (a plain one that says so, a script component whose object was destroyed)
// are dropped and told done before the update; one that throws is logged in every stage and the
// next element still runs.
TEST_F(UIFoundation, DestroyedElementsAreDroppedAndAThrowingOneDoesNotStopTheFrame)
{
    GameObject& owner = MakeGameObject("owner");
    MonoBehaviour& behaviour = AddScript(owner, "RebuildBehaviour");
    ScopedLogCapture log;
    EXPECT_EQ("BL goneL goneG t0 f0 t1 f1 t2 f2 tL fL", Call("UIRebuildChecks", "DestroyedAndThrowing", {behaviour.GetInstance()}));
    EXPECT_EQ(3u, Count(log, "t rebuild raised", kError | kScriptingException));
}

TEST_F(UIFoundation, ClippersRunOnceAFrameAndEdgeTouchingMasksDoNotClip)
{
    EXPECT_EQ("1 1", Call("UIRebuildChecks", "Clippers"));
    EXPECT_EQ("False 0,0,0,0|True 1,2,3,4|True 5,0,5,5|False 0,0,0,0|False 0,0,0,0", Call("UIRebuildChecks", "ClipRects"));
}

TEST_F(UIFoundation, TheSteadyStateAllocatesNothing)
{
    EXPECT_EQ(0, CallLong("UIRebuildChecks", "SteadyStateAllocation"));
    EXPECT_EQ(0, CallLong("UIFoundationChecks", "VertexHelperAllocation"));
}

TEST_F(UIFoundation, CanvasFacesWriteTheRootAndRefuseAMaterialSlotOutOfRange)
{
    UI::RectTransform& rootRect = MakeRect("Root");
    UI::RectTransform& nestedRect = Child("Nested", rootRect);
    UI::Canvas& root = Add<UI::Canvas>(ObjectOf(rootRect));
    UI::Canvas& nested = Add<UI::Canvas>(ObjectOf(nestedRect));
    UI::CanvasRenderer& renderer = Add<UI::CanvasRenderer>(ObjectOf(nestedRect));
    UI::CanvasGroup& group = Add<UI::CanvasGroup>(ObjectOf(nestedRect));
    ScopedLogCapture log;
    EXPECT_EQ("0.0001 True|-25536|1|True", Call("UIFoundationChecks", "CanvasFaces", {Wrap(root), Wrap(nested), Wrap(renderer), Wrap(group)}));
    EXPECT_EQ(1u, Count(log, "Failed setting material. Index is out of bounds.", kError | kScriptingError));
}

TEST_F(UIFoundation, TheWillRenderEventSurvivesConcurrentSubscription)
{
    EXPECT_EQ("1", std::to_string(*static_cast<int32_t*>(ScriptingObjectUnbox(InvokeCaller("UIFoundationChecks", "ConcurrentSubscription", {})))));
}

// Without a camera the ray starts 100 in front of the screen: a rect at z 5 is hit, one at -100 is
// not; mirroring on x flips anchors, pivot and position; swapping with positions kept swaps only
// size and pivot.
TEST_F(UIFoundation, RectUtilityConvertsPointsAndMirrorsLayouts)
{
    UI::RectTransform& rect = MakeRect("Rect");
    EXPECT_EQ("True 3,4|False 0,0 1,2|0.3,0.1 0.8,0.9 0.75,0.5 -4,6|40,30 0.5,0.75 0.3,0.1",
              Call("UIFoundationChecks", "RectConversions", {Wrap(rect)}));
}

TEST_F(UIFoundation, TheVertexHelperBuildsStreamsThroughTheCanvasRenderer)
{
    EXPECT_EQ("0 0|0,0 0,0,-1 1,0,0,-1 5,6|8 1 1 2 2 3 1 10 11 12 12 13 10 0,0 0,0 2|6 2 0|6 6 20 21 22 23 24 25|2 9|0 0 1",
              Call("UIFoundationChecks", "VertexHelperBasics"));
    // A stream index past the vertices is refused before the target changes.
    EXPECT_EQ("3 3,0,0 20 7,7 8,8 0,0,-1 1,0,0,-1 0,1,2 1 3|ArgumentException 3|ArgumentOutOfRangeException", Call("UIFoundationChecks", "Streams"));
}

// The mesh is cleared first; 65,000 vertices are refused before any channel is written.
TEST_F(UIFoundation, AMeshTakesFewerThanSixtyFiveThousandVertices)
{
    using namespace MeshNativesTest;
    RegisterMeshNatives();
    s_CanAccess = true;
    s_Calls.clear();
    ScriptingInvocation tooMany(TestMethod("UIFoundationChecks", "FillMesh"));
    tooMany.AddInt(65000);
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ("ArgumentException", AnswerText(tooMany.Invoke(&exception)));
    EXPECT_EQ("clear keep", s_Calls);
    s_Calls.clear();
    ScriptingInvocation fits(TestMethod("UIFoundationChecks", "FillMesh"));
    fits.AddInt(64999);
    EXPECT_EQ("ok", AnswerText(fits.Invoke(&exception)));
    EXPECT_EQ("clear keep channel 0 0 3 64999/", s_Calls.substr(0, 31));
    EXPECT_NE(std::string::npos, s_Calls.find("indices 0 0 array 0 bounds"));
    s_Calls.clear();
}

TEST_F(UIFoundation, TweensMoveOnlyTheirChannelsAndReachEveryListener)
{
    EXPECT_EQ("1,0,0,0.5|0.5,0.5,0,1|0,1,0,0|3|False|True 4;40;0.75;", Call("UIFoundationChecks", "Tweens"));
}

TEST_F(UIFoundation, TheBehaviourBaseAnswersActiveAndDestroyed)
{
    GameObject& owner = MakeGameObject("owner");
    MonoBehaviour& graphic = AddScript(owner, "TestGraphic");
    EXPECT_EQ("True False|False|False|True", Call("UIFoundationChecks", "Behaviour", {graphic.GetInstance()}));
}

// The engine's messages reach the overrides of the base's hooks.
TEST_F(UIFoundation, EngineMessagesReachTheBehaviourHooks)
{
    GameObject& owner = MakeGameObject("owner");
    GameObject& parent = MakeGameObject("parent");
    AddScript(owner, "HookRecorder");
    Call("HookRecorder", "Take");
    owner.SetActive(false);
    owner.SetActive(true);
    owner.QueryTransform()->SetParent(parent.QueryTransform());
    EXPECT_EQ("disable enable beforeParent parent", Call("HookRecorder", "Take"));
}

TEST_F(UIFoundation, TheGraphicRegistryKeepsOneEntryPerGraphicAndNoneForAnEmptyCanvas)
{
    UI::Canvas& canvas = Add<UI::Canvas>(ObjectOf(MakeRect("Canvas")));
    UI::Canvas& other = Add<UI::Canvas>(ObjectOf(MakeRect("Other")));
    GameObject& owner = MakeGameObject("owner");
    MonoBehaviour& a = AddScript(owner, "TestGraphic");
    MonoBehaviour& b = AddScript(owner, "TestGraphic");
    EXPECT_EQ("2|0 True|True True|0", Call("UIFoundationChecks", "Graphics", {Wrap(canvas), Wrap(other), a.GetInstance(), b.GetInstance()}));
}

// The highest priority with an opinion wins, the larger value within one priority; preferred is
// never below min; a disabled element counts for nothing.
TEST_F(UIFoundation, LayoutSizesResolveByPriorityThenSize)
{
    UI::RectTransform& rect = MakeRect("Sized");
    MonoBehaviour& element = AddScript(ObjectOf(rect), "TestLayoutElement");
    MonoBehaviour& provider = AddScript(ObjectOf(rect), "TestSizeProvider");
    EXPECT_EQ("0 120 0|0 120 0 0 130 0|0 80 0|150 150 2|0 80 0|120 True",
              Call("UIFoundationChecks", "ResolvedSizes", {Wrap(rect), element.GetInstance(), provider.GetInstance()}));
}

// Requests from anywhere below a chain of active groups queue its top once: one pass, sizes
// bottom-up and drivers top-down, widths before heights. A disabled group stops the climb.
TEST_F(UIFoundation, LayoutRequestsInAFrameGiveOnePassOverTheOutermostRoot)
{
    UI::RectTransform& root = MakeRect("root");
    UI::RectTransform& middle = Child("middle", root);
    UI::RectTransform& leaf = Child("leaf", middle);
    UI::RectTransform& lonely = MakeRect("lonely");
    AddScript(ObjectOf(root), "TestLayoutGroup");
    MonoBehaviour& middleGroup = AddScript(ObjectOf(middle), "TestLayoutGroup");
    EXPECT_EQ("middle:ch root:ch root:dh middle:dh middle:cv root:cv root:dv middle:dv|||middle:ch middle:dh middle:cv middle:dv",
              Call("UIFoundationChecks", "LayoutRoots", {Wrap(root), Wrap(middle), Wrap(leaf), middleGroup.GetInstance(), Wrap(lonely)}));
}

// Rebuilders are the same only for the same root: two roots whose hash codes collide both run.
TEST_F(UIFoundation, RebuildersOfDifferentRootsStayApartWhenTheirHashesCollide)
{
    UI::RectTransform& a = MakeRect("a");
    UI::RectTransform& b = MakeRect("b");
    EXPECT_EQ("False TrueTrue TrueFalse", Call("UIFoundationChecks", "RebuilderIdentity", {Wrap(a), Wrap(b)}));
}
