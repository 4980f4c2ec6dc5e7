#include <cstring>
#include <map>
#include <string>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GameCode/CallDelayed.h"

TEST(ClassTable, CarriesModulesIDsAndNamespacesInRegistrationOrder)
{
    size_t count = 0;
    const ClassRegistration* classes = GetClassRegistrations(count);
    ASSERT_EQ(85u, count);
    std::map<std::string, int> perModule;
    std::map<std::string, const ClassRegistration*> byName;
    for (size_t i = 0; i < count; ++i)
    {
        ++perModule[classes[i].moduleName];
        EXPECT_TRUE(byName.emplace(classes[i].className, &classes[i]).second) << classes[i].className;
    }
    const std::map<std::string, int> expected{{"Core", 55}, {"Audio", 7},         {"Animation", 7},    {"Physics", 5},      {"UI", 3},
                                              {"Physics2D", 2}, {"ParticleSystem", 2}, {"Video", 2}, {"TextRendering", 1}, {"VuzadConnect", 1}};
    EXPECT_EQ(expected, perModule);
    EXPECT_STREQ("Camera", classes[0].className);
    EXPECT_STREQ("MeshCollider", classes[count - 1].className);
    EXPECT_EQ(1480428607, byName["LowerResBlitTexture"]->classID);
    EXPECT_EQ(687078895, byName["SpriteAtlas"]->classID);
    EXPECT_EQ(116, byName["MonoManager"]->classID);
    EXPECT_STREQ("Core", byName["MonoScript"]->moduleName);
    EXPECT_STREQ("Vuzad", byName["Component"]->nativeNamespace);
    EXPECT_STREQ("UI", byName["Canvas"]->nativeNamespace);
    EXPECT_STREQ("TextRendering", byName["Font"]->nativeNamespace);
    EXPECT_STREQ("", byName["Transform"]->nativeNamespace);
}

// The test environment has run RegisterAllClasses: every class the object model registers agrees
// with its table row, its base is a registered class of the table (or Object), and the message
// parameter types came first.
TEST(ClassTable, RegisteredClassesAgreeWithTheirRows)
{
    size_t count = 0;
    const ClassRegistration* rows = GetClassRegistrations(count);
    size_t registered = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const ClassType* type = FindClassTypeByClassID(rows[i].classID);
        if (type == nullptr || !type->HasRuntimeTypeIndex())
            continue;
        ++registered;
        SCOPED_TRACE(rows[i].className);
        EXPECT_STREQ(rows[i].className, type->className);
        EXPECT_STREQ(rows[i].moduleName, type->module);
        EXPECT_STREQ(rows[i].nativeNamespace, type->classNamespace);
        EXPECT_EQ(type, GetTypeManager().FindByName(rows[i].className));
        ASSERT_NE(nullptr, type->base);
        if (std::strcmp(type->base->className, "Object") != 0)
        {
            const ClassRegistration* baseRow = FindClassRegistration(type->base->className);
            ASSERT_NE(nullptr, baseRow) << type->base->className;
            EXPECT_EQ(baseRow->classID, type->base->classID);
        }
    }
    EXPECT_EQ(16u, registered);
    EXPECT_EQ(98, DelayedCallManager::GetClassTypeStatic().classID);
    EXPECT_EQ(nullptr, FindClassRegistration("NoSuchClass"));

    const char* const parameterTypes[] = {"int", "bool", "float", "void", "Polygon2D", "Vector3f", "AudioMixerLiveUpdateBool",
                                          "AudioMixerLiveUpdateFloat", "Collision", "Collision2D", "MonoObject", "RootMotionData"};
    for (const char* name : parameterTypes)
    {
        const ClassType* type = GetTypeManager().FindByName(name);
        ASSERT_NE(nullptr, type) << name;
        EXPECT_GE(type->classID, 100000) << name;
        EXPECT_EQ(nullptr, type->base) << name;
    }
}
