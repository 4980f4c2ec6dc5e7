// The managed counterparts of the native classes.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ScriptComponentServicesTestSupport.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingObjectTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Transform/Transform.h"

namespace
{
TEST(MonoManagerClassTable, NativeClassesMapToTheirOwnOrTheirNearestBasesManagedClass)
{
    ASSERT_TRUE(GameObject::GetClassTypeStatic().HasRuntimeTypeIndex()) << "the object model is numbered by the test environment";
    MonoManager& manager = GetMonoManager();
    manager.RebuildClassIDToScriptingClass();

    struct Case
    {
        const ClassType& type;
        const char* managed; // own or nearest base's
        bool own;
    };
    const Case cases[] = {
        {GameObject::GetClassTypeStatic(), "GameObject", true},
        {Transform::GetClassTypeStatic(), "Transform", true},
        {Vuzad::Component::GetClassTypeStatic(), "Component", true},
        {Object::GetClassTypeStatic(), "Object", true},
        {TestScriptComponent::GetClassTypeStatic(), "Component", false},
        {TestScriptAsset::GetClassTypeStatic(), "Object", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type.className);
        ScriptingClassPtr expected = EngineClass(c.managed);
        ASSERT_NE(nullptr, expected);
        EXPECT_EQ(expected, manager.ClassIDToScriptingClass(c.type));
        if (!c.own)
            continue;
        EXPECT_EQ(&c.type, manager.FindNativeTypeForClass(expected));
        EXPECT_EQ(&c.type, ScriptingClassGetUserData(expected));
    }
    // Below Object only: Object itself and classes that reach it alone answer null.
    EXPECT_EQ(EngineClass("Component"), manager.GetScriptingClassForClassType(TestScriptComponent::GetClassTypeStatic()));
    EXPECT_EQ(nullptr, manager.GetScriptingClassForClassType(Object::GetClassTypeStatic()));
    // The non-object message parameter types have their core-library classes.
    EXPECT_EQ(GetTypeManager().FindByName("int"), manager.FindNativeTypeForClass(ScriptingGetCorlibClass("System", "Int32")));
    EXPECT_EQ(nullptr, manager.FindNativeTypeForClass(ScriptingGetCorlibClass("System", "String")));
}
}
