/*
 * Forces two collections through the scripting API while the marker's recorder is enabled, and
 * expects the recorder to have counted exactly two samples.
 */
#include <gtest/gtest.h>
#include "Runtime/Profiler/GarbageCollectorMarker.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

TEST(ScriptingGCMarker, EveryCollectionIsOneSample)
{
    MarkerRecorder* recorder = GetGCCollectRecorder();
    ASSERT_NE(nullptr, recorder);
    recorder->SetEnabled(false);
    recorder->SetEnabled(true);
    ScriptingGCCollect();
    ScriptingGCCollect();
    recorder->SetEnabled(false);
    EXPECT_EQ(2, recorder->GetLastCount());
    recorder->SetEnabled(true);
}
