#include <gtest/gtest.h>
#include <string>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/Scripting/GameObjectExport.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptComponentServices.h"
#include "Runtime/Scripting/ManagedReference/SerializableManagedRef.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Transform/Transform.h"

namespace
{
const char* const kExportSource = "./Runtime/Export/Scripting/GameObjectExport.cpp";

ScriptingObjectPtr TypeObject(ScriptingClassPtr klass)
{
    return klass != nullptr ? ScriptingClassGetSystemTypeObject(klass) : nullptr;
}
}

TEST(GameObjectExport, CreatedGameObjectsAreNamedAndHaveATransform)
{
    const struct
    {
        const char* name;
        const char* expected;
    } kCases[] = {{nullptr, "New Game Object"}, {"", ""}, {"Tree", "Tree"}};
    for (const auto& c : kCases)
    {
        GameObject& gameObject = CreateGameObjectNamed(c.name);
        EXPECT_STREQ(c.expected, gameObject.GetName());
        ASSERT_EQ(1, gameObject.GetComponentCount());
        EXPECT_NE(nullptr, gameObject.QueryTransform());
        DestroyObjectNow(&gameObject);
    }
}

// Each refusal is one log entry (mode, line, the game object as context), a null result and no
// new component.
TEST(GameObjectExport, RefusedComponentTypesAreLoggedAndAddNothing)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    const struct
    {
        ScriptingObjectPtr type;
        int32_t mode;
        int32_t line;
        std::string message;
    } kCases[] = {
        {nullptr, kModeWarning, 55, "AddComponent asking for invalid type"},
        {TypeObject(core.Class(kCore_MonoBehaviour)),
         kModeError,
         62,
         "AddComponent with MonoBehaviour is not allowed. Create a class that derives from MonoBehaviour and add it instead."},
        {TypeObject(ScriptingGetCorlibClass("System", "String")),
         kModeWarning,
         72,
         "AddComponent asking for \"String\" which is not a Vuzad engine type."},
    };
    GameObject& gameObject = CreateGameObjectNamed("Target");
    for (const auto& c : kCases)
    {
        ScopedLogCapture capture;
        EXPECT_EQ(nullptr, MonoAddComponentWithType(gameObject, c.type));
        ASSERT_EQ(1u, capture.GetEntries().size()) << c.message;
        const CapturedLogEntry& entry = capture.GetEntries()[0];
        EXPECT_EQ(c.message, entry.message);
        EXPECT_EQ(c.mode, entry.mode);
        EXPECT_EQ(kExportSource, entry.file);
        EXPECT_EQ(c.line, entry.line);
        EXPECT_EQ(gameObject.GetInstanceID(), entry.instanceID);
        EXPECT_EQ(1, gameObject.GetComponentCount());
    }
    DestroyObjectNow(&gameObject);
}

TEST(GameObjectExport, ScriptAndEngineComponentsAreAddedAndWrapped)
{
    // Earlier tests may have left other script services installed.
    ScriptComponentServices* previous = GetScriptComponentServices();
    SetScriptComponentServices(&GetMonoScriptComponentServices());
    ScriptingClassPtr scriptClass = TestClass("AddedByTypeScript");
    ASSERT_NE(nullptr, scriptClass);
    ASSERT_EQ(nullptr, FindScriptForClass(scriptClass));
    GameObject& gameObject = CreateGameObjectNamed("Target");
    ScopedLogCapture capture;
    ScriptingObjectPtr script = MonoAddComponentWithType(gameObject, TypeObject(scriptClass));
    for (const CapturedLogEntry& entry : capture.GetEntries())
        ADD_FAILURE() << entry.message;
    ASSERT_NE(nullptr, script);
    EXPECT_EQ(scriptClass, ScriptingObjectGetClass(script));
    MonoScript* asset = FindScriptForClass(scriptClass);
    EXPECT_NE(nullptr, asset) << "the addition made the class's script asset";
    ASSERT_EQ(2, gameObject.GetComponentCount());
    EXPECT_TRUE(gameObject.GetComponentAtIndex(1).Is<MonoBehaviour>());
    EXPECT_EQ(&gameObject.GetComponentAtIndex(1), ScriptingObjectGetCachedPtr<Vuzad::Component>(script));

    // A second Transform is refused by the add-component rules: their reason, logged as a log entry.
    EXPECT_EQ(nullptr, MonoAddComponentWithType(gameObject, TypeObject(GetCoreScriptingClasses().Class(kCore_Transform))));
    EXPECT_EQ(2, gameObject.GetComponentCount());
    ASSERT_EQ(1u, capture.GetEntries().size());
    EXPECT_EQ(kModeLog, capture.GetEntries()[0].mode);
    EXPECT_EQ(gameObject.GetInstanceID(), capture.GetEntries()[0].instanceID);
    EXPECT_EQ(98, capture.GetEntries()[0].line);
    EXPECT_FALSE(capture.GetEntries()[0].message.empty());
    DestroyObjectNow(&gameObject);
    DestroyObjectNow(asset);
    SetScriptComponentServices(previous);
}
