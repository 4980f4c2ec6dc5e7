/*
 * Checks the platform identity at three levels: the native functions called directly, the function
 * pointers registered for scripts, and the managed properties that end in them. A wrong constant
 * fails at the first level, a missing or misnamed binding at the later ones.
 */
#include "PlatformDependent/rEvoveZovize/PlatformInformation.h"
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <tuple>
#include "PlatformDependent/rEvoveZovize/EnginePlatformInternalCalls.h"
#include "Runtime/Scripting/RegistrationTables.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "VzTestPaths.h"

namespace
{
// The registration callback captures nothing, so the map it fills must be reachable without a
// capture.
std::map<std::string, const void*>& BoundCalls()
{
    static std::map<std::string, const void*> calls;
    return calls;
}
}

TEST(PlatformInformation, ThePlatformIdentity)
{
    EXPECT_EQ(8, GetRuntimePlatform());
    EXPECT_STREQ("rEvoveZovize", GetRuntimePlatformString());
    EXPECT_EQ(0, GetOperatingSystemFamily());
    // Bits 1 and 2 together: 2 + 4.
    EXPECT_EQ(6u, GetPlatformCapabilityFlags());
}

TEST(PlatformInformation, LanguageCodesByNumber)
{
    const struct
    {
        int32_t language;
        const char* code;
    } cases[] = {
        {0, "af"}, {6, "zh"}, {10, "en"}, {26, "no"}, {28, "pt"}, {39, "vi"}, {40, "zh-hans"}, {41, "zh-hant"}, {42, ""}, {-1, ""}, {1000, ""}};
    for (const auto& c : cases)
        EXPECT_STREQ(c.code, GetSystemLanguageCode(c.language)) << c.language;
}

TEST(PlatformInformation, ScriptsReachThePlatformAndTheSystemFamily)
{
    RegisterEnginePlatformInternalCalls();
    RegisterInternalCalls([](const char* name, const void* function) { BoundCalls()[name] = function; });
    // Both calls take no argument and return a 32-bit number; the cast from the untyped pointer
    // relies on exactly that signature.
    typedef int32_t (*Query)();
    // Looking up a name that was not bound inserts a null entry, which the assertions below catch
    // before the call.
    const Query platform = reinterpret_cast<Query>(const_cast<void*>(BoundCalls()["VuzadEngine.Application::get_platform"]));
    const Query family = reinterpret_cast<Query>(const_cast<void*>(BoundCalls()["VuzadEngine.SystemInfo::GetOperatingSystemFamily"]));
    ASSERT_NE(nullptr, platform);
    ASSERT_NE(nullptr, family);
    EXPECT_EQ(8, platform());
    EXPECT_EQ(0, family());
}

// Through the managed runtime of this test executable: the properties scripts read.
TEST(PlatformInformation, ScriptsReadThePlatformAndTheFamilyThroughTheirProperties)
{
    for (const auto& [className, property, expected] :
         {std::tuple<const char*, const char*, int32_t>{"Application", "get_platform", 8}, {"SystemInfo", "get_operatingSystemFamily", 0}})
    {
        ScriptingImagePtr core = ScriptingLoadAssemblyImage(VZ_MANAGED_DIR "/VuzadEngine.CoreModule.dll");
        // A failed assembly load leaves the class null too, so it ends at the assertion and not in
        // a lookup on a null image.
        ScriptingClassPtr klass = core != nullptr ? ScriptingClassFromName(core, "VuzadEngine", className) : nullptr;
        ASSERT_NE(nullptr, klass) << className;
        ScriptingInvocation invocation(ScriptingClassFindMethod(klass, property, 0));
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = invocation.Invoke(&exception);
        EXPECT_EQ(nullptr, exception) << property;
        ASSERT_NE(nullptr, result) << property;
        // The result arrives as a boxed object; unboxing gives the address of the number inside
        // it.
        EXPECT_EQ(expected, *static_cast<const int32_t*>(ScriptingObjectUnbox(result))) << property;
    }
}
