#pragma once
// Support for tests that run managed callers of the test assembly over engine objects: the call
// (strings first, then objects), its text answer, and a fixture that owns what a test makes.
#include <initializer_list>
#include <map>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/Scripting/GameObjectExport.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/PlayerManagersTestSupport.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Transform/RectTransform.h"

// Calls the static method of ScriptingTests.<className>; a raised exception fails the test and
// answers null.
inline ScriptingObjectPtr InvokeCaller(const char* className, const char* method, std::initializer_list<ScriptingObjectPtr> objects,
                                       std::initializer_list<const char*> strings = {})
{
    ScriptingInvocation invocation(TestMethod(className, method, int32_t(objects.size() + strings.size())));
    for (const char* text : strings)
        invocation.AddString(text);
    for (ScriptingObjectPtr object : objects)
        invocation.AddObject(object);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    EXPECT_EQ(nullptr, exception) << method;
    return exception == nullptr ? result : nullptr;
}

// What natives registered by the tests record of their calls, in order, separated by blanks.
inline std::string& RecordedCalls()
{
    static std::string log;
    return log;
}

inline void RecordCall(const std::string& text)
{
    RecordedCalls() += (RecordedCalls().empty() ? "" : " ") + text;
}

inline std::string AnswerText(ScriptingObjectPtr answer)
{
    return answer != nullptr ? ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(answer)).c_str() : "<null>";
}

// Game objects and script behaviours made for one test, destroyed after it.
class ManagedCallerTest : public testing::Test
{
protected:
    void TearDown() override
    {
        for (InstanceID id : m_Made)
            if (Object* object = FindRegisteredObject(id))
                DestroyObjectNow(object);
    }

    GameObject& MakeGameObject(const char* name)
    {
        GameObject& gameObject = CreateGameObjectNamed(name);
        m_Made.push_back(gameObject.GetInstanceID());
        return gameObject;
    }

    // A game object whose transform is a rect transform.
    UI::RectTransform& MakeRect(const char* name)
    {
        GameObject& gameObject = MakeGameObject(name);
        AddComponentByName(gameObject, "RectTransform");
        UI::RectTransform* rect = dynamic_cast<UI::RectTransform*>(gameObject.QueryTransform());
        EXPECT_NE(nullptr, rect);
        return *rect;
    }

    // A behaviour running the test assembly's script class on the game object.
    MonoBehaviour& AddScript(GameObject& gameObject, const char* scriptClass)
    {
        MonoScript*& script = m_Scripts[scriptClass];
        if (script == nullptr)
        {
            script = CreateMonoScriptForClass(TestClass(scriptClass));
            m_Made.push_back(script->GetInstanceID());
        }
        MonoBehaviour& behaviour = ProduceObject<MonoBehaviour>();
        behaviour.GetScriptReference().SetScript(behaviour, script->GetInstanceID());
        gameObject.AddComponentInternal(behaviour);
        return behaviour;
    }

    static ScriptingObjectPtr Wrap(Object& object) { return ScriptingWrapperFor(&object); }

    ScopedTestPlayerManagers m_Managers;
    std::map<std::string, MonoScript*> m_Scripts;
    std::vector<InstanceID> m_Made;
};
