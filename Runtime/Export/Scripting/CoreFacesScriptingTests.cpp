// Engine-object equality and the typed component queries, run from managed callers.
#include <cstdio>
#include <cstring>
#include <string>
#include <gtest/gtest.h>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Export/Scripting/GameObjectBindings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/Bindings/InternalCallsPlayer.gen.h"
#include "Runtime/Scripting/ManagedCallerTestSupport.h"
#include "Runtime/Scripting/RegistrationTables.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/Transform.h"

namespace
{
bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

ScriptingObjectPtr Invoke(const char* method, std::initializer_list<ScriptingObjectPtr> objects, std::initializer_list<const char*> strings = {})
{
    return InvokeCaller("CoreFaces", method, objects, strings);
}

std::string Text(ScriptingObjectPtr answer)
{
    return AnswerText(answer);
}

bool ScreenOf200By100(int32_t& width, int32_t& height)
{
    width = 200;
    height = 100;
    return true;
}

template<typename T>
T Unboxed(ScriptingObjectPtr boxed)
{
    EXPECT_NE(nullptr, boxed);
    return boxed != nullptr ? *static_cast<T*>(ScriptingObjectUnbox(boxed)) : T();
}

class CoreFaces : public ManagedCallerTest
{
protected:
    MonoBehaviour& AddProbe(GameObject& gameObject) { return AddScript(gameObject, "ProbeScript"); }
};

// A destroyed object equals null and tests false; live references compare by identity, and the
// hash stays the wrapper's own across destruction.
TEST_F(CoreFaces, DestroyedObjectsEqualNullAndLiveOnesCompareByIdentity)
{
    GameObject& doomed = MakeGameObject("doomed");
    GameObject& otherDoomed = MakeGameObject("other doomed");
    GameObject& live = MakeGameObject("live");
    ScriptingObjectPtr dead = Wrap(doomed);
    ScriptingObjectPtr otherDead = Wrap(otherDoomed);
    ScriptingObjectPtr alive = Wrap(live);
    const int32_t hashBefore = Unboxed<int32_t>(Invoke("HashOf", {dead}));
    EXPECT_TRUE(StartsWith(Text(Invoke("AssertEqualToNull", {alive})).c_str(),
                           "VuzadEngine.Assertions.AssertionException|Assertion failure. Values are not equal."));

    DestroyObjectNow(&doomed);
    DestroyObjectNow(&otherDoomed);
    ASSERT_EQ(nullptr, ScriptingObjectGetCachedPtr(dead));
    EXPECT_EQ("11 0 1 1 1 01 1 1 0 001", Text(Invoke("Equality", {dead, otherDead, alive, alive})));
    EXPECT_EQ(hashBefore, Unboxed<int32_t>(Invoke("HashOf", {dead})));
    EXPECT_EQ("passed", Text(Invoke("AssertEqualToNull", {dead})));
}

TEST_F(CoreFaces, ObjectServicesCheckTheirArgumentsAndResults)
{
    EXPECT_EQ("null", Text(Invoke("FindFirst", {TypeOf(TestClass("AbsentScript"))})));
    // The engine gives no array for a type that is not an engine object type.
    EXPECT_TRUE(
        StartsWith(Text(Invoke("FindFirst", {TypeOf(ScriptingGetCorlibClass("System", "String"))})).c_str(), "System.NullReferenceException|"));
    for (const char* form : {"single", "placed", "parented"})
        EXPECT_EQ("System.ArgumentException|The object to instantiate is null.", Text(Invoke("InstantiateNull", {}, {form}))) << form;
    EXPECT_EQ(int32_t(0x80004003), Unboxed<int32_t>(Invoke("VuzadExceptionResult", {})));
}

// A parent that equals null (here a destroyed transform) clones without one; a live parent takes
// the clone.
TEST_F(CoreFaces, InstantiateUnderADestroyedParentClonesWithoutOne)
{
    GameObject& source = MakeGameObject("source");
    GameObject& parent = MakeGameObject("parent");
    GameObject& doomed = MakeGameObject("doomed parent");
    ScriptingObjectPtr deadParent = Wrap(*doomed.QueryTransform());
    DestroyObjectNow(&doomed);
    struct Case
    {
        ScriptingObjectPtr parent;
        Transform* expected;
    };
    const Case cases[] = {{deadParent, nullptr}, {Wrap(*parent.QueryTransform()), parent.QueryTransform()}};
    for (const Case& c : cases)
    {
        ScriptingObjectPtr clone = Invoke("CloneUnder", {Wrap(source), c.parent});
        ASSERT_NE(nullptr, clone);
        GameObject* made = ScriptingObjectGetCachedPtr<GameObject>(clone);
        ASSERT_NE(nullptr, made);
        m_Made.push_back(made->GetInstanceID());
        EXPECT_EQ(c.expected, made->QueryTransform()->GetParent());
    }
}

// Present, absent and interface lookups through both receivers, the typed arrays and lists, and
// the game object's own face.
TEST_F(CoreFaces, TypedQueriesAnswerTypedResults)
{
    GameObject& owner = MakeGameObject("owner");
    owner.Activate();
    MonoBehaviour& probe = AddProbe(owner);
    EXPECT_EQ("Transform null ProbeScript ProbeScript null / 1 2 ProbeScript[]1 AbsentScript[]0 / ProbeScript Transform ProbeScript 1",
              Text(Invoke("Queries", {probe.GetInstance()})));
}

TEST_F(CoreFaces, OneComponentQueriesAllocateNothing)
{
    GameObject& owner = MakeGameObject("owner");
    MonoBehaviour& probe = AddProbe(owner);
    EXPECT_EQ(0, Unboxed<int64_t>(Invoke("FastPathAllocation", {probe.GetInstance()})));
}

TEST_F(CoreFaces, AddComponentGivesNullForAComponentThatIsNotTheType)
{
    GameObject& owner = MakeGameObject("owner");
    EXPECT_EQ("ProbeScript", Text(Invoke("AddProbe", {Wrap(owner)})));
    // The engine does add its own component of that name; the typed form hands back null.
    EXPECT_EQ("null RectTransform", Text(Invoke("AddLookalike", {Wrap(owner)})));
}

TEST_F(CoreFaces, GameObjectsMadeWithTypesAddThemInOrder)
{
    ScriptingObjectPtr made = Invoke("CreateWithNullTypes", {}, {"made with null"});
    ASSERT_NE(nullptr, made);
    m_Made.push_back(ScriptingObjectGetCachedPtr<GameObject>(made)->GetInstanceID());
    EXPECT_EQ("made with types ProbeScript AbsentScript", Text(Invoke("CreateWithTypes", {}, {"made with types"})));
    if (GameObject* withTypes = FindGameObjectByPath("made with types"))
        m_Made.push_back(withTypes->GetInstanceID());
}

// The typed forms: no match is an empty typed array; a null source is refused before any clone;
// the typed copy of an object array keeps its nulls and its order; the typed JSON read of empty
// text is null.
TEST_F(CoreFaces, TypedObjectServicesAnswerTypedResults)
{
    GameObject& first = MakeGameObject("first");
    GameObject& second = MakeGameObject("second");
    EXPECT_EQ("AbsentScript[] 0 / System.ArgumentException|The object to instantiate is null. / GameObject[] 3 True True True / True",
              AnswerText(InvokeCaller("ObjectGenerics", "Typed", {Wrap(first), Wrap(second)})));
}

// A null receiver, or a component without a game object, raises before the engine is asked.
TEST_F(CoreFaces, NullReceiversRaiseNullReference)
{
    Transform& loose = ProduceObject<Transform>();
    m_Made.push_back(loose.GetInstanceID());
    const char* const kNull = "System.NullReferenceException|";
    for (const char* query : {"Component.GetComponent", "GameObject.GetComponent", "GameObject.AddComponent"})
        EXPECT_TRUE(StartsWith(Text(Invoke("NullReceiver", {nullptr}, {query})).c_str(), kNull)) << query;
    for (const char* query :
         {"Component.GetComponentsInChildren", "Component.GetComponentsInParent", "Component.GetComponents", "Component.GetComponentInChildren"})
        EXPECT_TRUE(StartsWith(Text(Invoke("NullReceiver", {Wrap(loose)}, {query})).c_str(), kNull)) << query;
}

// The eye-less forms pass the ordinary camera's eye; the ray ignores the point's depth; an array of
// exactly the camera count is enough.
TEST_F(CoreFaces, ConversionsAndTheCameraList)
{
    SetScreenSizeQuery(&ScreenOf200By100);
    Camera* cameras[2] = {};
    for (Camera*& camera : cameras)
    {
        GameObject& gameObject = MakeGameObject("Camera");
        AddComponentByName(gameObject, "Camera");
        camera = gameObject.QueryComponent<Camera>();
        ASSERT_NE(nullptr, camera);
    }
    EXPECT_EQ(2, Camera::GetAllCamerasCount());
    EXPECT_EQ("1 / 1 / 2 2 System.ArgumentException|Camera array is too small to hold every camera. System.NullReferenceException",
              Text(Invoke("CameraConversions", {Wrap(*cameras[0])})));
    SetScreenSizeQuery(nullptr);
}

// The managed conversion reaches the real camera and gives its answer, for an orthographic and a
// perspective camera.
TEST_F(CoreFaces, ScreenToWorldPointGivesTheCamerasAnswer)
{
    SetScreenSizeQuery(&ScreenOf200By100);
    GameObject& gameObject = MakeGameObject("Camera");
    AddComponentByName(gameObject, "Camera");
    Camera* camera = gameObject.QueryComponent<Camera>();
    ASSERT_NE(nullptr, camera);
    camera->Reset();
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    gameObject.QueryTransform()->SetPosition(Vector3f(1.0f, -2.0f, 3.0f));
    for (bool orthographic : {true, false})
    {
        camera->SetOrthographic(orthographic);
        const Vector3f expected = camera->ScreenToWorldPoint(Vector3f(40.0f, 70.0f, 5.0f));
        const std::string text = Text(Invoke("ScreenToWorld", {Wrap(*camera)}, {"40", "70", "5"}));
        float x = 0.0f, y = 0.0f, z = 0.0f;
        ASSERT_EQ(3, std::sscanf(text.c_str(), "%f %f %f", &x, &y, &z)) << text;
        EXPECT_FLOAT_EQ(expected.x, x);
        EXPECT_FLOAT_EQ(expected.y, y);
        EXPECT_FLOAT_EQ(expected.z, z);
    }
    SetScreenSizeQuery(nullptr);
}

TEST(CameraScripting, EventsCallTheirCallbackOnlyWhenSet)
{
    EXPECT_EQ("1", Text(Invoke("CameraEvents", {})));
}
}
