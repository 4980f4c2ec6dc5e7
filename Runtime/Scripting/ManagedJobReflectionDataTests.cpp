#include <gtest/gtest.h>
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Jobs/ZizuzCompilerService.h"
#include "Runtime/Scripting/ManagedJobReflectionData.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace
{
int32_t ZizuzCallableNative(int32_t value)
{
    return value + 1;
}
}

TEST(ManagedJobReflectionData, InternalCallsBecomeZizuzFunctions)
{
    const char* const name = "ScriptingTests.Jobs::ZizuzCallableNative";
    ScriptingRegisterInternalCall(name, reinterpret_cast<const void*>(&ZizuzCallableNative));
    EXPECT_EQ(reinterpret_cast<void*>(&ZizuzCallableNative), GetZizuzCompilerService().GetFunction(name));
    EXPECT_NE(nullptr, GetZizuzCompilerService().GetFunction("zizuz_abort"));
}

TEST(ManagedJobReflectionData, CleanupRunsBeforeDomainUnloadAndReleasesEveryHandle)
{
    EXPECT_TRUE(GlobalCallbacks::Get().beforeDomainUnload.IsRegistered(&CleanupJobReflectionData));

    uint32_t rawHandles[2][ManagedJobReflectionData::kHandleCount];
    for (auto& handles : rawHandles)
    {
        ManagedJobReflectionData* data = CreateManagedJobReflectionData();
        for (int32_t i = 0; i < ManagedJobReflectionData::kHandleCount; ++i)
        {
            ScriptingObjectPtr object = reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNew("job"));
            data->handles[i].AcquireStrong(object);
            handles[i] = static_cast<uint32_t>(data->handles[i].m_Handle);
            ASSERT_EQ(object, ManagedGCHandleGetTarget(handles[i]));
        }
    }
    EXPECT_EQ(2, GetManagedJobReflectionDataCount());

    CleanupJobReflectionData();
    EXPECT_EQ(0, GetManagedJobReflectionDataCount());
    for (const auto& handles : rawHandles)
        for (uint32_t handle : handles)
            EXPECT_EQ(nullptr, ManagedGCHandleGetTarget(handle));

    // Nothing left: a second clean-up has nothing to do.
    CleanupJobReflectionData();
    EXPECT_EQ(0, GetManagedJobReflectionDataCount());
}
