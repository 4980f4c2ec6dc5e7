// The vertex-stream calls of canvas renderers, when a list's new backing array cannot be had:
// System.OutOfMemoryException is raised and the list is left as it was.
#include <gtest/gtest.h>
#include "Runtime/Scripting/ArrayAllocationTestSupport.h"
#include "VzTestPaths.h"

TEST(UIVertexStreams, AFailedListArrayRaisesOutOfMemoryAndSplitsOtherwise)
{
    ExpectArrayCalls(VZ_MANAGED_DIR "/AssetFaceTests.dll", {{"CanvasRenderer.SplitVertexStreams", "3"}, {"CanvasRenderer.CreateVertexStream", "4"}});
}
