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

TEST(RegistrationTables, Modules)
{
    size_t moduleCount = 0;
    const char* const* modules = GetModuleNames(moduleCount);
    ASSERT_EQ(20u, moduleCount);
    EXPECT_STREQ("", modules[0]);
    EXPECT_STREQ("Core", modules[1]);
    EXPECT_STREQ("InputLegacy", modules[12]);
    EXPECT_STREQ("TLS", modules[19]);
}
