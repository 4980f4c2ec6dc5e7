/*
 * Fills the capability record of a Metal device in one pass. FillMetalCaps first hands the OS
 * version to the backend, because a later version check depends on it, then reads the feature sets
 * that decide most switches. The format table is built from sample counts and feature sets, and
 * the default colour formats come from the gamut that ChooseMetalColorGamut picks.
 */
#include "Runtime/GfxDevice/metal/MetalCaps.h"
#include <cctype>
#include <cstdlib>
#include <string>
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/metal/MetalFormats.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Looks for a plain substring, so a match inside a longer word counts too. Just the text is
// lowered, so the word must be passed in lower case: "amd" is found in "AMD Radeon Pro", "AMD"
// never is.
bool ContainsWord(const std::string& text, const char* word)
{
    std::string lower(text);
    // The cast keeps bytes above 127 from reaching tolower as negative values, for which its
    // behaviour is undefined.
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower.find(word) != std::string::npos;
}

// Rounds a quarter of the physical memory up to a power of two: 3000 gives 750, and doubling from
// 1 stops at 1024; 2048 gives 512 exactly. Zero gives 1. A quarter of the largest int32_t is below
// 2^29, so the shift can't overflow.
float VideoMemoryMB(int32_t physicalMemoryMB)
{
    const int32_t quarter = physicalMemoryMB / 4;
    int32_t size = 1;
    while (size < quarter)
        size <<= 1;
    return float(size);
}
}

// {3, 0} gives 3 with wide colour and 0 without it. Other values are passed over.
int32_t ChooseMetalColorGamut(const int32_t* gamuts, size_t count, bool hasWideColor)
{
    for (size_t i = 0; i < count; ++i)
        if (gamuts[i] == 0 || (gamuts[i] == 3 && hasWideColor))
            return gamuts[i];
    return 0;
}

void FillMetalCaps(GraphicsCaps& caps, MTLDevice* device, const MetalCapsInputs& inputs)
{
    PrintConsoleMessage("Initializing Metal device caps: %s\n", device->name().c_str());
    SetMetalOSVersion(device->osVersion());
    const bool fs5 = device->supportsFeatureSet(5);
    const bool fs1 = device->supportsFeatureSet(1);
    const bool fs4 = device->supportsFeatureSet(4);
    const bool fs7 = device->supportsFeatureSet(7);
    const int32_t os = device->osVersion();
    const bool os10 = os > 99999;

    GraphicsCaps::Metal& metal = caps.metal;
    metal.isAMD = ContainsWord(device->name(), "amd");
    metal.isApple = ContainsWord(device->name(), "apple");
    metal.isIntel = ContainsWord(device->name(), "intel");
    metal.isNvidia = ContainsWord(device->name(), "nvidia");

    caps.rendererString = core::string(device->name().c_str());
    caps.vendorString = "Apple";
    caps.versionString = "Metal";
    caps.fullVersionString = "Metal";
    caps.vendorID = 0;
    caps.rendererID = 0;
    // Feature set 1 adds bit 0x10 and feature set 7 adds 0x30000, so both together turn 0x10CEEB
    // into 0x13CEFB.
    caps.shaderCaps = 0x10CEEB | (fs1 ? 0x10u : 0u) | (fs7 ? 0x30000u : 0u);
    caps.activeTier = 1;
    caps.videoMemoryMB = VideoMemoryMB(inputs.physicalMemoryMB);
    // Feature set 4 is tested first because it outranks 5: sets 4 and 5 together give 16384, 5
    // alone gives 8192, and neither gives 16384.
    const int32_t textureSize = fs4 ? 16384 : fs5 ? 8192 : 16384;
    caps.maxTextureSize = caps.maxCubeMapSize = caps.maxRenderTextureSize = textureSize;
    caps.maxTextureArraySlices = 2048;
    caps.maxMRTs = fs1 ? 8 : 4;
    caps.maxRandomWrites = 8;
    caps.maxAnisoLevel = 16;
    caps.hasAnisoFilter = true;
    caps.maxTexUnits = 31;
    // Versions are written as major, minor and patch in two digits each, so 101303 is 10.13.3, the
    // last one where an Intel GPU goes without 32-bit indices.
    caps.has32BitIndexBuffer = !(metal.isIntel && os <= 101303);
    caps.hasTimerQuery = false;
    caps.has3DTexture = true;
    caps.createsTexturesOffMainThread = true;
    caps.npotLevel = 2;
    caps.hasSRGBReadWrite = true;
    caps.hasNativeDepthTexture = true;
    caps.hasMirrorOnce = false;
    caps.copyTextureSupport = 31;
    caps.hasSeparateMRTBlend = true;
    caps.hasRenderTargetMSAA = true;

    metal.hasFeatureSet7Memoryless = fs7;
    metal.defersStoreActions = fs7;
    metal.hasNeitherFeatureSet7Nor4 = !fs7 && !fs4;
    metal.hasFeatureSet4Resolve = fs4;
    metal.hasNativeIndirectDraws = fs4;
    metal.hasComputePipelinesFromDescriptors = true;
    metal.hasFeatureSet7Programs = fs7;
    // The kit's objects all take labels.
    metal.hasObjectLabels = true;
    metal.isOS10OrLater = os10;
    metal.hasPrivateTessellationMemory = fs5 && os10;
    metal.hasFeatureSet1 = fs1;

    MetalFormatFacts facts;
    facts.samples2 = device->supportsTextureSampleCount(2);
    facts.samples4 = device->supportsTextureSampleCount(4);
    facts.samples8 = device->supportsTextureSampleCount(8);
    facts.hasASTC = fs1;
    facts.hasExtendedRange = fs7;
    FillMetalFormatCaps(caps, facts);
    caps.InitDefaultFormats(inputs.linearColorSpace ? kLinearColorSpace : kGammaColorSpace, 0);

    const int32_t gamut = ChooseMetalColorGamut(inputs.colorGamuts, inputs.colorGamutCount, inputs.hasWideColor);
    caps.hasWideColor = inputs.hasWideColor;
    if (fs7 && gamut == 3)
    {
        caps.defaultColorFormats[0] = 84;
        caps.defaultColorFormats[1] = 83;
    }
    else
    {
        caps.defaultColorFormats[0] = 59;
        caps.defaultColorFormats[1] = 57;
    }
    // Written after InitDefaultFormats, so this choice is the one that stays. Index 0 is the gamma
    // format and index 1 the linear one.
    caps.defaultFormats[kDefaultFormatLDR] = caps.defaultColorFormats[inputs.linearColorSpace ? 1 : 0];

    metal.splitsCommandBuffers = false;
    // A null variable leaves splitting off and prints nothing. Text that atoi reads as 0, such as
    // "0" or a word, also leaves it off but is logged.
    if (inputs.splittingVariable != nullptr)
    {
        metal.splitsCommandBuffers = std::atoi(inputs.splittingVariable) != 0;
        PrintConsoleMessage("Metal command buffer splitting enabled: %d\n", metal.splitsCommandBuffers ? 1 : 0);
    }
    metal.hasGPUAccessOptimization = true;
    // Compares with the version set at the top of this function. On an older OS the field keeps
    // the value it came in with.
    if (IsMetalOSVersionAtLeast(11, 0, 0))
        metal.hasDepthClipMode = fs1;
    metal.hasHeapsAndFences = os10;
    metal.hasFeatureSet7OnOS10 = fs7 && os10;

    caps.usesReverseZ = true;
    caps.maxConstantBufferSize = 65536;
    caps.hasMipLevelLimit = true;
    caps.hasReadableFormat69 = true;
    caps.hasRenderToAnyFormat = true;
    caps.hasRenderTo3D = true;
    caps.hasRenderToCubemapDepth = true;
    caps.hasGPUFences = true;
    caps.hasDynamicResolution = true;
    // Readbacks blit into shared memory and complete on the GPU's thread without stalling.
    caps.hasAsyncReadback = true;
    caps.hasConstantBuffers = true;
    caps.minConstantBufferOffsetAlignment = 16;
}
