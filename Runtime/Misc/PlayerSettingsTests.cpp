/*
 * Checks how a PlayerSettings object gets its defaults, is stored, loaded and repaired, and how it
 * acts on the engine around it. Several tests run the object's own Transfer against StoreTransfer,
 * a double that keeps values in maps by field path, so that field order, versions and missing
 * fields can be set up and examined without a byte stream. Others use the real binary, tolerant,
 * type-tree and remapping transfers; the list kStoredOrder ties the two groups together, as the
 * double's visits and the generated tree are both compared with it. The fixture produces one
 * default object for each test and destroys it afterwards. Tests that touch the manager table, the
 * stack-trace types or the deep-link handler have to undo that themselves, since this state
 * outlives the object.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Core/Containers/CommonStringTable.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialize/SerializationCaching/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TransferNameConversions.h"
#include "Runtime/Serialize/TypeTreeTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// Chooses at compile time which side of a transfer the double plays. Inside StoreTransfer the two
// reading kinds behave alike; they differ only through the traits specialised for them further
// down.
enum class StoreKind
{
    kWrite,
    kBinaryRead,
    kTolerantRead,
};

// Recognises a dynamic_array whatever its element type and second template argument, which
// std::is_same could do only for one exact type at a time. TransferValue uses it to choose the
// array branch.
template<typename T>
struct IsDynamicArray : std::false_type
{
};
template<typename T, size_t A>
struct IsDynamicArray<dynamic_array<T, A>> : std::true_type
{
};

// A transfer double over a store of values keyed by field path ("vrSettings.lumin.frameTiming",
// "m_StackTraceTypes.size", "m_StackTraceTypes.data[2]"). Writing fills the store; reading takes
// the stored values and leaves fields without one unchanged, as the tolerant reader does. Every
// visit, and every "<align>", is recorded with its depth.
template<StoreKind Kind>
class StoreTransfer
{
public:
    bool IsReading() const { return Kind != StoreKind::kWrite; }
    bool IsWriting() const { return Kind == StoreKind::kWrite; }
    int32_t GetFlags() const { return 0; }
    // Files the version under the path of the record being transferred. The settings object itself
    // is transferred before any name has been added, so its version lies under the empty path,
    // while a nested record's version lies under its field name.
    void SetVersion(int32_t version) { versions[m_Path] = version; }
    // Both version questions are answered from storedVersion and take no account of the path, so
    // one number set by a test holds for the settings and their nested records alike.
    bool IsVersion(int32_t version) const { return storedVersion == version; }
    bool IsVersionAtMost(int32_t version) const { return storedVersion <= version; }
    // Moves nothing, because the store has no byte positions. The mark gets the depth of the
    // record that asked for it: an align inside vrSettings is recorded at depth 1 and so stays out
    // of TopLevel().
    void Align() { visits.push_back({m_Depth, "<align>"}); }

    // Records the visit before raising the depth, so a field of the settings has depth 0. The path
    // is lengthened only while the value is transferred and then put back for the next sibling: it
    // grows from "vrSettings" to "vrSettings.lumin" to "vrSettings.lumin.frameTiming" at depths 0,
    // 1 and 2. The metaFlags are accepted for the sake of the interface but ignored, so an align
    // requested by a flag leaves no mark here; only Align() does.
    template<typename T>
    void Transfer(T& value, const char* name, int32_t metaFlags = 0)
    {
        visits.push_back({m_Depth, name});
        const std::string parent = m_Path;
        m_Path = parent.empty() ? std::string(name) : parent + "." + name;
        ++m_Depth;
        TransferValue(value);
        --m_Depth;
        m_Path = parent;
    }

    // The names visited at the top level, aligns included.
    std::vector<std::string> TopLevel() const
    {
        std::vector<std::string> names;
        for (const auto& visit : visits)
            if (visit.first == 0)
                names.push_back(visit.second);
        return names;
    }

    // The version a reader claims for its data. It starts as the current one, so a test has to set
    // an older number to see old data handled.
    int32_t storedVersion = PlayerSettings::kSerializedVersion;
    // Numbers, flags, instance IDs and array sizes share this map. A double holds each 32-bit
    // integer exactly, signed or unsigned, so a value such as 0xFFFFFFFF comes back unchanged.
    std::map<std::string, double> numbers;
    std::map<std::string, std::string> strings;
    std::map<std::string, int32_t> versions;
    // Depth and name of the visits in call order. Nothing clears the list, so a second transfer
    // through the same double appends to it; comparing orders needs a new double for each pass.
    std::vector<std::pair<int, std::string>> visits;

private:
    // A path without a stored number leaves the value as it was. This is what lets defaults
    // survive a load from an incomplete store.
    template<typename T>
    void Number(T& value)
    {
        if (IsWriting())
        {
            numbers[m_Path] = static_cast<double>(value);
            return;
        }
        auto found = numbers.find(m_Path);
        if (found != numbers.end())
            value = static_cast<T>(found->second);
    }

    // Chooses the handling by type at compile time. Numbers, references and strings end in the
    // maps, while arrays and the small value types call Transfer again and so add a path segment
    // for each part. Any other type must have a Transfer template of its own, which is handed this
    // double. A plain enum would end in that last branch and fail to compile, so it has to be
    // passed on as a number.
    template<typename T>
    void TransferValue(T& value)
    {
        if constexpr (std::is_arithmetic_v<T>)
        {
            Number(value);
        }
        else if constexpr (std::is_base_of_v<PPtrBase, T>)
        {
            // A reference is stored as its instance ID. The local starts with the present ID, so
            // if the store has none, SetInstanceID puts back what was already there.
            InstanceID id = value.GetInstanceID();
            Number(id);
            value.SetInstanceID(id);
        }
        else if constexpr (std::is_same_v<T, core::string>)
        {
            if (IsWriting())
                strings[m_Path] = value.c_str();
            else if (strings.count(m_Path) != 0)
                value = strings[m_Path].c_str();
        }
        else if constexpr (IsDynamicArray<T>::value)
        {
            // The size starts as the present length, so without a stored size the array keeps its
            // length, and writing resizes it to what it already has. The resize must come before
            // the loop, because the elements are read in place: a stored size of 4 over six
            // entries first cuts the array to four and then reads data[0] to data[3].
            double size = static_cast<double>(value.size());
            Transfer(size, "size");
            value.resize_initialized(static_cast<size_t>(size));
            // The name is a temporary string that lives until the call returns. Transfer copies it
            // into the visits and the path, so nothing refers to it afterwards.
            for (size_t i = 0; i < value.size(); ++i)
                Transfer(value[i], ("data[" + std::to_string(i) + "]").c_str());
        }
        else if constexpr (std::is_same_v<T, GUID>)
        {
            for (int i = 0; i < 4; ++i)
                Transfer(value.data[i], ("data[" + std::to_string(i) + "]").c_str());
        }
        else if constexpr (std::is_same_v<T, Vector2f>)
        {
            Transfer(value.x, "x");
            Transfer(value.y, "y");
        }
        else if constexpr (std::is_same_v<T, ColorRGBAf>)
        {
            // The channel names come from the colour type itself. StoreColor builds its keys from
            // the same table, which keeps the two in step.
            for (int i = 0; i < 4; ++i)
                Transfer(value[i], ColorRGBAf::kSerializedFieldNames[i]);
        }
        else
        {
            value.Transfer(*this);
        }
    }

    // Dotted path of the value being transferred. It is empty between two fields of the settings,
    // which is how Transfer knows to leave out the leading dot.
    std::string m_Path;
    int m_Depth = 0;
};

typedef StoreTransfer<StoreKind::kWrite> StoreWriter;
typedef StoreTransfer<StoreKind::kBinaryRead> StoreBinaryReader;
typedef StoreTransfer<StoreKind::kTolerantRead> StoreTolerantReader;
}

// These traits are what tells the two readers apart, as both answer IsReading() with true. The
// anonymous namespace is closed for them because a specialisation must be declared in a namespace
// that encloses the primary template, and they must precede the first use of the trait with these
// types.
template<>
inline constexpr bool kIsBinaryReadTransfer<StoreBinaryReader> = true;
template<>
inline constexpr bool kIsTolerantReadTransfer<StoreTolerantReader> = true;

namespace
{
// The stored order of the settings' fields, "<align>" where the stream is rounded to 4 bytes.
const std::vector<std::string> kStoredOrder = {
    "productGUID",
    "AndroidProfiler",
    "AndroidFilterTouchesWhenObscured",
    "AndroidEnableSustainedPerformanceMode",
    "<align>",
    "defaultScreenOrientation",
    "targetDevice",
    "useOnDemandResources",
    "<align>",
    "accelerometerFrequency",
    "<align>",
    "companyName",
    "productName",
    "defaultCursor",
    "cursorHotspot",
    // the splash-screen group
    "m_SplashScreenBackgroundColor",
    "m_ShowVuzadSplashScreen",
    "m_ShowVuzadSplashLogo",
    "<align>",
    "m_SplashScreenOverlayOpacity",
    "m_SplashScreenAnimation",
    "m_SplashScreenLogoStyle",
    "m_SplashScreenDrawMode",
    "<align>",
    "m_SplashScreenBackgroundAnimationZoom",
    "m_SplashScreenLogoAnimationZoom",
    "m_SplashScreenBackgroundLandscapeAspect",
    "m_SplashScreenBackgroundPortraitAspect",
    "m_SplashScreenBackgroundLandscapeUvs",
    "m_SplashScreenBackgroundPortraitUvs",
    "m_SplashScreenLogos",
    "<align>",
    "m_SplashScreenBackgroundLandscape",
    "m_SplashScreenBackgroundPortrait",
    "m_VirtualRealitySplashScreen",
    // back at the settings' own fields
    "m_HolographicTrackingLossScreen",
    "defaultScreenWidth",
    "defaultScreenHeight",
    "defaultScreenWidthWeb",
    "defaultScreenHeightWeb",
    "m_StereoRenderingPath",
    "m_ActiveColorSpace",
    "m_MTRendering",
    "<align>",
    "m_StackTraceTypes",
    "iosShowActivityIndicatorOnLoading",
    "androidShowActivityIndicatorOnLoading",
    "displayResolutionDialog",
    "iosUseCustomAppBackgroundBehavior",
    "iosAllowHTTPDownload",
    "allowedAutorotateToPortrait",
    "allowedAutorotateToPortraitUpsideDown",
    "allowedAutorotateToLandscapeRight",
    "allowedAutorotateToLandscapeLeft",
    "useOSAutorotation",
    "use32BitDisplayBuffer",
    "preserveFramebufferAlpha",
    "disableDepthAndStencilBuffers",
    "androidStartInFullscreen",
    "androidRenderOutsideSafeArea",
    "androidUseSwappy",
    "<align>",
    "androidBlitType",
    "<align>",
    "defaultIsNativeResolution",
    "macRetinaSupport",
    "runInBackground",
    "captureSingleScreen",
    "muteOtherAudioSources",
    "Prepare IOS For Recording",
    "Force IOS Speakers When Recording",
    "<align>",
    "deferSystemGesturesMode",
    "hideHomeButton",
    "submitAnalytics",
    "usePlayerLog",
    "bakeCollisionMeshes",
    "forceSingleInstance",
    "useFlipModelSwapchain",
    "resizableWindow",
    "<align>",
    "macAppStoreCategory",
    "gpuSkinning",
    "graphicsJobs",
    "xboxPIXTextureCapture",
    "xboxEnableAvatar",
    "xboxEnableKinect",
    "xboxEnableKinectAutoTracking",
    "xboxEnableFitness",
    "visibleInBackground",
    "allowFullscreenSwitch",
    "<align>",
    "graphicsJobMode",
    "fullscreenMode",
    "<align>",
    "xboxSpeechDB",
    "xboxEnableHeadOrientation",
    "<align>",
    "xboxEnableGuest",
    "<align>",
    "xboxEnablePIXSampling",
    "<align>",
    "metalFramebufferOnly",
    "<align>",
    "xboxOneResolution",
    "xboxOneSResolution",
    "xboxOneXResolution",
    "xboxOneMonoLoggingLevel",
    "xboxOneLoggingLevel",
    "xboxOneDisableEsram",
    "<align>",
    "xboxOnePresentImmediateThreshold",
    "switchQueueCommandMemory",
    "switchQueueControlMemory",
    "switchQueueComputeMemory",
    "switchNVNShaderPoolsGranularity",
    "switchNVNDefaultPoolsGranularity",
    "switchNVNOtherPoolsGranularity",
    "<align>",
    "vulkanEnableSetSRGBWrite",
    "<align>",
    "m_SupportedAspectRatios",
    "bundleVersion",
    "preloadedAssets",
    "metroInputSource",
    "wsaTransparentSwapchain",
    "<align>",
    "m_HolographicPauseOnTrackingLoss",
    "xboxOneDisableKinectGpuReservation",
    "xboxOneEnable7thCore",
    "<align>",
    "vrSettings",
    "<align>",
    "isWsaHolographicRemotingEnabled",
    "<align>",
    "protectGraphicsMemory",
    "enableFrameTimingStats",
    "<align>",
    "useHDRDisplay",
    "<align>",
    "m_ColorGamuts",
    "targetPixelDensity",
    "resolutionScalingMode",
    "androidSupportedAspectRatio",
    "androidMaxAspectRatio",
    "<align>",
    "cloudProjectId",
    "framebufferDepthMemorylessMode",
    "projectName",
    "organizationId",
    "cloudEnabled",
    "enableNativePlatformBackendsForNewInputSystem",
    "disableOldInputManagerSupport",
    "legacyClampBlendShapeWeights",
};

// The stored order as a reader visits it: one byte more right after "m_MTRendering".
std::vector<std::string> ReadOrder()
{
    // Works on a copy, because the writer and the type tree are still compared with the list
    // without the extra name.
    std::vector<std::string> order = kStoredOrder;
    // The loop goes by index and asks for size() anew, so it stays valid when the insertion moves
    // the elements. The new name lands before the "<align>" that follows "m_MTRendering", so the
    // extra byte is read before the stream is rounded up.
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == "m_MTRendering")
            order.insert(order.begin() + i + 1, "mobileMTRenderingBaked");
    return order;
}

// Gives the bit pattern of a float by copying its bytes, which is well defined where a pointer
// cast would break the aliasing rules. Comparing patterns shows a difference of a single last bit.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Puts the four channels under the paths that StoreTransfer builds for a colour field. A key that
// differed in any letter would go unread, and the test would see the default colour instead.
void StoreColor(std::map<std::string, double>& numbers, const ColorRGBAf& color)
{
    for (int i = 0; i < 4; ++i)
        numbers[std::string("m_SplashScreenBackgroundColor.") + ColorRGBAf::kSerializedFieldNames[i]] = color[i];
}

// Gives each test a settings object with default values and a console capture that starts out
// empty.
class PlayerSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Settings = static_cast<PlayerSettings*>(Object::Produce(nullptr, &PlayerSettings::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
        ASSERT_NE(nullptr, m_Settings);
        // Drops whatever was printed while the object was being produced, so that a test expecting
        // an empty console judges only its own calls.
        m_Console.Clear();
    }
    void TearDown() override { DestroySingleObject(m_Settings); }

    // Reads a fresh object from the store, as loading does.
    template<typename Reader>
    void Load(Reader& reader)
    {
        // The order matters: Reset comes first so that fields the store lacks get their defaults
        // and not values from an earlier load, and the check comes last so that it sees the stored
        // values. One test can therefore load several stores into the same object. The stack-trace
        // entries are the exception, as Reset keeps those.
        m_Settings->Reset();
        m_Settings->Transfer(reader);
        m_Settings->CheckConsistency();
    }

    PlayerSettings* m_Settings = nullptr;
    TestConsoleCapture m_Console;
};
}

// The expected order is written out by hand. If a field were moved in Transfer, writer and reader
// would still agree with each other and a round trip would pass, but data stored earlier would be
// read wrongly; only the comparison with a fixed list shows that.
TEST_F(PlayerSettingsTest, TheStoredFormHasTheFieldsInStoredOrderAtVersion18)
{
    StoreWriter writer;
    m_Settings->Transfer(writer);
    EXPECT_EQ(kStoredOrder, writer.TopLevel());
    EXPECT_EQ(18, writer.versions[""]);
    // The two rectangles carry a version of their own, set while they are the record being
    // transferred, and independent of the 18 of the settings.
    EXPECT_EQ(2, writer.versions["m_SplashScreenBackgroundLandscapeUvs"]);
    EXPECT_EQ(2, writer.versions["m_SplashScreenBackgroundPortraitUvs"]);
    // Counts the names without the align marks. The comparison gives 1 for a field and 0 for a
    // mark, so the sum is the number of stored fields.
    size_t fields = 0;
    for (const std::string& name : writer.TopLevel())
        fields += name != "<align>";
    EXPECT_EQ(127u, fields);

    // Both readers read one byte more after "m_MTRendering"; the writer never writes it.
    StoreBinaryReader binary;
    // The readers' stores are empty, so no stored value reaches the settings. Both passes are run
    // only for the visits they record.
    m_Settings->Transfer(binary);
    EXPECT_EQ(ReadOrder(), binary.TopLevel());
    StoreTolerantReader tolerant;
    m_Settings->Transfer(tolerant);
    EXPECT_EQ(ReadOrder(), tolerant.TopLevel());
}

TEST_F(PlayerSettingsTest, NestedRecordsVisitTheirFieldsInStoredOrder)
{
    StoreWriter writer;
    // With an empty list no logo record would be visited and its fields would be missing from the
    // result, so one element is added before writing.
    m_Settings->GetSplashScreen().m_SplashScreenLogos.resize_initialized(1);
    m_Settings->Transfer(writer);
    std::vector<std::string> nested;
    bool inside = false;
    for (const auto& visit : writer.visits)
    {
        // A visit at depth 0 decides whether the deeper visits after it are collected, and the
        // answer holds until the next visit at depth 0. The names "size" and "data[0]" are dropped
        // because they come from the double's handling of arrays and not from the records.
        if (visit.first == 0)
            inside = visit.second == "vrSettings" || visit.second == "m_SupportedAspectRatios" || visit.second == "m_SplashScreenLogos";
        else if (inside && visit.second != "size" && visit.second != "data[0]")
            nested.push_back(visit.second);
    }
    // The list is flat and does not show depth: a nested record's name stands before its fields,
    // and two "<align>" in a row are two separate calls. The three groups follow their place in
    // kStoredOrder, with the logos first and vrSettings last.
    const std::vector<std::string> expected = {// the logo record
                                               "logo",
                                               "duration",
                                               "<align>",
                                               // the aspect ratios
                                               "4:3",
                                               "5:4",
                                               "16:10",
                                               "16:9",
                                               "Others",
                                               "<align>",
                                               // the virtual-reality records
                                               "none",
                                               "<align>",
                                               "cardboard",
                                               "depthFormat",
                                               "<align>",
                                               "enableTransitionView",
                                               "<align>",
                                               "daydream",
                                               "depthFormat",
                                               "useSustainedPerformanceMode",
                                               "enableVideoLayer",
                                               "useProtectedVideoMemory",
                                               "<align>",
                                               "minimumSupportedHeadTracking",
                                               "maximumSupportedHeadTracking",
                                               "<align>",
                                               "hololens",
                                               "depthFormat",
                                               "depthBufferSharingEnabled",
                                               "<align>",
                                               "lumin",
                                               "depthFormat",
                                               "frameTiming",
                                               "enableGLCache",
                                               "<align>",
                                               "glCacheMaxBlobSize",
                                               "glCacheMaxFileSize",
                                               "<align>",
                                               "<align>",
                                               "oculus",
                                               "sharedDepthBuffer",
                                               "dashSupport",
                                               "lowOverheadMode",
                                               "protectedContext",
                                               "v2Signing",
                                               "<align>",
                                               "<align>",
                                               "enable360StereoCapture"};
    EXPECT_EQ(expected, nested);
}

// These values matter for loading too. Load resets the object before reading, so a field absent
// from the stored data ends up with its default, and changing a default changes what such data
// loads as.
TEST_F(PlayerSettingsTest, ANewObjectHasTheDefaults)
{
    const PlayerSettings& s = *m_Settings;
    EXPECT_EQ(1024, s.defaultScreenWidth);
    EXPECT_EQ(768, s.defaultScreenHeight);
    EXPECT_EQ(960, s.defaultScreenWidthWeb);
    EXPECT_EQ(600, s.defaultScreenHeightWeb);
    EXPECT_EQ(kAutoRotation, s.defaultScreenOrientation);
    EXPECT_EQ(2, s.targetDevice);
    EXPECT_EQ(60, s.accelerometerFrequency);
    EXPECT_STREQ("1.0", s.bundleVersion.c_str());
    EXPECT_STREQ("public.app-category.games", s.macAppStoreCategory.c_str());
    EXPECT_STREQ("", s.companyName.c_str());
    EXPECT_EQ(GUID(), s.productGUID);
    // The outer parentheses keep the commas of the braced list from splitting the macro's
    // arguments. Both sides are made std::vector so that they can be compared element by element.
    EXPECT_EQ((std::vector<int32_t>{1, 1, 1, 1, 1, 1}), std::vector<int32_t>(s.m_StackTraceTypes.begin(), s.m_StackTraceTypes.end()));
    EXPECT_EQ((std::vector<int32_t>{0}), std::vector<int32_t>(s.m_ColorGamuts.begin(), s.m_ColorGamuts.end()));
    EXPECT_EQ(-1, s.iosShowActivityIndicatorOnLoading);
    EXPECT_EQ(kGammaColorSpace, s.GetColorSpaceSetting());
    EXPECT_TRUE(s.m_MTRendering);
    EXPECT_EQ(FullscreenMode(1), s.fullscreenMode);
    EXPECT_EQ(3, s.xboxOneXResolution);
    EXPECT_EQ(33554432, s.switchNVNShaderPoolsGranularity);
    EXPECT_FLOAT_EQ(2.1f, s.androidMaxAspectRatio);
    EXPECT_EQ(1, s.androidSupportedAspectRatio);
    EXPECT_EQ(0, s.targetPixelDensity);
    EXPECT_TRUE(s.m_SupportedAspectRatios.ratio4x3 && s.m_SupportedAspectRatios.others);
    EXPECT_EQ(1, s.vrSettings.hololens.depthFormat);
    EXPECT_EQ(8388608u, s.vrSettings.lumin.glCacheMaxFileSize);
    EXPECT_TRUE(s.vrSettings.oculus.dashSupport);
    EXPECT_EQ(1, s.vrSettings.daydream.maximumSupportedHeadTracking);

    const PlayerSettingsSplashScreen& splash = s.GetSplashScreen();
    EXPECT_EQ(&s, splash.GetOwner());
    // The channels are pinned to the bit. As numbers, the three patterns are 35/255, 31/255 and
    // 32/255 rounded to float, about 0.1373, 0.1216 and 0.1255.
    EXPECT_EQ(0x3E0C8C8Du, FloatBits(splash.m_SplashScreenBackgroundColor.r));
    EXPECT_EQ(0x3DF8F8F9u, FloatBits(splash.m_SplashScreenBackgroundColor.g));
    EXPECT_EQ(0x3E008081u, FloatBits(splash.m_SplashScreenBackgroundColor.b));
    EXPECT_EQ(1.0f, splash.m_SplashScreenBackgroundColor.a);
    EXPECT_TRUE(splash.GetShowVuzadSplashScreen());
    EXPECT_TRUE(splash.GetShowVuzadSplashLogo());
    EXPECT_EQ(1.0f, splash.GetSplashScreenOverlayOpacity());
    EXPECT_EQ(SplashScreenAnimation(1), splash.m_SplashScreenAnimation);
    EXPECT_EQ(SplashScreenLogoStyle(1), splash.m_SplashScreenLogoStyle);
    EXPECT_EQ(Rectf(0.0f, 0.0f, 1.0f, 1.0f), splash.GetSplashScreenBackgroundLandscapeUvs());
    EXPECT_EQ(Rectf(0.0f, 0.0f, 1.0f, 1.0f), splash.GetSplashScreenBackgroundPortraitUvs());
    EXPECT_EQ(kInstanceIDNone, splash.GetSplashScreenBackgroundLandscape());
}

// Reset treats the lists in different ways. Stack-trace entries are kept and only filled up to six
// with the default 1, so {2, 0, 0} becomes {2, 0, 0, 1, 1, 1}. The preloaded assets and logos are
// emptied, and the colour gamuts go back to a single entry.
TEST_F(PlayerSettingsTest, ResetKeepsStackTraceEntriesAndEmptiesTheLists)
{
    const int32_t stored[] = {kStackTraceLogFull, kStackTraceLogNone, kStackTraceLogNone};
    m_Settings->m_StackTraceTypes.assign(stored, stored + 3);
    m_Settings->preloadedAssets.push_back(PPtr<Object>(12));
    m_Settings->GetSplashScreen().m_SplashScreenLogos.resize_initialized(2);
    m_Settings->m_ColorGamuts.push_back(3);
    m_Settings->defaultScreenWidth = 5;
    m_Settings->Reset();
    EXPECT_EQ((std::vector<int32_t>{2, 0, 0, 1, 1, 1}),
              std::vector<int32_t>(m_Settings->m_StackTraceTypes.begin(), m_Settings->m_StackTraceTypes.end()));
    EXPECT_TRUE(m_Settings->preloadedAssets.empty());
    EXPECT_TRUE(m_Settings->GetSplashScreen().m_SplashScreenLogos.empty());
    EXPECT_EQ(1u, m_Settings->m_ColorGamuts.size());
    EXPECT_EQ(1024, m_Settings->defaultScreenWidth);
}

TEST_F(PlayerSettingsTest, WrittenValuesReadBackIntoAFreshObject)
{
    PlayerSettings& s = *m_Settings;
    s.productGUID.data[2] = 0xDEADBEEFu;
    s.companyName = "Tiny Books";
    s.defaultCursor = PPtr<Texture2D>(42);
    s.cursorHotspot = Vector2f(3.0f, 4.0f);
    // Two logos are made but only the second gets values, so reading back into the wrong element
    // would show. The single word set in productGUID serves the same end.
    s.GetSplashScreen().m_SplashScreenLogos.resize_initialized(2);
    s.GetSplashScreen().m_SplashScreenLogos[1].duration = 2.5f;
    s.GetSplashScreen().m_SplashScreenLogos[1].logo = PPtr<Sprite>(44);
    s.GetSplashScreen().m_SplashScreenDrawMode = SplashScreenDrawMode(1);
    s.GetSplashScreen().m_SplashScreenBackgroundPortraitUvs = Rectf(0.25f, 0.5f, 0.5f, 0.25f);
    s.m_ActiveColorSpace = kLinearColorSpace;
    s.fullscreenMode = FullscreenMode(3);
    s.framebufferDepthMemorylessMode = kMemorylessDepthWhenRequested;
    // Lies above the range of a signed 32-bit integer, so it comes back intact only if it is
    // treated as unsigned on the way out and in.
    s.xboxSpeechDB = 0xFFFFFFFFu;
    s.preloadedAssets.push_back(PPtr<Object>(7));
    s.vrSettings.lumin.frameTiming = 9;
    s.m_SupportedAspectRatios.ratio16x10 = false;
    s.legacyClampBlendShapeWeights = true;
    s.targetPixelDensity = 400;

    StoreWriter writer;
    s.Transfer(writer);
    StoreBinaryReader reader;
    // Only the values are handed over. The reader takes nothing from the writer's visits or
    // versions and reports the current version by itself.
    reader.numbers = writer.numbers;
    reader.strings = writer.strings;
    PlayerSettings* copy =
        static_cast<PlayerSettings*>(Object::Produce(nullptr, &PlayerSettings::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
    // Calls Transfer alone and not Load, so the comparison sees the values as they were stored.
    // CheckConsistency could change them: it would raise a density of 0 to 30, for instance.
    copy->Transfer(reader);

    EXPECT_EQ(0xDEADBEEFu, copy->productGUID.data[2]);
    EXPECT_STREQ("Tiny Books", copy->companyName.c_str());
    EXPECT_EQ(42, copy->defaultCursor.GetInstanceID());
    EXPECT_EQ(Vector2f(3.0f, 4.0f), copy->cursorHotspot);
    // ASSERT stops the test here if the length is wrong, because the next lines index the second
    // element.
    ASSERT_EQ(2u, copy->GetSplashScreen().m_SplashScreenLogos.size());
    EXPECT_EQ(2.5f, copy->GetSplashScreen().m_SplashScreenLogos[1].duration);
    EXPECT_EQ(44, copy->GetSplashScreen().m_SplashScreenLogos[1].logo.GetInstanceID());
    EXPECT_EQ(SplashScreenDrawMode(1), copy->GetSplashScreen().m_SplashScreenDrawMode);
    EXPECT_EQ(Rectf(0.25f, 0.5f, 0.5f, 0.25f), copy->GetSplashScreen().GetSplashScreenBackgroundPortraitUvs());
    EXPECT_EQ(kLinearColorSpace, copy->GetColorSpaceSetting());
    EXPECT_EQ(FullscreenMode(3), copy->fullscreenMode);
    EXPECT_EQ(kMemorylessDepthWhenRequested, copy->framebufferDepthMemorylessMode);
    EXPECT_EQ(0xFFFFFFFFu, copy->xboxSpeechDB);
    ASSERT_EQ(1u, copy->preloadedAssets.size());
    EXPECT_EQ(7, copy->preloadedAssets[0].GetInstanceID());
    EXPECT_EQ(9, copy->vrSettings.lumin.frameTiming);
    EXPECT_FALSE(copy->m_SupportedAspectRatios.ratio16x10);
    EXPECT_TRUE(copy->legacyClampBlendShapeWeights);
    EXPECT_EQ(400, copy->targetPixelDensity);
    DestroySingleObject(copy);
}

TEST_F(PlayerSettingsTest, OldDataWithTheFormerSplashColourGetsTheCurrentDefault)
{
    const ColorRGBAf former = PlayerSettingsSplashScreen::kFormerDefaultBackgroundColor;
    // Pins the constant itself, which the cases below use both as input and as expected value, so
    // a wrong one would go unnoticed there. The patterns are 34/255, 44/255 and 54/255 rounded to
    // float.
    EXPECT_EQ(0x3E088889u, FloatBits(former.r));
    EXPECT_EQ(0x3E30B0B1u, FloatBits(former.g));
    EXPECT_EQ(0x3E58D8D9u, FloatBits(former.b));

    const ColorRGBAf other(0.5f, 0.25f, 0.125f, 1.0f);
    // The colour is replaced only if two conditions hold together. Versions 5 and 12 with the
    // former default get the current one; from 13 on the same colour is kept, and at version 12 a
    // different colour is kept as well. The rows for 12 and 13 fix the boundary between them.
    const struct
    {
        int32_t version;
        ColorRGBAf stored;
        ColorRGBAf expected;
    } cases[] = {
        {12, former, PlayerSettingsSplashScreen::kDefaultBackgroundColor},
        {5, former, PlayerSettingsSplashScreen::kDefaultBackgroundColor},
        {13, former, former},
        {18, former, former},
        {12, other, other},
    };
    for (const auto& c : cases)
    {
        StoreTolerantReader reader;
        reader.storedVersion = c.version;
        StoreColor(reader.numbers, c.stored);
        Load(reader);
        EXPECT_EQ(c.expected, m_Settings->GetSplashScreen().m_SplashScreenBackgroundColor) << "version " << c.version;
    }

    // The binary reader reads data of the current version only and never migrates.
    StoreBinaryReader binary;
    // Version 12 with the former colour is the very pair that the tolerant reader changes above,
    // so only the kind of reader can account for the different result.
    binary.storedVersion = 12;
    StoreColor(binary.numbers, former);
    Load(binary);
    EXPECT_EQ(former, m_Settings->GetSplashScreen().m_SplashScreenBackgroundColor);
}

TEST_F(PlayerSettingsTest, FieldsMissingFromTheStoredDataKeepTheirDefaults)
{
    StoreTolerantReader reader;
    reader.numbers["defaultScreenWidth"] = 640;
    // The writer does not store this field, but a reader still takes it when the data has it, so
    // the value is put into the store by hand.
    reader.numbers["mobileMTRenderingBaked"] = 1;
    reader.strings["productName"] = "Picture Book";
    Load(reader);
    EXPECT_EQ(640, m_Settings->defaultScreenWidth);
    EXPECT_EQ(768, m_Settings->defaultScreenHeight);
    EXPECT_TRUE(m_Settings->mobileMTRenderingBaked);
    EXPECT_STREQ("Picture Book", m_Settings->productName.c_str());
    EXPECT_STREQ("1.0", m_Settings->bundleVersion.c_str());
    // No size is stored for this list, so the array keeps its length and its default entries.
    EXPECT_EQ(6u, m_Settings->m_StackTraceTypes.size());
}

TEST_F(PlayerSettingsTest, TheConsistencyCheckRepairsLoadedValues)
{
    // A row gives each input followed by the value expected after the check. The colour space is
    // held to 0 to 1, so -1 gives 0 and 7 gives 1; the density to 30 to 1000, so 29 gives 30 and
    // 5000 gives 1000; the threshold to at most 100, so 101 gives 100.
    const struct
    {
        int32_t colorSpace, expectedColorSpace;
        int32_t density, expectedDensity;
        // The type must stay unsigned. Read as signed, 0x80000000 and 0xFFFFFFFF would be negative
        // and slip under an upper limit of 100, whereas the rows expect 100 for both.
        uint32_t threshold, expectedThreshold;
    } cases[] = {
        {0, 0, 0, 30, 0, 0},
        {1, 1, 5000, 1000, 100, 100},
        {-1, 0, 29, 30, 101, 100},
        {7, 1, 1000, 1000, 0xFFFFFFFFu, 100},
        {1, 1, 30, 30, 50, 50},
        {0, 0, -5, 30, 0x80000000u, 100},
    };
    for (const auto& c : cases)
    {
        // All three fields are set afresh in each pass, so the rows do not depend on one another
        // and no reset is needed.
        m_Settings->m_ActiveColorSpace = c.colorSpace;
        m_Settings->targetPixelDensity = c.density;
        m_Settings->xboxOnePresentImmediateThreshold = c.threshold;
        m_Settings->CheckConsistency();
        EXPECT_EQ(c.expectedColorSpace, m_Settings->m_ActiveColorSpace) << c.colorSpace;
        EXPECT_EQ(c.expectedDensity, m_Settings->targetPixelDensity) << c.density;
        EXPECT_EQ(c.expectedThreshold, m_Settings->xboxOnePresentImmediateThreshold) << c.threshold;
    }
    // The values are repaired silently; none of the rows above may print a message.
    EXPECT_EQ("", m_Console.GetText());
}

TEST_F(PlayerSettingsTest, AStoredStackTraceListIsBroughtToSixEntries)
{
    StoreTolerantReader reader;
    // Only four entries are stored. Reading cuts the array to those four, {0, 2, 0, 2}, and
    // CheckConsistency then fills it up with the default 1 to six.
    reader.numbers["m_StackTraceTypes.size"] = 4;
    for (int i = 0; i < 4; ++i)
        reader.numbers["m_StackTraceTypes.data[" + std::to_string(i) + "]"] = i % 2 == 0 ? 0 : 2;
    Load(reader);
    EXPECT_EQ((std::vector<int32_t>{0, 2, 0, 2, 1, 1}),
              std::vector<int32_t>(m_Settings->m_StackTraceTypes.begin(), m_Settings->m_StackTraceTypes.end()));

    // The size now says eight while only data[0] to data[3] have stored values. The reader makes
    // the array eight long and leaves the rest as they are, and CheckConsistency cuts it back to
    // six.
    reader.numbers["m_StackTraceTypes.size"] = 8;
    Load(reader);
    EXPECT_EQ(6u, m_Settings->m_StackTraceTypes.size());
}

TEST_F(PlayerSettingsTest, AwakeningAppliesTheStackTraceSettingsUnlessOverridden)
{
    // The log types belong to the whole process and not to the settings object, so they are saved
    // here and restored at the end. Otherwise later tests would run with the types set below.
    int32_t saved[PlayerSettings::kStackTraceTypeCount];
    for (int kind = 0; kind < 6; ++kind)
        saved[kind] = GetStackTraceLogType(kind);

    const int32_t stored[] = {
        kStackTraceLogFull, kStackTraceLogFull, kStackTraceLogFull, kStackTraceLogScriptOnly, kStackTraceLogNone, kStackTraceLogFull};
    m_Settings->m_StackTraceTypes.assign(stored, stored + 6);
    // The override has to be in place before the settings awake. It then wins for warnings over
    // the stored entry, while the other five kinds take theirs.
    OverrideStackTraceLogType(kLogTypeWarning, kStackTraceLogScriptOnly);
    m_Settings->AwakeFromLoad(kAwakeFromLoadReadFromFile);
    for (int kind = 0; kind < 6; ++kind)
        EXPECT_EQ(kind == kLogTypeWarning ? kStackTraceLogScriptOnly : stored[kind], GetStackTraceLogType(kind)) << kind;

    // An unchecked short list sets only the kinds it has.
    m_Settings->m_StackTraceTypes.resize_initialized(1);
    m_Settings->m_StackTraceTypes[0] = kStackTraceLogNone;
    // The list was shortened directly, without the CheckConsistency that would have filled it up
    // again. Awakening must therefore go by the actual length and not assume six entries.
    m_Settings->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(kStackTraceLogNone, GetStackTraceLogType(kLogTypeError));
    // This kind has no entry in the short list, so it still has the type that the first awakening
    // gave it.
    EXPECT_EQ(kStackTraceLogFull, GetStackTraceLogType(kLogTypeAssert));

    // The override and the types would both outlast the test, so both are undone here.
    OverrideStackTraceLogType(kLogTypeWarning, -1);
    for (int kind = 0; kind < 6; ++kind)
        SetStackTraceLogType(kind, saved[kind]);
}

TEST_F(PlayerSettingsTest, AutorotationIsAnsweredPerOrientation)
{
    // The values alternate, so an answer taken from the other field of the portrait pair or of the
    // landscape pair would be wrong and show up.
    m_Settings->allowedAutorotateToPortrait = true;
    m_Settings->allowedAutorotateToPortraitUpsideDown = false;
    m_Settings->allowedAutorotateToLandscapeRight = true;
    m_Settings->allowedAutorotateToLandscapeLeft = false;
    EXPECT_TRUE(m_Settings->IsAutorotationAllowed(kPortrait));
    EXPECT_FALSE(m_Settings->IsAutorotationAllowed(kPortraitUpsideDown));
    EXPECT_TRUE(m_Settings->IsAutorotationAllowed(kLandscapeRight));
    EXPECT_FALSE(m_Settings->IsAutorotationAllowed(kLandscapeLeft));
    EXPECT_EQ("", m_Console.GetText());

    // One value lies above the valid orientations and one below. Either must give false together
    // with a message, and must not be used to pick one of the four fields.
    for (int32_t orientation : {4, -1})
    {
        // Without this, the message printed for 4 would still be in the console and satisfy the
        // search for -1.
        m_Console.Clear();
        EXPECT_FALSE(m_Settings->IsAutorotationAllowed(orientation));
        EXPECT_NE(std::string::npos, m_Console.GetText().find("orientation out of range")) << m_Console.GetText();
        // The text searched for ends before the line number, so edits that move the message within
        // its source do not break the test.
        EXPECT_NE(std::string::npos, m_Console.GetText().find("(Filename: Runtime/Misc/PlayerSettings Line: ")) << m_Console.GetText();
    }
}

TEST_F(PlayerSettingsTest, TheOverlayOpacityIsNeverNegative)
{
    PlayerSettingsSplashScreen& splash = m_Settings->GetSplashScreen();
    // The field is written directly and nothing runs before the getter is called, so it is the
    // getter that raises a negative value to 0. A value such as 0.75 passes through unchanged.
    splash.m_SplashScreenOverlayOpacity = -0.5f;
    EXPECT_EQ(0.0f, splash.GetSplashScreenOverlayOpacity());
    splash.m_SplashScreenOverlayOpacity = 0.75f;
    EXPECT_EQ(0.75f, splash.GetSplashScreenOverlayOpacity());
}

TEST_F(PlayerSettingsTest, TheActiveColorSpaceComesFromTheSettingsInSlotZero)
{
    // The manager table is shared by the tests, so this one relies on the slot being empty when it
    // starts and stops at once if it is not.
    ASSERT_EQ(nullptr, GetManagerFromTable(kPlayerSettingsSlot));
    EXPECT_EQ(nullptr, GetPlayerSettingsPtr());
    // Without settings the answer is a value of its own and not gamma, so a caller can tell that
    // there is nothing to read from yet.
    EXPECT_EQ(kUninitializedColorSpace, GetActiveColorSpace());

    // From here on the colour space is read from this object at each call: changing the field
    // below changes the next answer without the object being registered again.
    SetManagerPtrInTable(kPlayerSettingsSlot, m_Settings);
    EXPECT_EQ(m_Settings, GetPlayerSettings());
    EXPECT_EQ(kGammaColorSpace, GetActiveColorSpace());
    m_Settings->m_ActiveColorSpace = kLinearColorSpace;
    EXPECT_EQ(kLinearColorSpace, GetActiveColorSpace());
    // Leaves the slot as it was found, and does so before TearDown destroys the object the slot
    // points to.
    SetManagerPtrInTable(kPlayerSettingsSlot, nullptr);
}

namespace
{
// The handler is a plain function with no argument for context, so what it receives has to be kept
// at namespace scope. The list lives on between tests and is therefore cleared before use.
std::vector<std::string> s_DeepLinks;
void RecordDeepLink(const core::string& url)
{
    s_DeepLinks.push_back(url.c_str());
}
}

TEST_F(PlayerSettingsTest, ADeepLinkIsStoredAndReachesScriptsOnlyWhileScriptingRuns)
{
    s_DeepLinks.clear();
    SetDeepLinkActivatedHandler(&RecordDeepLink);
    ASSERT_EQ(nullptr, GetScriptingManager());
    // No scripting manager is registered yet, so the address is only stored. The handler is
    // already set, which shows that its mere presence is not enough for a call.
    m_Settings->StoreDeepLinkURL(core::string("book://page/1"));
    EXPECT_STREQ("book://page/1", m_Settings->GetAbsoluteURL().c_str());
    EXPECT_TRUE(s_DeepLinks.empty());

    // What counts is that the scripting slot holds an object. A plain test manager is enough to
    // make the settings pass the address on.
    Object* scripting = Object::Produce(nullptr, &TestGlobalManager::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault);
    SetManagerPtrInTable(kScriptingManagerSlot, scripting);
    m_Settings->StoreDeepLinkURL(core::string("book://page/2"));
    // Only the second address has arrived. The first, stored while the slot was empty, is not
    // delivered later when scripting appears.
    EXPECT_EQ((std::vector<std::string>{"book://page/2"}), s_DeepLinks);
    EXPECT_STREQ("book://page/2", m_Settings->GetAbsoluteURL().c_str());

    // The handler is not tied to the fixture and would go on recording in later tests, so it is
    // removed.
    SetDeepLinkActivatedHandler(nullptr);
    // Destroying the manager also takes it out of the table, as the next check shows, so its slot
    // need not be cleared by hand.
    DestroySingleObject(scripting);
    EXPECT_EQ(nullptr, GetScriptingManager());
}

namespace
{
// The IDs a remapping pass visits, in order; each is replaced by itself plus 1000.
struct RecordingRemap : GenerateIDFunctor
{
    // Adding 1000 keeps the new IDs well apart from the small ones the test hands out. A reference
    // remapped twice would show: 2 would end as 2002 and not 1002, and 1002 would appear among the
    // visited IDs.
    InstanceID GenerateInstanceID(InstanceID id, int32_t) override
    {
        visited.push_back(id);
        return id + 1000;
    }
    std::vector<InstanceID> visited;
};
}

TEST_F(PlayerSettingsTest, TheBinaryFormReadsBackWhatWasWritten)
{
    PlayerSettings& s = *m_Settings;
    s.productName = "abc"; // ends off a 4-byte boundary
    s.bundleVersion = "2.10.7";
    s.defaultScreenHeight = 2048;
    s.m_MTRendering = false;
    s.m_StackTraceTypes[4] = kStackTraceLogFull;
    s.GetSplashScreen().m_SplashScreenLogos.resize_initialized(1);
    s.GetSplashScreen().m_SplashScreenLogos[0].duration = 4.0f;
    s.GetSplashScreen().m_SplashScreenLogos[0].logo = PPtr<Sprite>(4);
    s.defaultCursor = PPtr<Texture2D>(2);
    // These numbers have no exact float form, yet they can be compared exactly later, because the
    // stored bytes are those of the floats and are not converted on the way.
    s.GetSplashScreen().m_SplashScreenBackgroundColor = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    s.vrSettings.daydream.maximumSupportedHeadTracking = 5;
    s.vrSettings.enable360StereoCapture = true;
    s.androidMaxAspectRatio = 1.5f;
    s.organizationId = "org";
    s.legacyClampBlendShapeWeights = true;

    // Must live until the reader is done, since the source below is built from the blocks, length
    // and block size of this sink.
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer write(kNoTransferInstructionFlags);
    write.GetCachedWriter().Open(&sink);
    s.VirtualRedirectTransfer(write);
    // The writer is closed before the sink's blocks and length are taken, so that the reader is
    // given the complete output.
    write.GetCachedWriter().Close();

    PlayerSettings* copy =
        static_cast<PlayerSettings*>(Object::Produce(nullptr, &PlayerSettings::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
    MemoryCacherReadBlocks source(sink.GetBlocks(), sink.GetLength(), sink.GetBlockSize());
    BinaryReadTransfer read(kNoTransferInstructionFlags, copy->GetMemoryLabel());
    read.GetCachedReader().Open(&source, 0, sink.GetLength());
    copy->VirtualRedirectTransfer(read);
    // The byte read after "m_MTRendering" lies in that field's padding: the reader ends where the writer did.
    EXPECT_FALSE(read.GetCachedReader().IsOutOfBounds());
    EXPECT_EQ(sink.GetLength(), read.GetCachedReader().Close());

    EXPECT_STREQ("abc", copy->productName.c_str());
    EXPECT_STREQ("2.10.7", copy->bundleVersion.c_str());
    EXPECT_EQ(2048, copy->defaultScreenHeight);
    EXPECT_FALSE(copy->m_MTRendering);
    // The writer stores no value for this field, so the reader takes it from the padding byte
    // after the one for "m_MTRendering". It is false because that padding is zero.
    EXPECT_FALSE(copy->mobileMTRenderingBaked);
    EXPECT_EQ(kStackTraceLogFull, copy->m_StackTraceTypes[4]);
    ASSERT_EQ(1u, copy->GetSplashScreen().m_SplashScreenLogos.size());
    EXPECT_EQ(4.0f, copy->GetSplashScreen().m_SplashScreenLogos[0].duration);
    EXPECT_EQ(4, copy->GetSplashScreen().m_SplashScreenLogos[0].logo.GetInstanceID());
    EXPECT_EQ(2, copy->defaultCursor.GetInstanceID());
    EXPECT_EQ(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f), copy->GetSplashScreen().m_SplashScreenBackgroundColor);
    EXPECT_EQ(5, copy->vrSettings.daydream.maximumSupportedHeadTracking);
    EXPECT_TRUE(copy->vrSettings.enable360StereoCapture);
    EXPECT_EQ(1.5f, copy->androidMaxAspectRatio);
    EXPECT_STREQ("org", copy->organizationId.c_str());
    EXPECT_TRUE(copy->legacyClampBlendShapeWeights);
    EXPECT_STREQ("public.app-category.games", copy->macAppStoreCategory.c_str());
    DestroySingleObject(copy);
}

TEST_F(PlayerSettingsTest, TheTolerantReaderFindsFieldsUnderTheirFormerNames)
{
    // The former names must be registered before the tolerant read. Without them the renamed
    // fields would count as missing, and the copy would keep its defaults.
    PlayerSettings::InitializeClass();
    serialize_test::RegisterConversionsForTests();
    PlayerSettings& s = *m_Settings;
    // The values differ from the defaults, for example 1111 against 960 and 2222 against 600, so a
    // field that was not found under its former name cannot pass by chance.
    s.defaultScreenWidthWeb = 1111;
    s.defaultScreenHeightWeb = 2222;
    s.bundleVersion = "3.1.4";
    s.submitAnalytics = false;
    s.muteOtherAudioSources = true;
    s.m_StereoRenderingPath = 2;
    // This field is not renamed below; it shows that the others still load beside the renamed
    // ones.
    s.productName = "kept";
    const serialize_test::StoredForm current = serialize_test::StoreObject(s);
    const struct
    {
        const char* former;
        const char* field;
    } renames[] = {
        {"defaultWebScreenWidth", "defaultScreenWidthWeb"},
        {"defaultWebScreenHeight", "defaultScreenHeightWeb"},
        {"iPhoneBundleVersion", "bundleVersion"},
        {"enableHWStatistics", "submitAnalytics"},
        {"Override IPod Music", "muteOtherAudioSources"},
        {"singlePassStereoRendering", "m_StereoRenderingPath"},
    };
    serialize_test::StoredForm former = current;
    // Only the names in the tree are changed and the bytes stay as they were. The result has the
    // form of older data with the same content, so differences can come only from the lookup of
    // names.
    for (const auto& rename : renames)
        serialize_test::Find(former.tree, {rename.field}).SetFieldName(rename.former);

    PlayerSettings* copy =
        static_cast<PlayerSettings*>(Object::Produce(nullptr, &PlayerSettings::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
    serialize_test::ReadObjectTolerantly(former, *copy);
    // Storing the copy again and comparing all the bytes covers the six renamed fields and the
    // rest of the stored ones in a single check.
    EXPECT_EQ(current.bytes, serialize_test::StoreObject(*copy).bytes);
    EXPECT_STREQ("3.1.4", copy->bundleVersion.c_str());
    DestroySingleObject(copy);

    // The seventh former name fills a field this player does not store.
    const TransferNameConversions::OldNames* shaders = TransferNameConversions::Get().Find("PlayerSettings", "keepLoadedShadersAlive");
    // The lookup goes from the current name to the set of former names registered for it, so the
    // old name is searched for in the result. The pointer is checked first because the next line
    // dereferences it.
    ASSERT_NE(nullptr, shaders);
    EXPECT_EQ(1u, shaders->count("preloadShaders"));
}

TEST_F(PlayerSettingsTest, TheTolerantReaderReplacesTheFormerSplashColourOfOldData)
{
    const ColorRGBAf former = PlayerSettingsSplashScreen::kFormerDefaultBackgroundColor;
    m_Settings->GetSplashScreen().m_SplashScreenBackgroundColor = former;
    m_Settings->productName = "old";
    // Stored once and used for both cases, so the two reads get the same bytes and differ only in
    // the version.
    serialize_test::StoredForm form = serialize_test::StoreObject(*m_Settings);
    const struct
    {
        int16_t version;
        ColorRGBAf expected;
    } cases[] = {
        {12, PlayerSettingsSplashScreen::kDefaultBackgroundColor},
        {13, former},
    };
    for (const auto& c : cases)
    {
        // The version is kept in the root node of the tree and not in the bytes, so changing it
        // there is enough to make the data count as older.
        form.tree.GetNode(0).m_Version = c.version;
        PlayerSettings* copy =
            static_cast<PlayerSettings*>(Object::Produce(nullptr, &PlayerSettings::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
        serialize_test::ReadObjectTolerantly(form, *copy);
        EXPECT_EQ(c.expected, copy->GetSplashScreen().m_SplashScreenBackgroundColor) << "version " << c.version;
        EXPECT_STREQ("old", copy->productName.c_str());
        DestroySingleObject(copy);
    }
}

TEST_F(PlayerSettingsTest, TheTypeTreeHasTheStoredFieldsTypesAndAlignment)
{
    using serialize_test::Find;
    TypeTree tree;
    TypeTreeGenerator generator(tree, kNoTransferInstructionFlags, m_Settings, m_Settings->GetClassType()->size);
    // Runs the same Transfer as reading and writing do, but the generator records names, types and
    // flags instead of moving values. The tree therefore cannot drift from the stored form unless
    // Transfer treats this transfer differently.
    m_Settings->VirtualRedirectTransfer(generator);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("Base", root.Name());
    EXPECT_STREQ("PlayerSettings", root.Type());
    EXPECT_EQ(18, root.GetNode().m_Version);

    // The fields in stored order, each followed by "<align>" exactly where the stream is aligned;
    // the byte only the binary reader reads is not described.
    std::vector<std::string> order;
    for (TypeTreeIterator field = root.Children(); !field.IsNull(); field = field.Next())
    {
        order.push_back(field.Name());
        // In the tree an align is a flag on the node before it and not a node of its own. Turning
        // the flag into a mark gives the same notation as kStoredOrder: "useOnDemandResources"
        // with the flag becomes that name followed by "<align>".
        if (field.GetNode().m_MetaFlag & kMetaAlignAfter)
            order.push_back("<align>");
    }
    EXPECT_EQ(kStoredOrder, order);

    // Each row is a path of field names from the root and the type expected at its end. The
    // elements of a list are described by one node reached through "Array" and "data", whatever
    // the list's length, so the logo record can be checked although the list is empty.
    const std::pair<std::vector<const char*>, const char*> types[] = {
        {{"productGUID"}, "GUID"},
        {{"AndroidProfiler"}, "bool"},
        {{"companyName"}, "string"},
        {{"cursorHotspot"}, "Vector2f"},
        {{"m_SplashScreenBackgroundColor"}, "ColorRGBA"},
        {{"m_SplashScreenAnimation"}, "int"},
        {{"m_SplashScreenBackgroundLandscapeUvs"}, "Rectf"},
        {{"m_SplashScreenLogos"}, "vector"},
        {{"m_SplashScreenLogos", "Array", "data"}, "SplashScreenLogo"},
        {{"m_SplashScreenLogos", "Array", "data", "logo"}, "PPtr<Sprite>"},
        {{"m_SplashScreenLogos", "Array", "data", "duration"}, "float"},
        {{"m_StackTraceTypes", "Array", "data"}, "int"},
        {{"fullscreenMode"}, "int"},
        {{"xboxSpeechDB"}, "unsigned int"},
        {{"m_SupportedAspectRatios"}, "AspectRatios"},
        {{"m_SupportedAspectRatios", "16:10"}, "bool"},
        {{"preloadedAssets", "Array", "data"}, "PPtr<Object>"},
        {{"vrSettings"}, "VRSettings"},
        {{"vrSettings", "daydream"}, "Google"},
        {{"vrSettings", "lumin", "glCacheMaxFileSize"}, "unsigned int"},
        {{"androidMaxAspectRatio"}, "float"},
        {{"framebufferDepthMemorylessMode"}, "int"},
        {{"defaultCursor"}, "PPtr<Texture2D>"},
        {{"m_HolographicTrackingLossScreen"}, "PPtr<Texture2D>"},
        {{"m_SplashScreenBackgroundLandscape"}, "PPtr<Texture2D>"},
        {{"m_SplashScreenBackgroundPortrait"}, "PPtr<Texture2D>"},
        {{"m_VirtualRealitySplashScreen"}, "PPtr<Texture2D>"},
    };
    for (const auto& [path, type] : types)
    {
        const TypeTreeIterator node = Find(tree, path);
        // A path that is not found stops the test here, before the missing node is asked for its
        // type.
        ASSERT_FALSE(node.IsNull()) << path.back();
        EXPECT_STREQ(type, node.Type()) << path.back();
    }

    // The texture and sprite references have no class here; they carry the common names.
    EXPECT_EQ(CommonStringTable::Get().Find("PPtr<Texture2D>"), Find(tree, {"defaultCursor"}).Type());
    EXPECT_EQ(12, Find(tree, {"defaultCursor"}).GetNode().m_ByteSize);
    EXPECT_EQ(CommonStringTable::Get().Find("PPtr<Sprite>"), Find(tree, {"m_SplashScreenLogos", "Array", "data", "logo"}).Type());
    EXPECT_EQ(2, Find(tree, {"m_SplashScreenBackgroundPortraitUvs"}).GetNode().m_Version);
}

TEST_F(PlayerSettingsTest, RemappingVisitsTheReferencesInStoredOrder)
{
    PlayerSettings& s = *m_Settings;
    PlayerSettingsSplashScreen& splash = s.GetSplashScreen();
    // The IDs rise in the order in which the fields are stored: the cursor, the two logos, the two
    // backgrounds, the virtual-reality screen, the tracking-loss screen and the preloaded assets.
    // A visit out of order would therefore break the rising sequence.
    s.defaultCursor = PPtr<Texture2D>(2);
    splash.m_SplashScreenLogos.resize_initialized(2);
    splash.m_SplashScreenLogos[0].logo = PPtr<Sprite>(4);
    splash.m_SplashScreenLogos[1].logo = PPtr<Sprite>(6);
    splash.m_SplashScreenBackgroundLandscape = PPtr<Texture2D>(8);
    splash.m_SplashScreenBackgroundPortrait = PPtr<Texture2D>(10);
    splash.m_VirtualRealitySplashScreen = PPtr<Texture2D>(12);
    s.m_HolographicTrackingLossScreen = PPtr<Texture2D>(14);
    s.preloadedAssets.push_back(PPtr<Object>(16));
    s.preloadedAssets.push_back(PPtr<Object>(18));

    RecordingRemap functor;
    ReferenceRemapTransfer remap(kNoTransferInstructionFlags, true);
    remap.SetGenerateIDFunctor(&functor);
    s.VirtualRedirectTransfer(remap);
    EXPECT_EQ((std::vector<InstanceID>{2, 4, 6, 8, 10, 12, 14, 16, 18}), functor.visited);
    // The pass also writes the returned IDs into the fields, both in single references and inside
    // lists: 2 has become 1002, and the last preloaded asset has gone from 18 to 1018.
    EXPECT_EQ(1002, s.defaultCursor.GetInstanceID());
    EXPECT_EQ(1006, splash.m_SplashScreenLogos[1].logo.GetInstanceID());
    EXPECT_EQ(1018, s.preloadedAssets[1].GetInstanceID());
}
