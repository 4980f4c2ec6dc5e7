// The bindings that answer a new managed array, when the array cannot be had: each raises the
// managed System.OutOfMemoryException and writes nothing, and answers its array otherwise.
#include <gtest/gtest.h>
#include "Runtime/Scripting/FormatQueryTestSupport.h"
#include "Runtime/Scripting/ArrayAllocationTestSupport.h"
#include "VzTestPaths.h"

TEST(ArrayBindings, AFailedArrayRaisesOutOfMemoryAndAnswersOtherwise)
{
    RegisterTestFormatQueries();
    ExpectArrayCalls(VZ_MANAGED_DIR "/AssetFaceTests.dll",
                     {
                         {"Texture2D.GetPixels", "8"},
                         {"Texture2D.GetPixels32", "8"},
                         {"Texture2D.GetRawTextureData", "32"},
                         {"ImageConversion.EncodeToPNG", "68"},
                         {"Mesh.vertices", "3"},
                         {"Mesh.colors32", "3"},
                         {"Mesh.GetIndices", "3"},
                         {"Sprite.vertices", "4"},
                         {"Sprite.triangles", "6"},
                         {"Sprite.uv", "4"},
                         {"Gradient.colorKeys", "2"},
                     });
}
