// The managed face of an asynchronous operation: its wrapper and its release from the finalizer.
#include <gtest/gtest.h>
#include "Runtime/Export/Scripting/AsyncOperationExport.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
class CountedOperation : public AsyncOperation
{
public:
    explicit CountedOperation(bool* destroyed)
        : AsyncOperation(kMemDefault)
        , m_Destroyed(destroyed)
    {
    }
    ~CountedOperation() override { *m_Destroyed = true; }
    bool IsDone() override { return true; }
    float GetProgress() override { return 1.0f; }

private:
    bool* m_Destroyed;
};
}

// A release while another holder keeps the operation frees the managed handle only; the last
// reference destroys it.
TEST(AsyncOperationExport, ReleaseDropsTheHandleAndOneReference)
{
    AsyncOperationRelease(nullptr);
    bool destroyed = false;
    CountedOperation* operation = VZ_NEW(CountedOperation, kMemDefault)(&destroyed);
    ScriptingObjectPtr wrapper = CreateManagedAsyncOperation(operation);
    ASSERT_NE(nullptr, wrapper);
    EXPECT_EQ(GetCoreScriptingClasses().Class(kCore_AsyncOperation), ScriptingObjectGetClass(wrapper));
    EXPECT_EQ(operation, ScriptingObjectGetCachedPtr<AsyncOperation>(wrapper));
    EXPECT_TRUE(operation->GetManagedWrapper().HasTarget());

    operation->Retain();
    AsyncOperationRelease(operation);
    EXPECT_FALSE(destroyed);
    EXPECT_FALSE(operation->GetManagedWrapper().HasTarget());
    EXPECT_EQ(1, operation->GetRefCount());
    operation->Release();
    EXPECT_TRUE(destroyed);
}
