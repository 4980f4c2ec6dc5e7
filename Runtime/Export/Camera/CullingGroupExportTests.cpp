#include <gtest/gtest.h>
#include "Runtime/Export/Camera/CullingGroupExport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

TEST(CullingGroupExport, AnUndisposedGroupIsReported)
{
    int group = 0;
    for (void* native : {static_cast<void*>(nullptr), static_cast<void*>(&group)})
    {
        ScopedLogCapture capture;
        CullingGroup_Bindings::FinalizerFailure(native);
        ASSERT_EQ(1u, capture.GetEntries().size());
        const CapturedLogEntry& entry = capture.GetEntries()[0];
        EXPECT_EQ("Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will likely result in a crash.",
                  entry.message);
        EXPECT_EQ(kModeError, entry.mode);
        EXPECT_EQ("Runtime/Export/Camera/CullingGroup.bindings", entry.file);
        EXPECT_EQ(70, entry.line);
    }
}
