// The managed face of an asynchronous operation: its wrapper and its release from the finalizer.
#include <gtest/gtest.h>
#include "Runtime/Export/Scripting/AsyncOperationExport.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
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
    // The test released the wrapper's reference itself: its finalizer must not release it again.
    *reinterpret_cast<AsyncOperation**>(reinterpret_cast<char*>(wrapper) + kScriptingCachedPtrOffset) = nullptr;
}

namespace
{
// Runs the wrapper's finalizer as the collector would, then tells the collector it has run.
void Finalize(ScriptingObjectPtr wrapper)
{
    ScriptingMethodPtr finalizer = ScriptingClassFindMethod(ScriptingObjectGetClass(wrapper), "Finalize", 0);
    ASSERT_NE(nullptr, finalizer);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocation(wrapper, finalizer).Invoke(&exception);
    EXPECT_EQ(nullptr, exception);
    ScriptingInvocation suppress(ScriptingClassFindMethod(ScriptingGetCorlibClass("System", "GC"), "SuppressFinalize", 1));
    suppress.AddObject(wrapper);
    suppress.Invoke(nullptr);
}
}

// The wrapper's finalizer drops the reference it owned; another holder keeps the operation alive
// until it lets go too. A wrapper made by managed code names no operation and releases nothing.
TEST(AsyncOperationExport, FinalizerReleasesTheNativeOperation)
{
    for (bool otherHolder : {false, true})
    {
        SCOPED_TRACE(otherHolder);
        bool destroyed = false;
        CountedOperation* operation = VZ_NEW(CountedOperation, kMemDefault)(&destroyed);
        if (otherHolder)
            operation->Retain();
        ScriptingObjectPtr wrapper = CreateManagedAsyncOperation(operation);
        ASSERT_NE(nullptr, wrapper);
        Finalize(wrapper);
        EXPECT_EQ(!otherHolder, destroyed);
        if (otherHolder)
        {
            EXPECT_FALSE(operation->GetManagedWrapper().HasTarget());
            EXPECT_EQ(1, operation->GetRefCount());
            operation->Release();
            EXPECT_TRUE(destroyed);
        }
    }
    ScriptingObjectPtr unbound = ScriptingObjectNew(GetCoreScriptingClasses().Class(kCore_AsyncOperation));
    ASSERT_NE(nullptr, unbound);
    Finalize(unbound);
}
