/*
 * Gives the player settings their defaults, repairs loaded values, passes some of them on to other
 * systems and finds the settings object for callers. The constructor runs Reset, so data read
 * later overwrites a full set of defaults; CheckConsistency then brings what was read into range,
 * and AwakeFromLoad hands on the cursor and the stack-trace types. The lookup functions go through
 * the manager table and give a defined answer when nothing is there. Deep links take a path of
 * their own, through one file-level handler pointer that is shared by the whole process.
 */
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/CoreScriptingInvokers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TransferNameConversions.h"

VZ_DEFINE_OBJECT_CLASS(PlayerSettings)
VZ_IMPLEMENT_OBJECT_SERIALIZE(PlayerSettings)

namespace
{
// Gives the default delivery a plain function address, used both as the pointer's first value and
// when SetDeepLinkActivatedHandler gets null.
void DeliverDeepLinkToScripts(const core::string& url)
{
    InvokeScriptingDeepLinkActivated(url);
}

// Holds one handler at a time: setting another drops the earlier one.
DeepLinkActivatedHandler s_DeepLinkActivatedHandler = &DeliverDeepLinkToScripts;

// Brings the list to six entries; entries added are 1 (script-only stack traces).
void ResizeStackTraceTypes(dynamic_array<int32_t>& types)
{
    // Resizing uses this value for new entries only: a list {0, 2} becomes {0, 2, 1, 1, 1, 1}, and
    // a list of eight loses its last two.
    const int32_t added = kStackTraceLogScriptOnly;
    types.resize_initialized(PlayerSettings::kStackTraceTypeCount, added);
}
}

// Leaves the owner and the three texture references untouched, so a Reset of a loaded object keeps
// those references.
void PlayerSettingsSplashScreen::Reset()
{
    // The same constant replaces the former default colour when old data is read, so both paths
    // end at one value.
    m_SplashScreenBackgroundColor = kDefaultBackgroundColor;
    m_ShowVuzadSplashScreen = true;
    m_ShowVuzadSplashLogo = true;
    m_SplashScreenOverlayOpacity = 1.0f;
    // These enumerations have no named values, so the defaults are cast from plain numbers.
    m_SplashScreenAnimation = SplashScreenAnimation(1);
    m_SplashScreenLogoStyle = SplashScreenLogoStyle(1);
    m_SplashScreenDrawMode = SplashScreenDrawMode(0);
    m_SplashScreenBackgroundAnimationZoom = 1.0f;
    m_SplashScreenLogoAnimationZoom = 1.0f;
    m_SplashScreenBackgroundLandscapeAspect = 1.0f;
    m_SplashScreenBackgroundPortraitAspect = 1.0f;
    // From 0 to 1 on both axes, which is the whole texture.
    m_SplashScreenBackgroundLandscapeUvs = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_SplashScreenBackgroundPortraitUvs = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_SplashScreenLogos.clear();
}

// The splash-screen part receives a pointer to an object still under construction; that is fine as
// long as its constructor only stores the pointer, as it does now.
PlayerSettings::PlayerSettings(MemLabelId label)
    : GlobalGameManager(label)
    , productGUID()
    , cursorHotspot(0.0f, 0.0f)
    , m_StackTraceTypes(label)
    , preloadedAssets(label)
    , m_ColorGamuts(label)
    , m_SplashScreen(this, label)
{
    // The flags and numbers have no initialisers in the class, so this call gives them their first
    // values. In a constructor the virtual call runs this class's Reset, not that of a derived
    // class.
    Reset();
}

void PlayerSettings::Reset()
{
    Super::Reset();
    m_SplashScreen.Reset();

    AndroidProfiler = false;
    AndroidFilterTouchesWhenObscured = false;
    AndroidEnableSustainedPerformanceMode = false;
    defaultScreenOrientation = kAutoRotation;
    targetDevice = 2;
    useOnDemandResources = false;
    accelerometerFrequency = 60;
    defaultScreenWidth = 1024;
    defaultScreenHeight = 768;
    defaultScreenWidthWeb = 960;
    defaultScreenHeightWeb = 600;
    m_StereoRenderingPath = 0;
    m_ActiveColorSpace = kGammaColorSpace;
    m_MTRendering = true;
    mobileMTRenderingBaked = false;
    // Called from the constructor the list is still empty, so all six entries become 1.
    ResizeStackTraceTypes(m_StackTraceTypes);
    iosShowActivityIndicatorOnLoading = -1;
    androidShowActivityIndicatorOnLoading = -1;
    displayResolutionDialog = 0;
    iosUseCustomAppBackgroundBehavior = false;
    iosAllowHTTPDownload = true;
    allowedAutorotateToPortrait = true;
    allowedAutorotateToPortraitUpsideDown = true;
    allowedAutorotateToLandscapeRight = true;
    allowedAutorotateToLandscapeLeft = true;
    useOSAutorotation = true;
    use32BitDisplayBuffer = true;
    preserveFramebufferAlpha = false;
    disableDepthAndStencilBuffers = false;
    androidStartInFullscreen = true;
    androidRenderOutsideSafeArea = true;
    androidUseSwappy = false;
    androidBlitType = 0;
    defaultIsNativeResolution = true;
    macRetinaSupport = true;
    runInBackground = false;
    captureSingleScreen = false;
    muteOtherAudioSources = false;
    prepareIOSForRecording = false;
    forceIOSSpeakersWhenRecording = false;
    deferSystemGesturesMode = 0;
    hideHomeButton = false;
    submitAnalytics = true;
    usePlayerLog = true;
    bakeCollisionMeshes = false;
    forceSingleInstance = false;
    useFlipModelSwapchain = true;
    resizableWindow = false;
    macAppStoreCategory = "public.app-category.games";
    gpuSkinning = false;
    graphicsJobs = false;
    xboxPIXTextureCapture = false;
    xboxEnableAvatar = false;
    xboxEnableKinect = false;
    xboxEnableKinectAutoTracking = false;
    xboxEnableFitness = false;
    visibleInBackground = true;
    allowFullscreenSwitch = true;
    graphicsJobMode = 0;
    fullscreenMode = FullscreenMode(1);
    xboxSpeechDB = 0;
    xboxEnableHeadOrientation = false;
    xboxEnableGuest = false;
    xboxEnablePIXSampling = false;
    metalFramebufferOnly = false;
    xboxOneResolution = 0;
    xboxOneSResolution = 0;
    xboxOneXResolution = 3;
    xboxOneMonoLoggingLevel = 0;
    xboxOneLoggingLevel = 1;
    xboxOneDisableEsram = false;
    xboxOnePresentImmediateThreshold = 0;
    switchQueueCommandMemory = 1048576;
    switchQueueControlMemory = 16384;
    switchQueueComputeMemory = 262144;
    switchNVNShaderPoolsGranularity = 33554432;
    switchNVNDefaultPoolsGranularity = 16777216;
    switchNVNOtherPoolsGranularity = 16777216;
    vulkanEnableSetSRGBWrite = false;
    // Assigning a fresh record takes the defaults from its member initialisers, so they are
    // changed in the record and not here. The same goes for vrSettings below.
    m_SupportedAspectRatios = AspectRatios();
    bundleVersion = "1.0";
    preloadedAssets.clear();
    metroInputSource = MetroInputSource(0);
    wsaTransparentSwapchain = false;
    m_HolographicPauseOnTrackingLoss = true;
    xboxOneDisableKinectGpuReservation = true;
    xboxOneEnable7thCore = true;
    vrSettings = VRSettings();
    isWsaHolographicRemotingEnabled = false;
    protectGraphicsMemory = false;
    enableFrameTimingStats = false;
    useHDRDisplay = false;
    // Emptied first, so a repeated Reset leaves exactly one entry and does not add another each
    // time.
    m_ColorGamuts.clear();
    m_ColorGamuts.push_back(0);
    // Lies below the range that CheckConsistency accepts, so a value still 0 at that check becomes
    // 30.
    targetPixelDensity = 0;
    resolutionScalingMode = 0;
    androidSupportedAspectRatio = 1;
    androidMaxAspectRatio = 2.1f;
    framebufferDepthMemorylessMode = kMemorylessDepthUnused;
    cloudEnabled = false;
    enableNativePlatformBackendsForNewInputSystem = false;
    disableOldInputManagerSupport = false;
    legacyClampBlendShapeWeights = false;
}

void PlayerSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // The field is a plain integer and can hold whatever was stored: -3 becomes kGammaColorSpace
    // and 7 becomes kLinearColorSpace.
    if (m_ActiveColorSpace < kGammaColorSpace)
        m_ActiveColorSpace = kGammaColorSpace;
    else if (m_ActiveColorSpace > kLinearColorSpace)
        m_ActiveColorSpace = kLinearColorSpace;

    // Both ends are allowed values: 20 becomes 30, 30 stays, 1200 becomes 1000.
    if (targetPixelDensity < kMinTargetPixelDensity)
        targetPixelDensity = kMinTargetPixelDensity;
    else if (targetPixelDensity > kMaxTargetPixelDensity)
        targetPixelDensity = kMaxTargetPixelDensity;

    // Catches lists that are too long as well as too short, as AwakeFromLoad uses the position in
    // the list as the log kind.
    if (m_StackTraceTypes.size() != kStackTraceTypeCount)
        ResizeStackTraceTypes(m_StackTraceTypes);

    // The field is unsigned, so only the upper end needs a test: 250 becomes 100.
    if (xboxOnePresentImmediateThreshold > kMaxPresentImmediateThreshold)
        xboxOnePresentImmediateThreshold = kMaxPresentImmediateThreshold;
}

void PlayerSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The cursor is passed on by instance ID together with its hotspot; no texture pointer is
    // fetched here.
    SetDefaultCursor(defaultCursor.GetInstanceID(), cursorHotspot);
    // The list has six entries after the consistency check; an unchecked shorter list sets fewer.
    const size_t count = m_StackTraceTypes.size() < kStackTraceTypeCount ? m_StackTraceTypes.size() : kStackTraceTypeCount;
    for (size_t kind = 0; kind < count; ++kind)
        SetStackTraceLogType(static_cast<int32_t>(kind), m_StackTraceTypes[kind]);
}

bool PlayerSettings::IsAutorotationAllowed(int32_t orientation) const
{
    switch (orientation)
    {
        case kPortrait: return allowedAutorotateToPortrait;
        case kPortraitUpsideDown: return allowedAutorotateToPortraitUpsideDown;
        case kLandscapeRight: return allowedAutorotateToLandscapeRight;
        case kLandscapeLeft: return allowedAutorotateToLandscapeLeft;
        // kAutoRotation (4) ends here too, because it is a mode and not one direction that could
        // be allowed or refused.
        default: ErrorString("orientation out of range"); return false;
    }
}

void PlayerSettings::StoreDeepLinkURL(const core::string& url)
{
    // Stored before the scripting test, so a URL that arrives too early for scripts can still be
    // read through GetAbsoluteURL. The handler gets a reference to this member, so a nested call
    // to this method would change the string it is looking at.
    m_AbsoluteURL = url;
    if (GetScriptingManager() != nullptr && s_DeepLinkActivatedHandler != nullptr)
        s_DeepLinkActivatedHandler(m_AbsoluteURL);
}

void PlayerSettings::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<PlayerSettings>(row, false);
    // Hooks the rename table into the class registration; without it the former names would not be
    // registered through this path.
    registration.initializeClass = &PlayerSettings::InitializeClass;
    RegisterClassType(registration);
}

void PlayerSettings::InitializeClass()
{
    // Data stored under a field's former name fills the current field.
    static constexpr const char* kRenames[][2] = {
        {"defaultWebScreenWidth", "defaultScreenWidthWeb"},
        {"defaultWebScreenHeight", "defaultScreenHeightWeb"},
        {"iPhoneBundleVersion", "bundleVersion"},
        {"enableHWStatistics", "submitAnalytics"},
        {"preloadShaders", "keepLoadedShadersAlive"},
        {"Override IPod Music", "muteOtherAudioSources"},
        {"singlePassStereoRendering", "m_StereoRenderingPath"},
    };
    // Each row holds the former name first and the current one second: a value stored as
    // "iPhoneBundleVersion" fills bundleVersion.
    for (const auto& rename : kRenames)
        RegisterFieldRename("PlayerSettings", rename[0], rename[1]);
}

PlayerSettings* GetPlayerSettingsPtr()
{
    Object* manager = GetManagerFromTable(kPlayerSettingsSlot);
    // The type is tested before the cast, so a slot that holds an object of another class gives
    // null, just as an empty one does.
    return manager != nullptr && manager->Is<PlayerSettings>() ? static_cast<PlayerSettings*>(manager) : nullptr;
}

PlayerSettings* GetPlayerSettings()
{
    return GetPlayerSettingsPtr();
}

ColorSpace GetActiveColorSpace()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    // A caller can tell missing settings from a real choice, since CheckConsistency leaves only
    // gamma or linear in the settings.
    return settings != nullptr ? settings->GetColorSpaceSetting() : kUninitializedColorSpace;
}

void SetDeepLinkActivatedHandler(DeepLinkActivatedHandler handler)
{
    s_DeepLinkActivatedHandler = handler != nullptr ? handler : &DeliverDeepLinkToScripts;
}
