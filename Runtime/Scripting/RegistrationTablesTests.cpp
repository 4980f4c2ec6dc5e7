#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/Scripting/InternalCallIndex.h"
#include "Runtime/Scripting/RegistrationTables.h"
#include "Runtime/Testing/TestConsoleCapture.h"

TEST(RegistrationTables, InternalCallNamesAreUniqueAndQualified)
{
    size_t count = 0;
    const InternalCallRegistration* calls = GetInternalCallRegistrations(count);
    ASSERT_EQ(675u, count);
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
    EXPECT_EQ(115u, classes.size());
    EXPECT_EQ("Vuzad.Collections.LowLevel.Unsafe.UnsafeUtility::Free", std::string(calls[0].name));
    EXPECT_EQ("VuzadEngine.Video.VideoPlayer::get_texture", std::string(calls[count - 1].name));
    EXPECT_EQ(1u, names.count("VuzadEngine.Transform::get_position_Injected"));
}

// The generated index finds every row by its exact name and nothing else: a name that differs in
// one character (changed, dropped or added) is another row's only when that row has that name.
TEST(RegistrationTables, InternalCallIndexIsExact)
{
    size_t count = 0;
    const InternalCallRegistration* calls = GetInternalCallRegistrations(count);
    std::set<std::string> names;
    for (size_t i = 0; i < count; ++i)
        names.insert(calls[i].name);
    const auto expectRowOf = [&](const std::string& name) {
        const int32_t row = FindInternalCallRow(name.c_str());
        if (names.count(name) == 0)
        {
            EXPECT_EQ(-1, row) << name;
        }
        else
        {
            EXPECT_TRUE(row >= 0 && calls[row].name == name) << name;
        }
    };
    for (size_t i = 0; i < count; ++i)
    {
        const std::string name = calls[i].name;
        EXPECT_EQ(static_cast<int32_t>(i), FindInternalCallRow(calls[i].name)) << name;
        // A copy, so that the look-up compares bytes and not addresses.
        EXPECT_EQ(static_cast<int32_t>(i), FindInternalCallRow(std::string(name).c_str())) << name;
        for (size_t at : {size_t(0), name.size() / 2, name.size() - 1})
        {
            std::string changed = name;
            changed[at] = static_cast<char>(changed[at] ^ 1);
            expectRowOf(changed);
            expectRowOf(name.substr(0, at) + name.substr(at + 1));
        }
        expectRowOf(name + "_");
    }
    for (const char* other : {"", "VuzadEngine.NoSuchClass::NoSuchCall", "VuzadEngine.Transform::get_position_Injected()"})
        EXPECT_EQ(-1, FindInternalCallRow(other)) << other;
}

namespace
{
std::vector<std::pair<std::string, const void*>> s_Handed;

void RecordInternalCall(const char* name, const void* function)
{
    s_Handed.emplace_back(name, function);
}

void BoundNative() {}
}

// Every call is handed on once in table order: a bound call with its function, the others (a
// null binding among them) each with their own staged function. A binding of an unknown name is
// reported when added and never handed on.
TEST(RegistrationTables, InternalCallsAreHandedOnInTableOrderWithTheirBindings)
{
    size_t count = 0;
    const InternalCallRegistration* calls = GetInternalCallRegistrations(count);
    const char* const unknown = "VuzadEngine.NoSuchClass::NoSuchCall";
    // Calls of a class no library binds yet.
    const size_t bound = count - 1;
    static const InternalCallBinding kBindings[] = {
        {calls[bound].name, reinterpret_cast<const void*>(&BoundNative)},
        {unknown, reinterpret_cast<const void*>(&BoundNative)},
        {calls[count - 3].name, nullptr},
    };
    // The list is added once per process; a repeated run adds it again, which is ignored silently.
    static bool s_Added = false;
    TestConsoleCapture capture;
    AddInternalCallBindings(kBindings, std::size(kBindings));
    const bool reported =
        capture.GetText().find("Internal call VuzadEngine.NoSuchClass::NoSuchCall is bound but not in the internal call table") != std::string::npos;
    EXPECT_EQ(!s_Added, reported) << capture.GetText();
    s_Added = true;

    s_Handed.clear();
    RegisterInternalCalls(&RecordInternalCall);
    ASSERT_EQ(count, s_Handed.size());
    std::set<const void*> staged;
    for (size_t i = 0; i < count; ++i)
    {
        SCOPED_TRACE(calls[i].name);
        EXPECT_EQ(calls[i].name, s_Handed[i].first);
        ASSERT_NE(nullptr, s_Handed[i].second);
        if (i == bound)
            EXPECT_EQ(reinterpret_cast<const void*>(&BoundNative), s_Handed[i].second);
        else
            EXPECT_TRUE(staged.insert(s_Handed[i].second).second);
    }
    EXPECT_EQ(count - 1, staged.size());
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
