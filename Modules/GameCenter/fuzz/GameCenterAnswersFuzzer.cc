// Fuzz target of the Game Center backend's handling of the game-services kit's answers: an input
// fills the kit's world (the local player with its photo as PNG bytes, achievements, errors with
// their texts) and runs a list of requests through the backend's real code: sign-in results,
// progress reports through the achievement cache, resets, score reports and photos decoded into
// textures. The kit's handlers run at once, or are kept and run after the requests, oldest or
// newest first as the input says.
//
// The managed runtime is not started here, so the queued results are taken at the queue's
// delivery seam (GameCenterCallbackQueue::DeliverOne with a native reader in place of the managed
// call) and checked: one entry per request, each of its request's method and shape, its integer a
// flag and its text the error's text up to its first zero byte. The loads that build managed
// records (players, descriptions, achievement and score lists) need the runtime and are not run.
#include <fuzzer/FuzzedDataProvider.h>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>
#include "Modules/GameCenter/GameCenterBackend.h"
#include "Modules/GameCenter/GameCenterCallbackQueue.h"
#include "Platform/Foundation/Foundation.h"
#include "Platform/GameKit/GameKit.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
constexpr int32_t kFormatARGB32 = 5;
constexpr size_t kMostRequests = 16;
constexpr size_t kMostAchievements = 6;
constexpr size_t kMostTextBytes = 64;

// Once per process: the object classes, a recording device that samples ARGB32, and the kit's
// framework registered at its path (a bundle without files). Answers the device.
RecordingGfxDevice& StartOnce()
{
    static RecordingGfxDevice* const device = [] {
        fuzz_support::StartObjectClasses(&RegisterAllGraphicsLibraries);
        RecordingGfxDevice* made = new RecordingGfxDevice();
        SetGfxDevice(made);
        SetRealGfxDevice(made);
        GetGraphicsCaps().formatCaps[GetGraphicsFormat(uint32_t(kFormatARGB32), false)] |= 1u << kFormatUsageBitSample;
        Bundle::RegisterFramework(kGameKitFrameworkPath, std::make_shared<Bundle>(kGameKitFrameworkPath));
        return made;
    }();
    return *device;
}

// Kit texts: any bytes (also invalid UTF-8 and zero bytes).
std::string Text(FuzzedDataProvider& input)
{
    return input.ConsumeRandomLengthString(kMostTextBytes);
}

// Achievement identifiers from a few names, so that reports meet cached entries.
std::string Identifier(FuzzedDataProvider& input)
{
    static const char* const kNames[] = {"a", "b", "first.win", ""};
    const uint8_t pick = input.ConsumeIntegralInRange<uint8_t>(0, 4);
    return pick < 4 ? kNames[pick] : Text(input);
}

// Kit numbers: the edges a conversion meets, or any double.
double Number(FuzzedDataProvider& input)
{
    static const double kEdges[] = {0,
                                    100,
                                    -0.0,
                                    std::numeric_limits<double>::quiet_NaN(),
                                    std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity(),
                                    2147483648.0,
                                    -2147483649.0,
                                    16385,
                                    -1};
    const uint8_t pick = input.ConsumeIntegral<uint8_t>();
    if (pick < sizeof(kEdges) / sizeof(kEdges[0]))
        return kEdges[pick];
    if (pick < 160)
        return double(pick) / 2;
    double value = 0;
    const std::vector<uint8_t> bytes = input.ConsumeBytes<uint8_t>(sizeof(value));
    if (!bytes.empty())
        std::memcpy(&value, bytes.data(), bytes.size());
    return value;
}

GKErrorPtr Error(FuzzedDataProvider& input)
{
    return input.ConsumeBool() ? GKMakeError(Text(input)) : nullptr;
}

// A photo of a size in points with bytes that may be a PNG file: the seeds hold real ones.
GKImagePtr Photo(FuzzedDataProvider& input)
{
    const double width = Number(input);
    const double height = Number(input);
    const size_t length = input.ConsumeIntegralInRange<size_t>(0, 4096);
    return std::make_shared<const GKImage>(GKImage{width, height, input.ConsumeBytesAsString(length)});
}

void DestroyTextures()
{
    dynamic_array<Object*> textures(kMemTempAlloc);
    FindObjectsOfType<Texture2D>(textures);
    for (Object* texture : textures)
        DestroySingleObject(texture);
}

size_t TextureCount()
{
    dynamic_array<Object*> textures(kMemTempAlloc);
    FindObjectsOfType<Texture2D>(textures);
    return textures.size();
}

// What one request must queue: its method, shape and flag (a negative flag is not checked), and
// for a sign-in the text.
struct Expected
{
    Expected(const char* name, GameCenterCallback::Shape form, int32_t flag)
        : method(name)
        , shape(form)
        , integer(flag)
    {
    }
    const char* method;
    GameCenterCallback::Shape shape;
    // The flag the kit's answer gives.
    int32_t integer;
    bool hasText = false;
    std::string text;
};

// The text an error hands over: the kit's text as a C string.
std::string AsCString(const std::string& text)
{
    return std::string(text.c_str());
}

// Sign-in: the kit answers with the player signed in (its photo loaded) or with an error.
Expected SignIn(FuzzedDataProvider& input)
{
    GKLocalPlayer& player = *GKGetWorld().localPlayer;
    player.authenticated = false;
    GameCenter::GcLocalUser::GetInstance().Authenticate();
    player.authenticated = input.ConsumeBool();
    player.alias = Text(input);
    player.playerID = Text(input);
    player.photo = input.ConsumeBool() ? Photo(input) : nullptr;
    player.photoError = Error(input);
    GKErrorPtr error = Error(input);
    GKGetWorld().CallAuthenticateHandler(nullptr, error);
    Expected expected{"AuthenticateCallbackWrapper", GameCenterCallback::kIntegerText, player.authenticated ? 1 : 0};
    if (!player.authenticated && error != nullptr)
    {
        expected.hasText = true;
        expected.text = AsCString(error->localizedDescription);
    }
    return expected;
}

// Takes every queued entry at the delivery seam and checks it against its request: in order when
// the handlers ran inline, else the same methods in any order; answers their flags.
std::vector<int32_t> CheckDelivered(const std::vector<Expected>& expected, bool inOrder)
{
    std::vector<std::string> methods, wantedMethods;
    std::vector<int32_t> flags;
    for (const Expected& wanted : expected)
        wantedMethods.push_back(wanted.method);
    size_t index = 0;
    while (GetGameCenterCallbackQueue().DeliverOne([&](const GameCenterCallback& entry) {
        VZ_FUZZ_CHECK(index < expected.size());
        VZ_FUZZ_CHECK(entry.integer == 0 || entry.integer == 1);
        VZ_FUZZ_CHECK(!entry.callback.HasTarget());
        VZ_FUZZ_CHECK(entry.hasText || entry.text.empty());
        methods.push_back(entry.method);
        flags.push_back(entry.integer);
        if (inOrder)
        {
            const Expected& wanted = expected[index];
            VZ_FUZZ_CHECK(std::strcmp(entry.method, wanted.method) == 0);
            VZ_FUZZ_CHECK(entry.shape == wanted.shape);
            VZ_FUZZ_CHECK(wanted.integer < 0 || entry.integer == wanted.integer);
            VZ_FUZZ_CHECK(entry.hasText == wanted.hasText);
            VZ_FUZZ_CHECK(entry.text == wanted.text);
        }
        ++index;
    }))
    {
    }
    VZ_FUZZ_CHECK(index == expected.size());
    std::sort(methods.begin(), methods.end());
    std::sort(wantedMethods.begin(), wantedMethods.end());
    VZ_FUZZ_CHECK(methods == wantedMethods);
    return flags;
}

// A progress report; run inline, its result is taken at once: a success left its value in the
// cache and reached the kit. Run later, its flag depends on the order the handlers run in.
void Progress(FuzzedDataProvider& input, bool deferred, std::vector<Expected>& expected)
{
    // The backend reads the identifier as a C string.
    const std::string identifier = AsCString(Identifier(input));
    const double progress = Number(input);
    GameCenter::ReportProgress(identifier.c_str(), progress, nullptr);
    expected.emplace_back("ProgressCallbackWrapper", GameCenterCallback::kCallbackInteger, -1);
    if (deferred)
        return;
    const std::vector<int32_t> flags = CheckDelivered(expected, true);
    expected.clear();
    if (flags[0] != 1)
        return;
    double cached = 0;
    VZ_FUZZ_CHECK(GameCenter::GetCachedAchievementProgress(identifier, cached));
    VZ_FUZZ_CHECK(std::memcmp(&cached, &progress, sizeof(double)) == 0);
    VZ_FUZZ_CHECK(!GKGetWorld().reported.empty() && GKGetWorld().reported.back().identifier == identifier);
}

// A score report: without the kit's report error, the kit holds the value for the board.
Expected Score(FuzzedDataProvider& input)
{
    const std::string board = Text(input);
    const int64_t value = input.ConsumeIntegral<int64_t>();
    GameCenter::ReportScore(value, board.c_str(), nullptr);
    const GKWorld& world = GKGetWorld();
    if (world.reportError == nullptr)
    {
        VZ_FUZZ_CHECK(!world.reportedScores.empty());
        VZ_FUZZ_CHECK(world.reportedScores.back().value == value && world.reportedScores.back().leaderboardIdentifier == AsCString(board));
    }
    return {"ScoreCallbackWrapper", GameCenterCallback::kCallbackInteger, world.reportError == nullptr ? 1 : 0};
}

// A photo becomes one texture, whose pixels can be read when it has any.
void PhotoTexture(FuzzedDataProvider& input)
{
    GKImagePtr photo = Photo(input);
    const size_t before = TextureCount();
    GameCenter::TextureFromImage(photo->width, photo->height, photo->pngData);
    dynamic_array<Object*> textures(kMemTempAlloc);
    FindObjectsOfType<Texture2D>(textures);
    VZ_FUZZ_CHECK(textures.size() == before + 1);
    for (Object* object : textures)
    {
        Texture2D& texture = static_cast<Texture2D&>(*object);
        if (texture.GetDataWidth() > 0 && texture.GetDataHeight() > 0)
        {
            ColorRGBA32 texel;
            (void)texture.GetPixels32Rect(0, 0, 1, 1, 0, 0, &texel);
        }
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    RecordingGfxDevice& device = StartOnce();
    FuzzedDataProvider input(data, size);
    GKResetWorld();
    GetGameCenterCallbackQueue().Clear();
    GameCenter::ResetGameCenterBackend();
    GKWorld& world = GKGetWorld();
    const bool deferred = input.ConsumeBool();
    const bool newestFirst = input.ConsumeBool();
    world.completionMode = deferred ? GKCompletionMode::kDeferred : GKCompletionMode::kInline;
    const size_t achievements = input.ConsumeIntegralInRange<size_t>(0, kMostAchievements);
    for (size_t i = 0; i < achievements; ++i)
    {
        auto achievement = std::make_shared<GKAchievement>(Identifier(input));
        achievement->percentComplete = Number(input);
        achievement->hidden = input.ConsumeBool();
        achievement->lastReportedDate = input.ConsumeIntegral<int64_t>();
        world.achievements.push_back(achievement);
    }
    world.achievementsError = Error(input);
    world.reportError = Error(input);
    world.resetError = Error(input);
    GameCenter::ShowDefaultAchievementBanner(input.ConsumeBool());

    std::vector<Expected> expected;
    for (size_t request = 0; request < kMostRequests && input.remaining_bytes() > 0; ++request)
    {
        switch (input.ConsumeIntegralInRange<uint8_t>(0, 4))
        {
            case 0: expected.push_back(SignIn(input)); break;
            case 1: Progress(input, deferred, expected); break;
            case 2:
                GameCenter::ResetAllAchievements();
                expected.push_back({"TriggerResetAchievementCallback", GameCenterCallback::kInteger, world.resetError == nullptr ? 1 : 0});
                break;
            case 3: expected.push_back(Score(input)); break;
            case 4: PhotoTexture(input); break;
        }
        // Inline, each request's entries are queued before it returns.
        if (!deferred)
        {
            CheckDelivered(expected, true);
            expected.clear();
        }
    }
    if (deferred)
        world.RunPending(newestFirst);
    CheckDelivered(expected, !deferred);
    DestroyTextures();
    // The device's record of the textures' uploads would grow from input to input.
    device.m_Calls.clear();
    return 0;
}
