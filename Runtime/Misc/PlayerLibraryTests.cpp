#include "Runtime/Misc/PlayerLibrary.h"
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/CallDelayed.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
// The player's tests run on the object model's test environment, which binds the object model and
// registers the classes: the player library binds in the static initialisation pass before it.
void BindPlayerLibrary(void*)
{
    RegisterPlayerLibrary();
}
StaticInitCleanupRegistration s_PlayerLibraryBinding(&BindPlayerLibrary, nullptr, 0);
}

// The player's classes are registered as their table rows say, and with the object model's they
// are every engine class of this build.
TEST(PlayerLibrary, RegistersThePlayerClassesFromTheirRows)
{
    const char* const playerClasses[] = {
        "PlayerSettings", "TimeManager", "DelayedCallManager", "BuildSettings", "RuntimeInitializeOnLoadManager", "ResourceManager"};
    for (const char* name : playerClasses)
    {
        SCOPED_TRACE(name);
        const ClassRegistration* row = FindClassRegistration(name);
        ASSERT_NE(nullptr, row);
        const ClassType* type = GetTypeManager().FindByName(name);
        ASSERT_NE(nullptr, type);
        EXPECT_TRUE(type->HasRuntimeTypeIndex());
        EXPECT_EQ(row->classID, type->classID);
        EXPECT_STREQ("Core", type->module);
        ASSERT_NE(nullptr, type->base);
        EXPECT_STREQ("GlobalGameManager", type->base->className);
    }
    EXPECT_EQ(&DelayedCallManager::GetClassTypeStatic(), FindClassTypeByClassID(98));

    size_t count = 0;
    const ClassRegistration* rows = GetClassRegistrations(count);
    size_t registered = 0;
    for (size_t i = 0; i < count; ++i)
        if (const ClassType* type = FindClassTypeByClassID(rows[i].classID))
            registered += type->HasRuntimeTypeIndex() && std::strcmp(type->module, rows[i].moduleName) == 0 ? 1 : 0;
    // With the lighting settings, which the scene-load tests of this executable register.
    EXPECT_EQ(20u, registered);
}
