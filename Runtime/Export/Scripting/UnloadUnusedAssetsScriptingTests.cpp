#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/GarbageCollectSharedAssetsTestSupport.h"
#include "Runtime/Misc/UnloadUnusedAssetsOperation.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/PlayerManagersTestSupport.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
class UnloadUnusedAssetsScripting : public testing::Test
{
protected:
    void TearDown() override
    {
        for (InstanceID id : m_Owned)
            if (Object* object = FindRegisteredObject(id))
                DestroyObjectNow(object);
    }

    // A game object read from a file, which nothing refers to.
    GameObject& NewAsset()
    {
        GameObject& asset = ProduceObject<GameObject>();
        asset.SetIsPersistent(true);
        m_Owned.push_back(asset.GetInstanceID());
        return asset;
    }

    // A scene object whose script holds the asset in a field that is not serialized.
    MonoBehaviour& NewHolderOf(InstanceID asset)
    {
        GameObject& host = ProduceObject<GameObject>();
        m_Owned.push_back(host.GetInstanceID());
        MonoScript* script = CreateMonoScriptForClass(TestClass("AssetHolder"));
        m_Owned.push_back(script->GetInstanceID());
        MonoBehaviour& holder = ProduceObject<MonoBehaviour>();
        holder.GetScriptReference().SetScript(holder, script->GetInstanceID());
        host.AddComponentInternal(holder);
        EXPECT_NE(nullptr, holder.GetInstance());
        ScriptingInvocation hold(holder.GetInstance(), "Hold");
        hold.AddObject(ScriptingWrapperForInstanceID(asset));
        ScriptingExceptionPtr exception = nullptr;
        hold.Invoke(&exception);
        EXPECT_EQ(nullptr, exception);
        return holder;
    }

    ScopedTestPlayerManagers m_Managers;
    ScopedKeepExistingObjects m_Keep;
    std::vector<InstanceID> m_Owned;
};
}

TEST_F(UnloadUnusedAssetsScripting, TheScriptCallQueuesACollectionAndHandsBackItsOperation)
{
    const InstanceID unused = NewAsset().GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr wrapper = ScriptingInvocation(TestMethod("UnloadCalls", "Unload")).InvokeObject(&exception);
    ASSERT_EQ(nullptr, exception);
    ASSERT_NE(nullptr, wrapper);
    UnloadUnusedAssetsOperation* operation = dynamic_cast<UnloadUnusedAssetsOperation*>(ScriptingObjectGetCachedPtr<AsyncOperation>(wrapper));
    ASSERT_NE(nullptr, operation);
    EXPECT_EQ(PreloadManagerOperation::kQueued, operation->GetState());
    EXPECT_TRUE(operation->GetManagedWrapper().HasTarget());
    EXPECT_TRUE(FindRegisteredObject(unused) != nullptr);

    {
        TestConsoleCapture quiet;
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    }
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(nullptr, FindRegisteredObject(unused));
    // The completion event went to the wrapper, which the operation no longer holds.
    EXPECT_FALSE(operation->GetManagedWrapper().HasTarget());
    // The wrapper's reference: its finalizer releases it, so the test must not.
    EXPECT_EQ(1, operation->GetRefCount());
    ReleasePreloadManager();
}

// With nothing to release the script still gets an operation, which completes.
TEST_F(UnloadUnusedAssetsScripting, NothingToReleaseStillHandsBackAnOperation)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr wrapper = ScriptingInvocation(TestMethod("UnloadCalls", "Unload")).InvokeObject(&exception);
    ASSERT_EQ(nullptr, exception);
    AsyncOperation* operation = ScriptingObjectGetCachedPtr<AsyncOperation>(wrapper);
    ASSERT_NE(nullptr, dynamic_cast<UnloadUnusedAssetsOperation*>(operation));
    {
        TestConsoleCapture quiet;
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    }
    EXPECT_TRUE(operation->IsDone());
    ReleasePreloadManager();
}

TEST_F(UnloadUnusedAssetsScripting, WithHeapScanningAnAssetHeldOnlyByAScriptFieldSurvives)
{
    const InstanceID held = NewAsset().GetInstanceID();
    MonoBehaviour& holder = NewHolderOf(held);

    TestConsoleCapture quiet;
    GarbageCollectSharedAssets(true, false);
    EXPECT_NE(nullptr, FindRegisteredObject(held));
    EXPECT_NE(nullptr, FindRegisteredObject(holder.GetInstanceID()));
    // The field is not serialized: without the heap walk nothing refers to the asset.
    GarbageCollectSharedAssets(false, false);
    EXPECT_EQ(nullptr, FindRegisteredObject(held));
}

// What the held asset itself refers to (here a component of the held game object) survives with
// it: the objects the heap walk finds are followed like any other marked object.
TEST_F(UnloadUnusedAssetsScripting, WithHeapScanningWhatAnAssetHeldByAScriptFieldReferencesSurvives)
{
    GameObject& held = NewAsset();
    Transform& part = ProduceObject<Transform>();
    part.SetIsPersistent(true);
    held.AddComponentInternal(part);
    const InstanceID heldID = held.GetInstanceID(), partID = part.GetInstanceID();
    NewHolderOf(heldID);

    TestConsoleCapture quiet;
    GarbageCollectSharedAssets(true, false);
    EXPECT_NE(nullptr, FindRegisteredObject(heldID));
    EXPECT_NE(nullptr, FindRegisteredObject(partID));
}

// With the heap walk's root array refused, what scripts hold cannot be known: the collection says
// so and deletes nothing, not even an asset nothing refers to; the next one collects it.
TEST_F(UnloadUnusedAssetsScripting, AHeapWalkRefusedItsArrayDeletesNothing)
{
    const InstanceID held = NewAsset().GetInstanceID();
    NewHolderOf(held);
    const InstanceID unused = NewAsset().GetInstanceID();
    {
        TestConsoleCapture console;
        EXPECT_EQ("collected", WithFailingArrays(1, [] {
                      GarbageCollectSharedAssets(true, false);
                      return std::string("collected");
                  }));
        EXPECT_NE(
            std::string::npos,
            console.GetText().find("UnloadUnusedAssets could not find every object the managed heap holds (out of memory); no assets were unloaded."))
            << console.GetText();
        EXPECT_NE(std::string::npos, console.GetText().find("\nUnloading 0 unused Assets"));
    }
    EXPECT_NE(nullptr, FindRegisteredObject(held));
    EXPECT_NE(nullptr, FindRegisteredObject(unused));
    TestConsoleCapture quiet;
    GarbageCollectSharedAssets(true, false);
    EXPECT_NE(nullptr, FindRegisteredObject(held));
    EXPECT_EQ(nullptr, FindRegisteredObject(unused));
}

TEST_F(UnloadUnusedAssetsScripting, ScriptObjectsWithoutAGameObjectLiveOnlyAsRoots)
{
    GameObject& host = ProduceObject<GameObject>();
    m_Owned.push_back(host.GetInstanceID());
    MonoBehaviour& attached = ProduceObject<MonoBehaviour>();
    host.AddComponentInternal(attached);
    const InstanceID loose = ProduceObject<MonoBehaviour>().GetInstanceID();
    m_Owned.push_back(loose);

    TestConsoleCapture quiet;
    GarbageCollectSharedAssets(false, true);
    EXPECT_NE(nullptr, FindRegisteredObject(loose));
    GarbageCollectSharedAssets(false, false);
    EXPECT_EQ(nullptr, FindRegisteredObject(loose));
    EXPECT_NE(nullptr, FindRegisteredObject(attached.GetInstanceID()));
}
