/*
 * Checks FillMetalCaps against made-up devices. Fill builds a device from a name, feature sets and
 * an OS version, runs the function under a console capture, and returns the record with the
 * printed text. The tests then vary one input at a time and compare the fields that depend on it.
 */
#include <gtest/gtest.h>
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/metal/MetalCaps.h"
#include "Runtime/GfxDevice/metal/MetalFormats.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
struct Filled
{
    GraphicsCaps caps;
    std::string console;
};

// The defaults describe OS 12.0.0 and empty inputs, so a test names just what it varies. Feature
// sets that aren't listed aren't switched on.
Filled Fill(const char* name, std::initializer_list<uint32_t> featureSets, int32_t os = 120000, MetalCapsInputs inputs = MetalCapsInputs())
{
    MTLDevice* device = new MTLDevice(name);
    for (uint32_t set : featureSets)
        device->setSupportsFeatureSet(set, true);
    device->setOSVersion(os);
    Filled filled;
    {
        // The capture lives in its own block, so it ends before the device is released, and its
        // text is copied out while it still exists.
        TestConsoleCapture console;
        FillMetalCaps(filled.caps, device, inputs);
        filled.console = console.GetText();
    }
    device->release();
    // FillMetalCaps sets a version that outlives the device, so it is put back to 0 to keep one
    // test from affecting the next.
    SetMetalOSVersion(0);
    return filled;
}
}

TEST(MetalCaps, TheFeatureSetsSetShaderBitsTextureSizesAndColourTargets)
{
    struct Case
    {
        std::initializer_list<uint32_t> sets;
        uint32_t shaderCaps;
        int32_t textureSize, colorTargets;
    };
    // The rows cover each feature set alone and the pairs that interact. {1, 7} shows that the
    // shader bits add up, and {4, 5} shows that set 4 overrides the smaller texture size of set 5.
    for (const Case& c : {Case{{}, 0x10CEEB, 16384, 4},
                          Case{{1}, 0x10CEFB, 16384, 8},
                          Case{{7}, 0x13CEEB, 16384, 4},
                          Case{{1, 7}, 0x13CEFB, 16384, 8},
                          Case{{5}, 0x10CEEB, 8192, 4},
                          Case{{4, 5}, 0x10CEEB, 16384, 4}})
    {
        const Filled f = Fill("Apple A11 GPU", c.sets);
        EXPECT_EQ(c.shaderCaps, f.caps.shaderCaps);
        EXPECT_EQ(c.textureSize, f.caps.maxTextureSize);
        EXPECT_EQ(c.textureSize, f.caps.maxCubeMapSize);
        EXPECT_EQ(c.colorTargets, f.caps.maxMRTs);
    }
    const Filled f = Fill("Apple A11 GPU", {1});
    EXPECT_EQ("Initializing Metal device caps: Apple A11 GPU\n", f.console);
    EXPECT_EQ(core::string("Apple A11 GPU"), f.caps.rendererString);
    EXPECT_EQ(core::string("Apple"), f.caps.vendorString);
    EXPECT_TRUE(f.caps.metal.isApple);
    EXPECT_TRUE(f.caps.usesReverseZ);
    EXPECT_EQ(31, f.caps.maxTexUnits);
    EXPECT_EQ(31u, f.caps.copyTextureSupport);
}

TEST(MetalCaps, VideoMemoryIsAQuarterOfPhysicalMemoryUpToAPowerOfTwo)
{
    // 2048 and 4096 have quarters that are already powers of two and stay at 512 and 1024, while
    // 3000 has the quarter 750 and must go up to 1024.
    for (const auto& [physical, video] : {std::pair<int32_t, float>{2048, 512.0f}, {3000, 1024.0f}, {4096, 1024.0f}})
    {
        MetalCapsInputs inputs;
        inputs.physicalMemoryMB = physical;
        EXPECT_EQ(video, Fill("GPU", {}, 120000, inputs).caps.videoMemoryMB) << physical;
    }
}

TEST(MetalCaps, AnIntelGPUHasThirtyTwoBitIndicesFromOS101304)
{
    // The first two calls sit on either side of the version limit. The third uses the lower
    // version with another GPU name, to show that the version alone doesn't turn the indices off.
    EXPECT_FALSE(Fill("Intel(R) Iris(TM) Graphics", {}, 101303).caps.has32BitIndexBuffer);
    EXPECT_TRUE(Fill("Intel(R) Iris(TM) Graphics", {}, 101304).caps.has32BitIndexBuffer);
    EXPECT_TRUE(Fill("AMD Radeon Pro", {}, 101303).caps.has32BitIndexBuffer);
}

TEST(MetalCaps, WideColourNeedsFeatureSet7AndAGamutTheDeviceShows)
{
    // Gamut 3 comes first, so it wins whenever wide colour is on; the 0 behind it is what remains
    // when wide colour is off.
    const int32_t wideFirst[] = {3, 0};
    MetalCapsInputs inputs;
    inputs.colorGamuts = wideFirst;
    inputs.colorGamutCount = 2;
    inputs.hasWideColor = true;
    inputs.linearColorSpace = true;
    GraphicsCaps wide = Fill("GPU", {7}, 120000, inputs).caps;
    EXPECT_EQ(84, wide.defaultColorFormats[0]);
    EXPECT_EQ(83, wide.defaultColorFormats[1]);
    EXPECT_EQ(83u, wide.GetDefaultFormat(kDefaultFormatLDR));
    inputs.hasWideColor = false;
    GraphicsCaps plain = Fill("GPU", {7}, 120000, inputs).caps;
    EXPECT_EQ(59, plain.defaultColorFormats[0]);
    EXPECT_EQ(57u, plain.GetDefaultFormat(kDefaultFormatLDR));
    inputs.hasWideColor = true;
    // Gamut 3 is chosen here as well, but without feature set 7 the plain format 57 stays.
    EXPECT_EQ(57, Fill("GPU", {}, 120000, inputs).caps.defaultColorFormats[1]);
}

TEST(MetalCaps, CommandBufferSplittingFollowsTheVariableAndIsLoggedOnlyWhenSet)
{
    MetalCapsInputs inputs;
    Filled unset = Fill("GPU", {}, 120000, inputs);
    EXPECT_FALSE(unset.caps.metal.splitsCommandBuffers);
    EXPECT_EQ(std::string::npos, unset.console.find("splitting"));
    inputs.splittingVariable = "0";
    Filled off = Fill("GPU", {}, 120000, inputs);
    EXPECT_FALSE(off.caps.metal.splitsCommandBuffers);
    EXPECT_NE(std::string::npos, off.console.find("Metal command buffer splitting enabled: 0\n"));
    // A number other than 0 and 1 shows that any non-zero value turns splitting on and that the
    // log still prints 1.
    inputs.splittingVariable = "2";
    Filled on = Fill("GPU", {}, 120000, inputs);
    EXPECT_TRUE(on.caps.metal.splitsCommandBuffers);
    EXPECT_NE(std::string::npos, on.console.find("Metal command buffer splitting enabled: 1\n"));
}

TEST(MetalCaps, OSSwitches)
{
    // Both devices have the same feature sets, so the differences come from the OS version alone:
    // 9.3.0 is below both limits, and 11.0.0 meets the one at 10 and exactly the one at 11.
    const GraphicsCaps old = Fill("GPU", {1, 5, 7}, 90300).caps;
    EXPECT_FALSE(old.metal.isOS10OrLater);
    EXPECT_FALSE(old.metal.hasHeapsAndFences);
    EXPECT_FALSE(old.metal.hasPrivateTessellationMemory);
    EXPECT_FALSE(old.metal.hasDepthClipMode);
    const GraphicsCaps current = Fill("GPU", {1, 5, 7}, 110000).caps;
    EXPECT_TRUE(current.metal.isOS10OrLater);
    EXPECT_TRUE(current.metal.hasHeapsAndFences);
    EXPECT_TRUE(current.metal.hasFeatureSet7OnOS10);
    EXPECT_TRUE(current.metal.hasPrivateTessellationMemory);
    EXPECT_TRUE(current.metal.hasDepthClipMode);
}
