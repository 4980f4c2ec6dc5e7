#include <map>
#include <set>
#include <string>
#include <gtest/gtest.h>
#include "Runtime/Scripting/RegistrationTables.h"

TEST(RegistrationTables, InternalCallNamesAreUniqueAndQualified)
{
    size_t count = 0;
    const InternalCallRegistration* calls = GetInternalCallRegistrations(count);
    ASSERT_EQ(663u, count);
    std::set<std::string> names;
    std::set<std::string> classes;
    for (size_t i = 0; i < count; ++i)
    {
        const std::string name = calls[i].name;
        const size_t separator = name.find("::");
        ASSERT_NE(std::string::npos, separator) << name;
        EXPECT_EQ(std::string::npos, name.find("::", separator + 2)) << name;
        classes.insert(name.substr(0, separator));
        EXPECT_TRUE(names.insert(name).second) << name;
    }
    EXPECT_EQ(112u, classes.size());
    EXPECT_EQ("Vuzad.Collections.LowLevel.Unsafe.UnsafeUtility::Free", std::string(calls[0].name));
    EXPECT_EQ("VuzadEngine.Video.VideoPlayer::get_texture", std::string(calls[count - 1].name));
    EXPECT_EQ(1u, names.count("VuzadEngine.Transform::get_position_Injected"));
}

TEST(RegistrationTables, ClassesCarryModulesAndIDs)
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

TEST(RegistrationTables, MessageParameterTypesAndModules)
{
    size_t typeCount = 0;
    const char* const* types = GetMessageParameterTypeNames(typeCount);
    ASSERT_EQ(12u, typeCount);
    EXPECT_STREQ("int", types[0]);
    EXPECT_STREQ("RootMotionData", types[11]);

    size_t moduleCount = 0;
    const char* const* modules = GetModuleNames(moduleCount);
    ASSERT_EQ(20u, moduleCount);
    EXPECT_STREQ("", modules[0]);
    EXPECT_STREQ("Core", modules[1]);
    EXPECT_STREQ("InputLegacy", modules[12]);
    EXPECT_STREQ("TLS", modules[19]);
}
