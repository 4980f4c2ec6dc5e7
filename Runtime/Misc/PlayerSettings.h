/*
 * Declares the settings object and, as templates, the routines that both read and write its stored
 * form. One transfer object travels from PlayerSettings::Transfer through the splash-screen part
 * and the nested records, and its type decides at compile time which steps for readers exist. The
 * sequence of Transfer and Align calls is the binary layout, so moving, adding or dropping one
 * shifts everything after it. Loaded values can be out of range until CheckConsistency has run,
 * and the lookup functions can give null.
 */
#pragma once
// The player settings (manager slot 0): the project-wide settings of the built player, read once
// from the game data at start-up and then queried by the screen set-up, graphics, the splash
// screen, audio, the log and the scripting bindings. Most fields concern other platforms and are
// only carried so that the stored form stays complete; they are public and read directly.
// Main thread; no lock.
#include <cstdint>
#include <type_traits>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/TransferFunctions/SerializeDeclarations.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/dynamic_array.h"

// The names are enough here, because the fields are PPtr references and not objects of these
// classes.
class Texture2D;
class Sprite;

// The two reading kinds differ from the others in one field: the binary reader reads one byte
// more after "m_MTRendering", the tolerant reader reads it by name and migrates old splash colours.
template<typename TransferFunction>
inline constexpr bool kIsBinaryReadTransfer = std::is_same_v<TransferFunction, BinaryReadTransfer>;
// A compile-time constant, so a branch under "if constexpr" vanishes for the other transfer kinds
// and may call functions that only this reader offers.
template<typename TransferFunction>
inline constexpr bool kIsTolerantReadTransfer = std::is_same_v<TransferFunction, SafeBinaryRead>;

// Enumerations are stored as 32-bit integers.
template<typename TransferFunction, typename Enum>
void TransferEnumAsInt32(TransferFunction& transfer, Enum& value, const char* name)
{
    // The local gives the transfer a real int32_t to work on, whatever enumeration the caller
    // passes; when writing, it simply carries the value out.
    int32_t stored = static_cast<int32_t>(value);
    transfer.Transfer(stored, name);
    // Only a reader has changed the local, so a writer leaves the field alone. The cast has no
    // range check: a stored 9 becomes the value 9 even if the enumeration has no name for it.
    if (transfer.IsReading())
        value = static_cast<Enum>(stored);
}

// Carried enumerations: their values are kept and written back unchanged.
enum class SplashScreenAnimation : int32_t
{
};
// The fixed underlying type makes every 32-bit number a legal value of an enumeration without
// names, which is what lets unknown values survive reading and writing.
enum class SplashScreenLogoStyle : int32_t
{
};
enum class SplashScreenDrawMode : int32_t
{
};
enum class FullscreenMode : int32_t
{
};
enum class MetroInputSource : int32_t
{
};

// Unscoped, so the names are used without a prefix, but stored through TransferEnumAsInt32 like
// the scoped ones above. Reset picks kMemorylessDepthUnused.
enum FramebufferDepthMemorylessMode : int32_t
{
    kMemorylessDepthUnused = 0,
    kMemorylessDepthAlways = 1,
    kMemorylessDepthWhenRequested = 2,
};

// Screen orientations as "defaultScreenOrientation" stores them.
enum ScreenOrientation : int32_t
{
    // The values 0 to 3 are single directions, each with its own allowed flag in PlayerSettings,
    // and they are the ones IsAutorotationAllowed accepts.
    kPortrait = 0,
    kPortraitUpsideDown = 1,
    kLandscapeRight = 2,
    kLandscapeLeft = 3,
    // The default from Reset. It stands for rotating among the allowed directions, so it must not
    // be passed to IsAutorotationAllowed, which would log an error and answer false.
    kAutoRotation = 4,
};

// One entry of the splash screen's logo list. Entries have no Reset of their own, so the member
// initialiser below is what defines a new entry's duration.
struct SplashScreenLogo
{
    static constexpr const char* kSerializedTypeName = "SplashScreenLogo";

    PPtr<Sprite> logo;
    float duration = 0.0f;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(logo, "logo");
        transfer.Transfer(duration, "duration");
        // Ends each entry on an alignment boundary, so the next entry in the list starts at a
        // regular position.
        transfer.Align();
    }
};

// All ratios are allowed by default; PlayerSettings::Reset restores that by assigning a new
// record.
struct AspectRatios
{
    static constexpr const char* kSerializedTypeName = "AspectRatios";

    bool ratio4x3 = true;
    bool ratio5x4 = true;
    bool ratio16x10 = true;
    bool ratio16x9 = true;
    bool others = true;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The stored names cannot be C++ identifiers, so they differ from the members. Reading by
        // name depends on these strings, not on the member names.
        transfer.Transfer(ratio4x3, "4:3");
        transfer.Transfer(ratio5x4, "5:4");
        transfer.Transfer(ratio16x10, "16:10");
        transfer.Transfer(ratio16x9, "16:9");
        transfer.Transfer(others, "Others");
        // The five flags are stored back to back and padded once, so the caller needs no Align of
        // its own after this record.
        transfer.Align();
    }
};

// The per-device virtual-reality records; carried only.
struct VRDeviceNone
{
    static constexpr const char* kSerializedTypeName = "DeviceNone";

    // The record has no fields, but it still needs this function because VRSettings hands it to
    // the transfer like the other devices.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
    }
};

// The flag comes last and is not padded here; VRSettings::Transfer aligns after the record.
struct VRCardboardSettings
{
    static constexpr const char* kSerializedTypeName = "Google";

    int32_t depthFormat = 0;
    bool enableTransitionView = false;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(depthFormat, "depthFormat");
        // Keeps the boundary between the integer and the flag explicit. It adds nothing if the
        // position is already aligned, but it is part of the sequence that readers and writers
        // share.
        transfer.Align();
        transfer.Transfer(enableTransitionView, "enableTransitionView");
    }
};

struct VRDaydreamSettings
{
    // The same text as in VRCardboardSettings, so it does not tell the two records apart; their
    // field names in VRSettings, "cardboard" and "daydream", do.
    static constexpr const char* kSerializedTypeName = "Google";

    int32_t depthFormat = 0;
    bool useSustainedPerformanceMode = false;
    bool enableVideoLayer = false;
    bool useProtectedVideoMemory = false;
    int32_t minimumSupportedHeadTracking = 0;
    int32_t maximumSupportedHeadTracking = 1;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(depthFormat, "depthFormat");
        transfer.Transfer(useSustainedPerformanceMode, "useSustainedPerformanceMode");
        transfer.Transfer(enableVideoLayer, "enableVideoLayer");
        transfer.Transfer(useProtectedVideoMemory, "useProtectedVideoMemory");
        // The three flags before this share one padding, which puts the next 32-bit integer back
        // on a boundary.
        transfer.Align();
        transfer.Transfer(minimumSupportedHeadTracking, "minimumSupportedHeadTracking");
        transfer.Transfer(maximumSupportedHeadTracking, "maximumSupportedHeadTracking");
    }
};

struct VRHoloLensSettings
{
    static constexpr const char* kSerializedTypeName = "HoloLens";

    // Starts at 1, while the other device records with a depthFormat start at 0.
    int32_t depthFormat = 1;
    bool depthBufferSharingEnabled = true;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // An integer and then one flag, with no Align at the end: the padding comes from
        // VRSettings::Transfer.
        transfer.Transfer(depthFormat, "depthFormat");
        transfer.Transfer(depthBufferSharingEnabled, "depthBufferSharingEnabled");
    }
};

struct VRLuminSettings
{
    static constexpr const char* kSerializedTypeName = "Lumin";

    int32_t depthFormat = 0;
    int32_t frameTiming = 2;
    bool enableGLCache = false;
    // Both cache sizes are unsigned, unlike the two integers above, so the type must stay in step
    // with what is stored.
    uint32_t glCacheMaxBlobSize = 524288;
    uint32_t glCacheMaxFileSize = 8388608;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(depthFormat, "depthFormat");
        transfer.Transfer(frameTiming, "frameTiming");
        transfer.Transfer(enableGLCache, "enableGLCache");
        // A single flag stands before two 32-bit sizes, so it is padded before they are
        // transferred.
        transfer.Align();
        transfer.Transfer(glCacheMaxBlobSize, "glCacheMaxBlobSize");
        transfer.Transfer(glCacheMaxFileSize, "glCacheMaxFileSize");
        transfer.Align();
    }
};

struct VROculusSettings
{
    static constexpr const char* kSerializedTypeName = "Oculus";

    // These initialisers are the only place where the defaults are set: PlayerSettings::Reset just
    // assigns a new VRSettings.
    bool sharedDepthBuffer = true;
    bool dashSupport = true;
    bool lowOverheadMode = false;
    bool protectedContext = false;
    bool v2Signing = false;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(sharedDepthBuffer, "sharedDepthBuffer");
        transfer.Transfer(dashSupport, "dashSupport");
        transfer.Transfer(lowOverheadMode, "lowOverheadMode");
        transfer.Transfer(protectedContext, "protectedContext");
        transfer.Transfer(v2Signing, "v2Signing");
        // One padding for all five flags; an Align between them would move the later ones to other
        // positions.
        transfer.Align();
    }
};

// Holds the device records by value, so assigning VRSettings() restores the defaults of all of
// them at once.
struct VRSettings
{
    static constexpr const char* kSerializedTypeName = "VRSettings";

    VRDeviceNone none;
    VRCardboardSettings cardboard;
    VRDaydreamSettings daydream;
    VRHoloLensSettings hololens;
    VRLuminSettings lumin;
    VROculusSettings oculus;
    bool enable360StereoCapture = false;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(none, "none");
        // An Align follows every device record, whether or not the record pads itself. Cardboard
        // and HoloLens end on an unpadded flag and depend on it; after a record that already ends
        // on a boundary it adds nothing.
        transfer.Align();
        transfer.Transfer(cardboard, "cardboard");
        transfer.Align();
        transfer.Transfer(daydream, "daydream");
        transfer.Align();
        transfer.Transfer(hololens, "hololens");
        transfer.Align();
        transfer.Transfer(lumin, "lumin");
        transfer.Align();
        transfer.Transfer(oculus, "oculus");
        transfer.Align();
        // Left unpadded here; PlayerSettings::Transfer aligns right after vrSettings.
        transfer.Transfer(enable360StereoCapture, "enable360StereoCapture");
    }
};

// Declared ahead because the splash-screen part keeps a pointer to its owner, whose class in turn
// contains that part by value.
class PlayerSettings;

// The splash-screen part of the settings. Its fields are stored at the level of the settings
// themselves, not inside a node of their own.
class PlayerSettingsSplashScreen
{
public:
    // The former default background colour (34, 44, 54)/255, replaced when read from old data.
    static constexpr ColorRGBAf kFormerDefaultBackgroundColor{34.0f / 255.0f, 44.0f / 255.0f, 54.0f / 255.0f, 1.0f};
    // Written as parts of 255, giving about (0.137, 0.122, 0.125) with full alpha.
    static constexpr ColorRGBAf kDefaultBackgroundColor{35.0f / 255.0f, 31.0f / 255.0f, 32.0f / 255.0f, 1.0f};
    // The last stored version that may carry the former default colour.
    static constexpr int32_t kLastVersionWithFormerColor = 12;

    // Stores the owner and sets up the list, but gives the flags and numbers no values; Reset must
    // run before they are read, which the PlayerSettings constructor sees to.
    explicit PlayerSettingsSplashScreen(PlayerSettings* owner, MemLabelId label)
        : m_SplashScreenLogos(label)
        , m_Owner(owner)
    {
    }

    // Restores the defaults of this part only; PlayerSettings::Reset calls it before setting its
    // own fields.
    void Reset();

    bool GetShowVuzadSplashScreen() const { return m_ShowVuzadSplashScreen; }
    bool GetShowVuzadSplashLogo() const { return m_ShowVuzadSplashLogo; }
    // Never negative.
    float GetSplashScreenOverlayOpacity() const { return m_SplashScreenOverlayOpacity < 0.0f ? 0.0f : m_SplashScreenOverlayOpacity; }
    float GetSplashScreenBackgroundLandscapeAspect() const { return m_SplashScreenBackgroundLandscapeAspect; }
    float GetSplashScreenBackgroundPortraitAspect() const { return m_SplashScreenBackgroundPortraitAspect; }
    // A reference into this object: it ends with the settings object and shows new values if the
    // settings are read again.
    const Rectf& GetSplashScreenBackgroundLandscapeUvs() const { return m_SplashScreenBackgroundLandscapeUvs; }
    const Rectf& GetSplashScreenBackgroundPortraitUvs() const { return m_SplashScreenBackgroundPortraitUvs; }
    // Hands out the ID held by the reference and not a texture pointer, so the caller does the
    // lookup and has to deal with a missing texture.
    InstanceID GetSplashScreenBackgroundLandscape() const { return m_SplashScreenBackgroundLandscape.GetInstanceID(); }
    InstanceID GetSplashScreenBackgroundPortrait() const { return m_SplashScreenBackgroundPortrait.GetInstanceID(); }
    PlayerSettings* GetOwner() const { return m_Owner; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The fields are public and follow the order in which Transfer stores them.
    ColorRGBAf m_SplashScreenBackgroundColor;
    bool m_ShowVuzadSplashScreen;
    bool m_ShowVuzadSplashLogo;
    // May hold a negative number as loaded; code that needs the lower limit must use
    // GetSplashScreenOverlayOpacity, which turns -0.5 into 0.
    float m_SplashScreenOverlayOpacity;
    SplashScreenAnimation m_SplashScreenAnimation;
    SplashScreenLogoStyle m_SplashScreenLogoStyle;
    SplashScreenDrawMode m_SplashScreenDrawMode;
    float m_SplashScreenBackgroundAnimationZoom;
    float m_SplashScreenLogoAnimationZoom;
    float m_SplashScreenBackgroundLandscapeAspect;
    float m_SplashScreenBackgroundPortraitAspect;
    Rectf m_SplashScreenBackgroundLandscapeUvs;
    Rectf m_SplashScreenBackgroundPortraitUvs;
    // Reset empties this list, unlike the texture references below it, which keep their values.
    dynamic_array<SplashScreenLogo> m_SplashScreenLogos;
    PPtr<Texture2D> m_SplashScreenBackgroundLandscape;
    PPtr<Texture2D> m_SplashScreenBackgroundPortrait;
    PPtr<Texture2D> m_VirtualRealitySplashScreen;

private:
    // Not owned and not stored. The part is a member of the object it points to, so the pointer
    // stays good for as long as the part exists.
    PlayerSettings* m_Owner;
};

// Values arrive in three steps: the constructor sets defaults, Transfer overwrites them, and
// CheckConsistency repairs what was out of range. AwakeFromLoad belongs after these, since it
// passes values on to the cursor and the log.
class PlayerSettings : public GlobalGameManager
{
    VZ_DECLARE_OBJECT_CLASS(PlayerSettings, GlobalGameManager)

    static constexpr int32_t kSerializedVersion = 18;
    // The list positions 0 to 5 are the log kinds that AwakeFromLoad passes to
    // SetStackTraceLogType.
    static constexpr size_t kStackTraceTypeCount = 6;
    // Limits for a checked value, not for the default: Reset sets 0, and CheckConsistency turns
    // that into 30.
    static constexpr int32_t kMinTargetPixelDensity = 30;
    static constexpr int32_t kMaxTargetPixelDensity = 1000;
    // Unsigned like the field it limits, so the comparison in CheckConsistency mixes no signs.
    static constexpr uint32_t kMaxPresentImmediateThreshold = 100;

    // Passes the label to the base, the splash-screen part and the three lists, and leaves the
    // object with its defaults set.
    explicit PlayerSettings(MemLabelId label);

    // Sets the defaults; strings, the GUID and references whose default is empty are left alone,
    // and the stack-trace list keeps its entries while it is brought to six.
    void Reset() override;
    // Repairs loaded values: the colour space to 0 or 1, the pixel density to 30-1000, the
    // stack-trace list to six entries, the present threshold to at most 100.
    void CheckConsistency() override;
    // Applies the stored stack-trace settings to the log (a command-line override stays in force).
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // A plain cast without a test, so the result is sure to be gamma or linear only after
    // CheckConsistency.
    ColorSpace GetColorSpaceSetting() const { return static_cast<ColorSpace>(m_ActiveColorSpace); }
    // Whether the orientation (0-3, see ScreenOrientation) may be rotated to; any other value
    // logs "orientation out of range" and gives false.
    bool IsAutorotationAllowed(int32_t orientation) const;
    // Stores the URL the application was opened with and, while scripting runs, tells the scripts.
    void StoreDeepLinkURL(const core::string& url);
    // Empty until StoreDeepLinkURL has been called with a URL. Neither Reset nor a load of the
    // settings clears or changes it.
    const core::string& GetAbsoluteURL() const { return m_AbsoluteURL; }

    PlayerSettingsSplashScreen& GetSplashScreen() { return m_SplashScreen; }
    const PlayerSettingsSplashScreen& GetSplashScreen() const { return m_SplashScreen; }

    VZ_DECLARE_OBJECT_SERIALIZE()

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Registers the fields' former names with tolerant reading.
    static void InitializeClass();

    // Serialized fields, in stored order.
    GUID productGUID;
    // From here on, flags and numbers have no initialisers. A new one needs a default in Reset
    // and, if it is to be stored, a line in Transfer at the matching place.
    bool AndroidProfiler;
    bool AndroidFilterTouchesWhenObscured;
    bool AndroidEnableSustainedPerformanceMode;
    // Holds a ScreenOrientation value as a plain integer; CheckConsistency does not limit it, so a
    // reader of the field must expect other numbers.
    int32_t defaultScreenOrientation;
    int32_t targetDevice;
    bool useOnDemandResources;
    int32_t accelerometerFrequency;
    core::string companyName;
    core::string productName;
    // Passed to SetDefaultCursor together with the hotspot in AwakeFromLoad, so changing either
    // field later has no effect on the cursor by itself.
    PPtr<Texture2D> defaultCursor;
    Vector2f cursorHotspot;
    // (the splash-screen fields)
    PPtr<Texture2D> m_HolographicTrackingLossScreen;
    int32_t defaultScreenWidth;
    int32_t defaultScreenHeight;
    int32_t defaultScreenWidthWeb;
    int32_t defaultScreenHeightWeb;
    int32_t m_StereoRenderingPath;
    // An integer and not a ColorSpace, so any stored number can be loaded first and clamped
    // afterwards.
    int32_t m_ActiveColorSpace;
    bool m_MTRendering;
    bool mobileMTRenderingBaked; // read only, never written
    // The position is the log kind and the entry is its stack-trace type, for example 1 for
    // script-only traces.
    dynamic_array<int32_t> m_StackTraceTypes;
    // Signed, as the default is -1.
    int32_t iosShowActivityIndicatorOnLoading;
    int32_t androidShowActivityIndicatorOnLoading;
    int32_t displayResolutionDialog;
    bool iosUseCustomAppBackgroundBehavior;
    bool iosAllowHTTPDownload;
    // This flag and the next three answer IsAutorotationAllowed, one for each direction. Reset
    // allows all four.
    bool allowedAutorotateToPortrait;
    bool allowedAutorotateToPortraitUpsideDown;
    bool allowedAutorotateToLandscapeRight;
    bool allowedAutorotateToLandscapeLeft;
    bool useOSAutorotation;
    bool use32BitDisplayBuffer;
    bool preserveFramebufferAlpha;
    bool disableDepthAndStencilBuffers;
    bool androidStartInFullscreen;
    bool androidRenderOutsideSafeArea;
    bool androidUseSwappy;
    int32_t androidBlitType;
    bool defaultIsNativeResolution;
    bool macRetinaSupport;
    bool runInBackground;
    bool captureSingleScreen;
    bool muteOtherAudioSources;
    bool prepareIOSForRecording;        // stored as "Prepare IOS For Recording"
    bool forceIOSSpeakersWhenRecording; // stored as "Force IOS Speakers When Recording"
    int32_t deferSystemGesturesMode;
    bool hideHomeButton;
    bool submitAnalytics;
    bool usePlayerLog;
    bool bakeCollisionMeshes;
    bool forceSingleInstance;
    bool useFlipModelSwapchain;
    bool resizableWindow;
    core::string macAppStoreCategory;
    bool gpuSkinning;
    bool graphicsJobs;
    bool xboxPIXTextureCapture;
    bool xboxEnableAvatar;
    bool xboxEnableKinect;
    bool xboxEnableKinectAutoTracking;
    bool xboxEnableFitness;
    bool visibleInBackground;
    bool allowFullscreenSwitch;
    int32_t graphicsJobMode;
    FullscreenMode fullscreenMode;
    uint32_t xboxSpeechDB;
    bool xboxEnableHeadOrientation;
    bool xboxEnableGuest;
    bool xboxEnablePIXSampling;
    bool metalFramebufferOnly;
    int32_t xboxOneResolution;
    int32_t xboxOneSResolution;
    int32_t xboxOneXResolution;
    int32_t xboxOneMonoLoggingLevel;
    int32_t xboxOneLoggingLevel;
    bool xboxOneDisableEsram;
    // Limited to 100 by CheckConsistency; lower values, 0 included, pass unchanged.
    uint32_t xboxOnePresentImmediateThreshold;
    int32_t switchQueueCommandMemory;
    int32_t switchQueueControlMemory;
    int32_t switchQueueComputeMemory;
    int32_t switchNVNShaderPoolsGranularity;
    int32_t switchNVNDefaultPoolsGranularity;
    int32_t switchNVNOtherPoolsGranularity;
    bool vulkanEnableSetSRGBWrite;
    AspectRatios m_SupportedAspectRatios;
    core::string bundleVersion;
    // References to objects of any class, unlike the texture references above. Reset empties the
    // list.
    dynamic_array<PPtr<Object>> preloadedAssets;
    MetroInputSource metroInputSource;
    bool wsaTransparentSwapchain;
    bool m_HolographicPauseOnTrackingLoss;
    bool xboxOneDisableKinectGpuReservation;
    bool xboxOneEnable7thCore;
    VRSettings vrSettings;
    bool isWsaHolographicRemotingEnabled;
    bool protectGraphicsMemory;
    bool enableFrameTimingStats;
    bool useHDRDisplay;
    // Reset leaves one entry, 0, but a loaded list replaces it and its length is not checked.
    dynamic_array<int32_t> m_ColorGamuts;
    // Between 30 and 1000 once CheckConsistency has run; before that it can be 0, the default.
    int32_t targetPixelDensity;
    int32_t resolutionScalingMode;
    int32_t androidSupportedAspectRatio;
    float androidMaxAspectRatio;
    // Reset does not touch this string or the project and organization strings below, so they keep
    // earlier contents.
    core::string cloudProjectId;
    FramebufferDepthMemorylessMode framebufferDepthMemorylessMode;
    core::string projectName;
    core::string organizationId;
    bool cloudEnabled;
    bool enableNativePlatformBackendsForNewInputSystem;
    bool disableOldInputManagerSupport;
    bool legacyClampBlendShapeWeights;

private:
    // Declared at the end but stored in the middle, between cursorHotspot and
    // m_HolographicTrackingLossScreen: the order in Transfer counts, not the order of members.
    PlayerSettingsSplashScreen m_SplashScreen;
    core::string m_AbsoluteURL; // not serialized
};

// The player settings in manager slot 0; null before they exist.
PlayerSettings* GetPlayerSettingsPtr();
// Gives the same result as GetPlayerSettingsPtr, null included, so callers have to test it as
// well.
PlayerSettings* GetPlayerSettings();
// The colour space of the player settings, kUninitializedColorSpace before they exist.
ColorSpace GetActiveColorSpace();

// How scripts learn of a deep link: by default the managed "Application.InvokeDeepLinkActivated"
// is invoked with the URL; another handler replaces that, null restores it.
typedef void (*DeepLinkActivatedHandler)(const core::string& url);
// Affects later calls of StoreDeepLinkURL only: a URL stored earlier is not delivered again to the
// new handler. No handler is called while there is no scripting manager.
void SetDeepLinkActivatedHandler(DeepLinkActivatedHandler handler);

// Reads or writes these fields straight into the owner's sequence. It sets no version of its own,
// so the version test below refers to the one PlayerSettings declares.
template<typename TransferFunction>
void PlayerSettingsSplashScreen::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_SplashScreenBackgroundColor, "m_SplashScreenBackgroundColor");
    if constexpr (kIsTolerantReadTransfer<TransferFunction>)
    {
        // Must follow the read of the colour. Data of version 12 with (34, 44, 54)/255 gets the
        // new default; the same colour in version 13 stays, as does any colour that is not exactly
        // equal to the former default.
        if (transfer.IsVersionAtMost(kLastVersionWithFormerColor) && m_SplashScreenBackgroundColor == kFormerDefaultBackgroundColor)
            m_SplashScreenBackgroundColor = kDefaultBackgroundColor;
    }
    transfer.Transfer(m_ShowVuzadSplashScreen, "m_ShowVuzadSplashScreen");
    transfer.Transfer(m_ShowVuzadSplashLogo, "m_ShowVuzadSplashLogo");
    // Pads the two flags so that the opacity, a float, starts on a boundary.
    transfer.Align();
    transfer.Transfer(m_SplashScreenOverlayOpacity, "m_SplashScreenOverlayOpacity");
    TransferEnumAsInt32(transfer, m_SplashScreenAnimation, "m_SplashScreenAnimation");
    TransferEnumAsInt32(transfer, m_SplashScreenLogoStyle, "m_SplashScreenLogoStyle");
    TransferEnumAsInt32(transfer, m_SplashScreenDrawMode, "m_SplashScreenDrawMode");
    transfer.Align();
    transfer.Transfer(m_SplashScreenBackgroundAnimationZoom, "m_SplashScreenBackgroundAnimationZoom");
    transfer.Transfer(m_SplashScreenLogoAnimationZoom, "m_SplashScreenLogoAnimationZoom");
    transfer.Transfer(m_SplashScreenBackgroundLandscapeAspect, "m_SplashScreenBackgroundLandscapeAspect");
    transfer.Transfer(m_SplashScreenBackgroundPortraitAspect, "m_SplashScreenBackgroundPortraitAspect");
    transfer.Transfer(m_SplashScreenBackgroundLandscapeUvs, "m_SplashScreenBackgroundLandscapeUvs");
    transfer.Transfer(m_SplashScreenBackgroundPortraitUvs, "m_SplashScreenBackgroundPortraitUvs");
    transfer.Transfer(m_SplashScreenLogos, "m_SplashScreenLogos");
    // Needed for the list as a whole, in addition to the Align that ends each logo.
    transfer.Align();
    transfer.Transfer(m_SplashScreenBackgroundLandscape, "m_SplashScreenBackgroundLandscape");
    transfer.Transfer(m_SplashScreenBackgroundPortrait, "m_SplashScreenBackgroundPortrait");
    transfer.Transfer(m_VirtualRealitySplashScreen, "m_VirtualRealitySplashScreen");
}

// The one description of the stored form for every transfer kind. Since the binary form depends on
// the sequence alone, a field added or moved here makes existing data unreadable from that point
// on unless the data is produced again.
template<typename TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    // The base class's fields come first in the stored form.
    Super::Transfer(transfer);
    // Declared before the fields, because the splash-screen part asks for the stored version while
    // it is being read.
    transfer.SetVersion(kSerializedVersion);

    transfer.Transfer(productGUID, "productGUID");
    transfer.Transfer(AndroidProfiler, "AndroidProfiler");
    transfer.Transfer(AndroidFilterTouchesWhenObscured, "AndroidFilterTouchesWhenObscured");
    transfer.Transfer(AndroidEnableSustainedPerformanceMode, "AndroidEnableSustainedPerformanceMode");
    // The three flags above are padded together; the integer after them would otherwise start in
    // the middle of a boundary.
    transfer.Align();
    transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(targetDevice, "targetDevice");
    transfer.Transfer(useOnDemandResources, "useOnDemandResources");
    transfer.Align();
    transfer.Transfer(accelerometerFrequency, "accelerometerFrequency");
    transfer.Align();
    transfer.Transfer(companyName, "companyName");
    transfer.Transfer(productName, "productName");
    transfer.Transfer(defaultCursor, "defaultCursor");
    transfer.Transfer(cursorHotspot, "cursorHotspot");

    // Called directly and not through transfer.Transfer with a name, which is what keeps these
    // fields at the level of the settings.
    m_SplashScreen.Transfer(transfer);

    transfer.Transfer(m_HolographicTrackingLossScreen, "m_HolographicTrackingLossScreen");
    transfer.Transfer(defaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(defaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(defaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(defaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_StereoRenderingPath, "m_StereoRenderingPath");
    transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
    transfer.Transfer(m_MTRendering, "m_MTRendering");
    // A writer skips this step, so what it produces has no field of this name and the tolerant
    // reader then finds none. The binary reader takes the byte next to m_MTRendering, which would
    // otherwise be passed over as padding.
    if constexpr (kIsBinaryReadTransfer<TransferFunction> || kIsTolerantReadTransfer<TransferFunction>)
        transfer.Transfer(mobileMTRenderingBaked, "mobileMTRenderingBaked");
    // Brings both cases back together: a writer has put one flag since the last integer and a
    // reader has taken two, and after the padding both stand at the same position.
    transfer.Align();
    // The list goes through with whatever length it has; bringing it to six entries is left to
    // CheckConsistency.
    transfer.Transfer(m_StackTraceTypes, "m_StackTraceTypes");
    transfer.Transfer(iosShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(androidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    transfer.Transfer(displayResolutionDialog, "displayResolutionDialog");
    transfer.Transfer(iosUseCustomAppBackgroundBehavior, "iosUseCustomAppBackgroundBehavior");
    transfer.Transfer(iosAllowHTTPDownload, "iosAllowHTTPDownload");
    transfer.Transfer(allowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    transfer.Transfer(allowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(allowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    transfer.Transfer(allowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(useOSAutorotation, "useOSAutorotation");
    transfer.Transfer(use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(preserveFramebufferAlpha, "preserveFramebufferAlpha");
    transfer.Transfer(disableDepthAndStencilBuffers, "disableDepthAndStencilBuffers");
    transfer.Transfer(androidStartInFullscreen, "androidStartInFullscreen");
    transfer.Transfer(androidRenderOutsideSafeArea, "androidRenderOutsideSafeArea");
    transfer.Transfer(androidUseSwappy, "androidUseSwappy");
    // Covers the thirteen flags from iosUseCustomAppBackgroundBehavior on. Another flag among them
    // would move the ones behind it, even if the total after padding stayed the same.
    transfer.Align();
    transfer.Transfer(androidBlitType, "androidBlitType");
    transfer.Align();
    transfer.Transfer(defaultIsNativeResolution, "defaultIsNativeResolution");
    transfer.Transfer(macRetinaSupport, "macRetinaSupport");
    transfer.Transfer(runInBackground, "runInBackground");
    transfer.Transfer(captureSingleScreen, "captureSingleScreen");
    transfer.Transfer(muteOtherAudioSources, "muteOtherAudioSources");
    // The stored name, with its spaces, is what reading by name matches; renaming the member does
    // no harm, changing this string does.
    transfer.Transfer(prepareIOSForRecording, "Prepare IOS For Recording");
    transfer.Transfer(forceIOSSpeakersWhenRecording, "Force IOS Speakers When Recording");
    transfer.Align();
    transfer.Transfer(deferSystemGesturesMode, "deferSystemGesturesMode");
    transfer.Transfer(hideHomeButton, "hideHomeButton");
    transfer.Transfer(submitAnalytics, "submitAnalytics");
    transfer.Transfer(usePlayerLog, "usePlayerLog");
    transfer.Transfer(bakeCollisionMeshes, "bakeCollisionMeshes");
    transfer.Transfer(forceSingleInstance, "forceSingleInstance");
    transfer.Transfer(useFlipModelSwapchain, "useFlipModelSwapchain");
    transfer.Transfer(resizableWindow, "resizableWindow");
    // Pads the seven flags that start at hideHomeButton before the string that follows.
    transfer.Align();
    transfer.Transfer(macAppStoreCategory, "macAppStoreCategory");
    transfer.Transfer(gpuSkinning, "gpuSkinning");
    transfer.Transfer(graphicsJobs, "graphicsJobs");
    transfer.Transfer(xboxPIXTextureCapture, "xboxPIXTextureCapture");
    transfer.Transfer(xboxEnableAvatar, "xboxEnableAvatar");
    transfer.Transfer(xboxEnableKinect, "xboxEnableKinect");
    transfer.Transfer(xboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    transfer.Transfer(xboxEnableFitness, "xboxEnableFitness");
    transfer.Transfer(visibleInBackground, "visibleInBackground");
    transfer.Transfer(allowFullscreenSwitch, "allowFullscreenSwitch");
    transfer.Align();
    transfer.Transfer(graphicsJobMode, "graphicsJobMode");
    // Goes through the helper because its field is a scoped enumeration, whereas graphicsJobMode
    // above is already an int32_t.
    TransferEnumAsInt32(transfer, fullscreenMode, "fullscreenMode");
    transfer.Align();
    transfer.Transfer(xboxSpeechDB, "xboxSpeechDB");
    transfer.Transfer(xboxEnableHeadOrientation, "xboxEnableHeadOrientation");
    // This flag and the next three are each padded separately. Without the Align between them they
    // would move together into neighbouring bytes and no longer match the stored positions.
    transfer.Align();
    transfer.Transfer(xboxEnableGuest, "xboxEnableGuest");
    transfer.Align();
    transfer.Transfer(xboxEnablePIXSampling, "xboxEnablePIXSampling");
    transfer.Align();
    transfer.Transfer(metalFramebufferOnly, "metalFramebufferOnly");
    transfer.Align();
    transfer.Transfer(xboxOneResolution, "xboxOneResolution");
    transfer.Transfer(xboxOneSResolution, "xboxOneSResolution");
    transfer.Transfer(xboxOneXResolution, "xboxOneXResolution");
    transfer.Transfer(xboxOneMonoLoggingLevel, "xboxOneMonoLoggingLevel");
    transfer.Transfer(xboxOneLoggingLevel, "xboxOneLoggingLevel");
    transfer.Transfer(xboxOneDisableEsram, "xboxOneDisableEsram");
    // The lone flag after five integers is padded so that the threshold starts on a boundary.
    transfer.Align();
    transfer.Transfer(xboxOnePresentImmediateThreshold, "xboxOnePresentImmediateThreshold");
    transfer.Transfer(switchQueueCommandMemory, "switchQueueCommandMemory");
    transfer.Transfer(switchQueueControlMemory, "switchQueueControlMemory");
    transfer.Transfer(switchQueueComputeMemory, "switchQueueComputeMemory");
    transfer.Transfer(switchNVNShaderPoolsGranularity, "switchNVNShaderPoolsGranularity");
    transfer.Transfer(switchNVNDefaultPoolsGranularity, "switchNVNDefaultPoolsGranularity");
    transfer.Transfer(switchNVNOtherPoolsGranularity, "switchNVNOtherPoolsGranularity");
    transfer.Align();
    transfer.Transfer(vulkanEnableSetSRGBWrite, "vulkanEnableSetSRGBWrite");
    transfer.Align();
    // No Align is needed before bundleVersion, as AspectRatios::Transfer ends with one.
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    transfer.Transfer(bundleVersion, "bundleVersion");
    transfer.Transfer(preloadedAssets, "preloadedAssets");
    TransferEnumAsInt32(transfer, metroInputSource, "metroInputSource");
    transfer.Transfer(wsaTransparentSwapchain, "wsaTransparentSwapchain");
    // Pads the single flag above, so the next group of three flags starts on a boundary instead of
    // directly behind it.
    transfer.Align();
    transfer.Transfer(m_HolographicPauseOnTrackingLoss, "m_HolographicPauseOnTrackingLoss");
    transfer.Transfer(xboxOneDisableKinectGpuReservation, "xboxOneDisableKinectGpuReservation");
    transfer.Transfer(xboxOneEnable7thCore, "xboxOneEnable7thCore");
    transfer.Align();
    transfer.Transfer(vrSettings, "vrSettings");
    // Required by the last field of VRSettings, a flag that the record leaves unpadded.
    transfer.Align();
    transfer.Transfer(isWsaHolographicRemotingEnabled, "isWsaHolographicRemotingEnabled");
    transfer.Align();
    transfer.Transfer(protectGraphicsMemory, "protectGraphicsMemory");
    transfer.Transfer(enableFrameTimingStats, "enableFrameTimingStats");
    transfer.Align();
    transfer.Transfer(useHDRDisplay, "useHDRDisplay");
    // useHDRDisplay is padded apart from the two flags before it, so these three flags take two
    // aligned groups and not one.
    transfer.Align();
    transfer.Transfer(m_ColorGamuts, "m_ColorGamuts");
    transfer.Transfer(targetPixelDensity, "targetPixelDensity");
    transfer.Transfer(resolutionScalingMode, "resolutionScalingMode");
    transfer.Transfer(androidSupportedAspectRatio, "androidSupportedAspectRatio");
    transfer.Transfer(androidMaxAspectRatio, "androidMaxAspectRatio");
    transfer.Align();
    transfer.Transfer(cloudProjectId, "cloudProjectId");
    // Stored between two strings, away from the other graphics fields; its place here, not its
    // subject, decides where a reader finds it.
    TransferEnumAsInt32(transfer, framebufferDepthMemorylessMode, "framebufferDepthMemorylessMode");
    transfer.Transfer(projectName, "projectName");
    transfer.Transfer(organizationId, "organizationId");
    // The last four flags end the object without an Align, so a field appended after them would
    // start directly behind the fourth flag.
    transfer.Transfer(cloudEnabled, "cloudEnabled");
    transfer.Transfer(enableNativePlatformBackendsForNewInputSystem, "enableNativePlatformBackendsForNewInputSystem");
    transfer.Transfer(disableOldInputManagerSupport, "disableOldInputManagerSupport");
    transfer.Transfer(legacyClampBlendShapeWeights, "legacyClampBlendShapeWeights");
}
