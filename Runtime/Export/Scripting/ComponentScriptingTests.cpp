// The managed faces of components and script behaviours: the checks they make before the engine
// is asked. A call that passes its checks reaches an internal call: a bound one finds no native
// object behind the unbound wrappers used here (NullReferenceException), one without a native
// body raises MissingMethodException.
#include <cmath>
#include <limits>
#include <string>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/Bindings/InternalCallsPlayer.gen.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Transform/Transform.h"

namespace
{
std::string Outcome(ScriptingInvocation& check)
{
    return ScriptingStringToCoreString(check.InvokeString(nullptr)).c_str();
}

TEST(BehaviourScripting, RepeatRateIsCheckedBeforeTheEngineIsAsked)
{
    ScriptingObjectPtr behaviour = ScriptingObjectNew(TestClass("QueriedScript"));
    ASSERT_NE(nullptr, behaviour);
    struct Case
    {
        float repeatRate;
        const char* outcome;
    };
    const Case cases[] = {
        {0.0f, "NullReferenceException"},
        {0.0001f, "NullReferenceException"},
        {0.00001f, "VuzadException"},
        {0.000005f, "VuzadException"},
        {-1.0f, "VuzadException"},
        {std::numeric_limits<float>::quiet_NaN(), "VuzadException"},
    };
    for (const Case& c : cases)
    {
        ScriptingInvocation check(TestMethod("BehaviourChecks", "InvokeRepeatedly"));
        check.AddObject(behaviour);
        check.AddFloat(c.repeatRate);
        EXPECT_EQ(c.outcome, Outcome(check)) << c.repeatRate;
    }
    ScriptingInvocation delayed(TestMethod("BehaviourChecks", "InvokeDelayed"));
    delayed.AddObject(behaviour);
    EXPECT_EQ("NullReferenceException", Outcome(delayed));
}

TEST(BehaviourScripting, CoroutineArgumentsAreCheckedBeforeTheBehaviour)
{
    ScriptingObjectPtr behaviour = ScriptingObjectNew(TestClass("QueriedScript"));
    ASSERT_NE(nullptr, behaviour);
    struct Case
    {
        const char* check;
        const char* methodName; // for the checks by name
        const char* outcome;
    };
    const Case cases[] = {
        {"StartByName", "", "NullReferenceException"},
        {"StartByName", nullptr, "NullReferenceException"},
        // The behaviour check is an internal call that requires its object: an unbound wrapper
        // raises there.
        {"StartByName", "Run", "NullReferenceException"},
        {"StartNullRoutine", nullptr, "NullReferenceException"},
        {"StopNullCoroutine", nullptr, "NullReferenceException"},
        // Stopping by name has no managed check: the binding finds no native behaviour.
        {"StopByName", nullptr, "NullReferenceException"},
    };
    for (const Case& c : cases)
    {
        ScriptingInvocation check(TestMethod("BehaviourChecks", c.check));
        check.AddObject(behaviour);
        if (c.check == std::string("StartByName") || c.check == std::string("StopByName"))
        {
            if (c.methodName != nullptr)
                check.AddString(c.methodName);
            else
                check.AddObject(nullptr);
        }
        EXPECT_EQ(c.outcome, Outcome(check)) << c.check << " " << (c.methodName != nullptr ? c.methodName : "null");
    }
}

// A component's queries go to its game object; without one they raise NullReferenceException
// before the game object is asked.
TEST(ComponentScripting, QueriesGoThroughTheOwningGameObject)
{
    ScriptingRegisterInternalCall("VuzadEngine.Component::get_gameObject", reinterpret_cast<const void*>(&Component_get_gameObject));
    ScriptingRegisterInternalCall("VuzadEngine.GameObject::GetComponent", reinterpret_cast<const void*>(&GameObject_GetComponent));
    ScriptingRegisterInternalCall("VuzadEngine.Object::GetOffsetOfInstanceIDInCPlusPlusObject",
                                  reinterpret_cast<const void*>(&Object_GetOffsetOfInstanceIDInCPlusPlusObject));
    GetMonoManager().RebuildClassIDToScriptingClass();
    GameObject& gameObject = ProduceObject<GameObject>();
    Transform& attached = ProduceObject<Transform>();
    gameObject.AddComponentInternal(attached);
    Transform& loose = ProduceObject<Transform>();

    const std::pair<Transform*, const char*> cases[] = {{&attached, "none"}, {&loose, "NullReferenceException"}};
    for (const auto& c : cases)
    {
        ScriptingInvocation check(TestMethod("BehaviourChecks", "GetComponent"));
        check.AddObject(ScriptingWrapperFor(c.first));
        EXPECT_EQ(c.second, Outcome(check));
    }
    DestroyObjectNow(&loose);
    DestroyObjectNow(&gameObject);
}
}
