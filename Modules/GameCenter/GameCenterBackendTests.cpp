// The backend and the managed platform together, driven by a script's calls (GameCenterTests.dll)
// through the game-services kit stand-in, or without the kit. Queued results are delivered by
// pumping as the player loop's step would, one per frame.
#include "Modules/GameCenter/GameCenterBackend.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <functional>
#include <limits>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>
#include "Modules/GameCenter/GameCenterCallbackQueue.h"
#include "Platform/Foundation/Foundation.h"
#include "Platform/GameKit/GameKit.h"
#include "Modules/ImageConversion/ImageConversion.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DTestSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsScripting.gen.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/GameCenterScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "VzTestPaths.h"

namespace
{
// The textures photos become are engine objects: their classes are registered with the others.
StaticInitCleanupRegistration s_GameCenterTestClasses([](void*) { RegisterAllGraphicsClasses(); }, nullptr, 0);

// Made once in SetUpTestSuite for the whole suite and deleted in TearDownTestSuite; null outside
// that span.
MonoManager* s_Manager = nullptr;

// Calls into the managed runtime that the backend's direct calls made, by method name.
std::vector<void*> s_Disposed;
// Runs on through the whole suite, so a test that reads it sets it to zero first.
int s_ReportScoreCalls = 0;
// The engine's own InternalReportScore, which CountingReportScore forwards to; null until the
// first suite set-up fills it.
void (*s_EngineReportScore)(int64_t, ScriptingStringPtr, ScriptingObjectPtr) = nullptr;

// Takes the place of the managed side's dispose call and frees nothing, so a script may pass a
// made-up pointer such as 0x1234.
void RecordDispose(void* pointer)
{
    s_Disposed.push_back(pointer);
}

// Counts a score report on its way to the engine, so a test can tell a call refused in managed
// code (count unchanged) from one that reached native code.
void CountingReportScore(int64_t score, ScriptingStringPtr board, ScriptingObjectPtr callback)
{
    ++s_ReportScoreCalls;
    s_EngineReportScore(score, board, callback);
}

// Looked up afresh on each call rather than cached, so no class pointer outlives the manager whose
// assemblies it came from.
ScriptingClassPtr FlowClass()
{
    return LookupScriptingClass("GameCenterTests.dll", "GameCenterTests", "Flow");
}

// A PNG file of the size, all one colour.
std::string PngOf(int width, int height)
{
    // Four bytes a pixel with no padding between rows: a 5x7 picture takes 140 bytes, in rows of
    // 20.
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4, 0x80);
    dynamic_array<uint8_t> png(kMemTempAlloc);
    EXPECT_TRUE(EncodeImageWithWriter(ImageReference(width, height, width * 4, kTexFormatRGBA32, pixels.data()), png, &WritePNG));
    // Built with an explicit length because PNG data holds zero bytes, which would cut the string
    // short if it were read as C text.
    return std::string(reinterpret_cast<const char*>(png.data()), png.size());
}

// One argument for a Flow method. The kind decides which member CallFlow reads; the others keep
// their defaults and are ignored. kInt and kWide share the member wide.
struct Argument
{
    enum Kind
    {
        kText,
        kNull,
        kNumber,
        kWide,
        kTexts,
        kInt,
    };
    Kind kind = kNull;
    std::string text;
    double number = 0;
    int64_t wide = 0;
    std::vector<std::string> texts;
};
// The other factories start here, so an argument's kind is set before its value.
Argument Make(Argument::Kind kind)
{
    Argument argument;
    argument.kind = kind;
    return argument;
}
Argument Text(const char* text)
{
    Argument argument = Make(Argument::kText);
    argument.text = text;
    return argument;
}
// A null string reference, which is a different case from Text("").
Argument NullText()
{
    return Make(Argument::kNull);
}
Argument Number(double value)
{
    Argument argument = Make(Argument::kNumber);
    argument.number = value;
    return argument;
}
// Kept in the 64-bit member and narrowed again in CallFlow; nothing is lost, as the value began as
// 32 bits.
Argument Int(int32_t value)
{
    Argument argument = Make(Argument::kInt);
    argument.wide = value;
    return argument;
}
Argument Wide(int64_t value)
{
    Argument argument = Make(Argument::kWide);
    argument.wide = value;
    return argument;
}
Argument Texts(std::vector<std::string> texts)
{
    Argument argument = Make(Argument::kTexts);
    argument.texts = std::move(texts);
    return argument;
}

// Calls a static-style Flow method picked by its name and the number of arguments, so the list
// must match the script method's parameter count. An exception from the script fails the test
// under the method's name, and the raw managed result is returned.
ScriptingObjectPtr CallFlow(const char* method, std::initializer_list<Argument> arguments = {})
{
    ScriptingInvocation invocation(ScriptingClassFindMethod(FlowClass(), method, int32_t(arguments.size())));
    for (const Argument& argument : arguments)
        switch (argument.kind)
        {
            case Argument::kText: invocation.AddString(argument.text.c_str()); break;
            case Argument::kNull: invocation.AddStringObject(nullptr); break;
            case Argument::kNumber: invocation.AddDouble(argument.number); break;
            case Argument::kWide: invocation.AddInt64(argument.wide); break;
            case Argument::kInt: invocation.AddInt(int32_t(argument.wide)); break;
            case Argument::kTexts:
            {
                // An empty list still becomes an array, of length zero, and not a null reference;
                // the LoadUsers and LoadBoard tests rely on that for "no identifiers".
                ScriptingArrayPtr array =
                    ScriptingArrayNew(ScriptingGetCorlibClass("System", "String"), sizeof(void*), int32_t(argument.texts.size()));
                for (size_t i = 0; i < argument.texts.size(); ++i)
                    ScriptingArraySetObjectElement(
                        array, int32_t(i), reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNew(argument.texts[i].c_str())));
                invocation.AddArray(array);
                break;
            }
        }
    ScriptingExceptionPtr exception = nullptr;
    // The exception is caught here so that a failing script shows up as a test failure and the
    // result is still returned to the caller.
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    EXPECT_EQ(nullptr, exception) << method;
    return result;
}

// Returns the text the Flow callbacks have recorded and leaves the record empty. A second Take
// with no callback in between therefore gives "", which the tests use to show that nothing was
// delivered.
std::string Take()
{
    return ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(CallFlow("Take"))).c_str();
}

std::string AsText(ScriptingObjectPtr string)
{
    return ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(string)).c_str();
}

// Delivers every queued result, one pump a frame; answers how many frames delivered one.
int PumpAll()
{
    // The count is read again on each turn, so a result queued by a delivered callback is pumped
    // too. With one delivery a frame, the returned number is also the number of queued results.
    int frames = 0;
    while (GetGameCenterCallbackQueue().GetCount() > 0)
    {
        ExecuteGameCenterCallbacks();
        ++frames;
    }
    return frames;
}

// Alias and identifier are what the expected records print as "A/G:a". Photo and error may be set
// together or both left null; PhotosBecomeTextures goes through these combinations.
GKPlayerPtr MakePlayer(const char* alias, const char* id, GKImagePtr photo = nullptr, GKErrorPtr error = nullptr)
{
    auto player = std::make_shared<GKPlayer>();
    player->alias = alias;
    player->playerID = id;
    player->photo = std::move(photo);
    player->photoError = std::move(error);
    return player;
}

// The stated size and the size of the encoded PNG agree here. Tests that need them to disagree
// build the GKImage by hand.
GKImagePtr Photo(int width, int height)
{
    return std::make_shared<const GKImage>(GKImage{double(width), double(height), PngOf(width, height)});
}

// Loads the managed assemblies once for the suite and puts the kit's world, the callback queue and
// the backend back to a signed-out start around each test. A test begins without the kit; it calls
// InstallKit, then SignIn, when it needs them in that order.
class GameCenterBackend : public Texture2DCPUTest
{
protected:
    // The steps build on each other: the assembly list is set before the manager loads it, and the
    // class tables are built from the loaded assemblies. The internal calls are replaced last.
    static void SetUpTestSuite()
    {
        s_Manager = new MonoManager();
        dynamic_array<core::string> names(kMemTempAlloc);
        dynamic_array<int32_t> types(kMemTempAlloc);
        for (const char* name : {"VuzadEngine.dll", "VuzadEngine.CoreModule.dll", "VuzadEngine.GameCenterModule.dll", "GameCenterTests.dll"})
        {
            names.push_back(core::string(name));
            types.push_back(2);
        }
        s_Manager->SetAssemblies(names, types);
        TestConsoleCapture quiet;
        s_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
        BuildCoreScriptingClasses();
        s_Manager->RebuildClassIDToScriptingClass();
        // Any table left from before is released first, so the slots are filled from the
        // assemblies this manager has just loaded.
        ReleaseGameCenterScriptingClasses();
        BuildGameCenterScriptingClasses();
        // The null check below matters on a repeated run: taking the registered function again
        // would make CountingReportScore its own target, and each report would call itself without
        // end.
        const char* const kReportScore = "VuzadEngine.SocialPlatforms.GameCenter.GameCenterPlatform::InternalReportScore";
        // The engine's function, taken once: a repeated run finds the counting one registered.
        if (s_EngineReportScore == nullptr)
            s_EngineReportScore = reinterpret_cast<void (*)(int64_t, ScriptingStringPtr, ScriptingObjectPtr)>(
                const_cast<void*>(ScriptingFindInternalCall(kReportScore)));
        ScriptingRegisterRawInternalCall(kReportScore, reinterpret_cast<const void*>(&CountingReportScore));
        // The scripts' log lines (the platform's notes) go through the scripting library's log.
        ScriptingRegisterRawInternalCall("VuzadEngine.DebugLogHandler::Internal_Log", reinterpret_cast<const void*>(&DebugLogHandler_Internal_Log));
        // Only dispose calls made from managed code go to RecordDispose. Tests that call
        // GameCenter::GcLeaderboard_Dispose directly still run the backend's function.
        ScriptingRegisterRawInternalCall("VuzadEngine.SocialPlatforms.GameCenter.GcLeaderboard::GcLeaderboard_Dispose",
                                         reinterpret_cast<const void*>(&RecordDispose));
    }
    // The module's class table is released before the manager its classes came from is deleted.
    // The core table is then built again with s_Manager already null, its console output captured.
    static void TearDownTestSuite()
    {
        ReleaseGameCenterScriptingClasses();
        delete s_Manager;
        s_Manager = nullptr;
        TestConsoleCapture quiet;
        BuildCoreScriptingClasses();
    }
    void SetUp() override
    {
        Texture2DCPUTest::SetUp();
        Allow(kTexFormatRGBA32, kFormatUsageBitSample);
        Allow(5, kFormatUsageBitSample);
        // A fatal check, since the helpers that drive the scripts go through this class and would
        // have nothing to call.
        ASSERT_NE(nullptr, FlowClass());
        // The kit's world and the queue are emptied before the backend is reset and the local user
        // read, so nothing of an earlier test can reach this one.
        GKResetWorld();
        GetGameCenterCallbackQueue().Clear();
        // The managed local user of an earlier test is read again: signed out, without the kit.
        GameCenter::ResetGameCenterBackend();
        ScriptingArguments none;
        InvokeGameCenterPlatformMethod("PopulateLocalUser", none);
    }
    void TearDown() override
    {
        // Pumping comes before Take because the deliveries themselves write to the record; the
        // other way round, their text would be left for the next test.
        PumpAll();
        Take();
        // The framework is withdrawn before the backend is reset, so the reset leaves a backend
        // that no longer finds the kit.
        Bundle::RegisterFramework(kGameKitFrameworkPath, nullptr);
        GKResetWorld();
        GameCenter::ResetGameCenterBackend();
        // The folder is set only by InstallKit, so tests without the kit have nothing to remove.
        if (!m_Folder.empty())
            std::filesystem::remove_all(m_Folder);
        Texture2DCPUTest::TearDown();
    }

    // The kit present, its handlers on the calling thread until a test defers them.
    void InstallKit()
    {
        // mkdtemp writes the chosen name over the six X characters in place, so m_Folder
        // afterwards holds the real path that TearDown removes.
        m_Folder = std::string("/tmp/gamekitXXXXXX");
        ASSERT_NE(nullptr, mkdtemp(m_Folder.data()));
        Bundle::RegisterFramework(kGameKitFrameworkPath, std::make_shared<Bundle>(m_Folder));
        // SetUp has already reset the backend while no kit was registered; this second reset,
        // after the registration, lets it start again with the kit present.
        GameCenter::ResetGameCenterBackend();
    }
    // Needs InstallKit first. The player is marked as authenticated before the call, so the
    // platform answers without a sign-in view. The answer is taken from the record here, leaving
    // it empty for the test's own expectations.
    void SignIn()
    {
        GKGetWorld().localPlayer->authenticated = true;
        GKGetWorld().localPlayer->alias = "Ada";
        GKGetWorld().localPlayer->playerID = "G:1";
        CallFlow("Authenticate");
        PumpAll();
        EXPECT_EQ("auth True null", Take());
    }

    std::string m_Folder;
};
}

// Without the kit: one direct "not supported" answer, nothing queued; the local user is empty,
// never null, and the pending callback is called once.
TEST_F(GameCenterBackend, WithoutTheKitAuthenticationIsNotSupported)
{
    GameCenter::ResetGameCenterBackend();
    EXPECT_FALSE(GameCenter::GcLocalUser::GetInstance().IsAvailable());
    CallFlow("Authenticate");
    // An empty queue while the record below already has its text shows that the answer was given
    // inside the call itself.
    EXPECT_EQ(0u, GetGameCenterCallbackQueue().GetCount());
    EXPECT_EQ("auth False GameCenter is not supported", Take());
    // 76x76 is the placeholder picture's size, seen wherever a player has no photo of their own.
    EXPECT_EQ("False '' '' False 76x76", AsText(CallFlow("LocalUser")));
    // A later answer repopulates the user only.
    CallFlow("AuthenticateFlagOnly");
    EXPECT_EQ("auth False", Take());
    // Sends the same failed answer to the wrapper a second time by hand. The record stays empty
    // because the pending callback was used up by the first answer.
    ScriptingArguments again;
    again.AddInt(0);
    again.AddString("GameCenter is not supported");
    InvokeGameCenterPlatformMethod("AuthenticateCallbackWrapper", again);
    EXPECT_EQ("", Take());
}

// Guarded operations before authentication answer their callback at once and call no native code.
TEST_F(GameCenterBackend, OperationsBeforeAuthenticationFailAtOnce)
{
    GameCenter::ResetGameCenterBackend();
    // Tests that ran earlier may have reported scores and raised the count.
    s_ReportScoreCalls = 0;
    CallFlow("ReportScore", {Wide(5), Text("board")});
    EXPECT_EQ("score False", Take());
    // The callback answered False without the internal call being reached, so the refusal came
    // from the managed side.
    EXPECT_EQ(0, s_ReportScoreCalls);
    CallFlow("LoadFriends");
    CallFlow("LoadScores", {Text("board")});
    CallFlow("LoadBoard", {Text("board"), Int(1), Int(10), Texts({})});
    EXPECT_EQ(0u, GetGameCenterCallbackQueue().GetCount());
}

TEST_F(GameCenterBackend, SignInThroughTheViewReturnsFocusAndDeliversLater)
{
    InstallKit();
    GKGetWorld().localPlayer->photo = Photo(4, 3);
    CallFlow("Authenticate");
    EXPECT_EQ("", Take());
    // A view controller with no error means the player still has to act, so nothing is queued yet
    // and the pending callback goes on waiting.
    GKGetWorld().CallAuthenticateHandler(std::make_shared<UIViewController>(), nullptr);
    EXPECT_EQ(0u, GetGameCenterCallbackQueue().GetCount());
    GKGetWorld().localPlayer->authenticated = true;
    GKGetWorld().localPlayer->alias = "Ada";
    GKGetWorld().localPlayer->playerID = "G:1";
    // With neither a view nor an error, the player's authenticated flag, set just above, makes
    // this a success.
    GKGetWorld().CallAuthenticateHandler(nullptr, nullptr);
    EXPECT_EQ("", Take());
    EXPECT_EQ(1, PumpAll());
    EXPECT_EQ("auth True null", Take());
    // The photo's 4x3 replaces the 76x76 placeholder, and the single pump above was enough for
    // both the answer and the picture.
    EXPECT_EQ("True 'Ada' 'G:1' False 4x3", AsText(CallFlow("LocalUser")));
    // Already signed in: one direct answer.
    CallFlow("Authenticate");
    EXPECT_EQ(0u, GetGameCenterCallbackQueue().GetCount());
    EXPECT_EQ("auth True null", Take());
}

TEST_F(GameCenterBackend, RefusedSignInDeliversTheErrorText)
{
    InstallKit();
    CallFlow("Authenticate");
    // No view, an error, and a player who is still not authenticated: the error's text takes the
    // place of the null that a success delivers.
    GKGetWorld().CallAuthenticateHandler(nullptr, GKMakeError("The user cancelled"));
    EXPECT_EQ(1, PumpAll());
    EXPECT_EQ("auth False The user cancelled", Take());
}

// Three friends whose photos finish in reverse order: the images land at their own indices and
// one trigger follows the third photo.
TEST_F(GameCenterBackend, FriendsArriveWithTheirPhotosAndOneTrigger)
{
    InstallKit();
    SignIn();
    GKGetWorld().localPlayer->friends = {
        MakePlayer("A", "G:a", Photo(2, 2)), MakePlayer("B", "G:b", Photo(3, 3)), MakePlayer("C", "G:c", nullptr, GKMakeError("no photo"))};
    // Set after SignIn, whose own handlers should finish at once. From here on handlers wait until
    // RunPending, which lets the test choose the order in which they finish.
    GKGetWorld().completionMode = GKCompletionMode::kDeferred;
    CallFlow("LoadFriends");
    GKGetWorld().RunPending(true);
    EXPECT_EQ(1, PumpAll());
    // C has an error and no photo, yet it still counts towards the three and gets the 76x76
    // placeholder. If a failed photo were not counted, the trigger would never come.
    EXPECT_EQ("friends True 3 A/G:a/True/2x2 B/G:b/True/3x3 C/G:c/True/76x76", Take());
}

TEST_F(GameCenterBackend, AFailedFriendsLoadGivesAnEmptyListAndSuccess)
{
    InstallKit();
    SignIn();
    // The error is dropped on the way: the script sees success with zero friends, not a failure.
    GKGetWorld().localPlayer->friendsError = GKMakeError("offline");
    CallFlow("LoadFriends");
    EXPECT_EQ(1, PumpAll());
    EXPECT_EQ("friends True 0", Take());
}

TEST_F(GameCenterBackend, PlayersAreMarkedByTheFriendList)
{
    InstallKit();
    SignIn();
    GKGetWorld().players = {MakePlayer("A", "G:a"), MakePlayer("B", "G:b")};
    // The same player object stands in both lists, so only B comes back from LoadUsers marked True
    // as a friend.
    GKGetWorld().localPlayer->friends = {GKGetWorld().players[1]};
    CallFlow("LoadUsers", {Texts({"G:a", "G:b"})});
    EXPECT_EQ(1, PumpAll());
    EXPECT_EQ("users 2 A/G:a/False/76x76 B/G:b/True/76x76", Take());
    // No identifiers: the trigger alone, with the table of the previous load.
    CallFlow("LoadUsers", {Texts({})});
    EXPECT_EQ(1, PumpAll());
    EXPECT_EQ("users 2 A/G:a/False/76x76 B/G:b/True/76x76", Take());
}

// Photos are outside data: the texture takes the photo's size; without a photo the placeholder;
// bytes that are no picture are decoded as the image decoder answers them, never a crash.
TEST_F(GameCenterBackend, PhotosBecomeTextures)
{
    // A width of 0 means that the case fixes no texture size; the test then checks only that the
    // friend arrived.
    struct Case
    {
        const char* name;
        GKImagePtr photo;
        GKErrorPtr error;
        int width, height;
    };
    // Sizes are cut, not rounded: 3.9 by 2.2 gives 3x2. Bytes that cannot be decoded give 8x8
    // whatever size was stated, here 9x9. An error that comes with a photo does not displace the
    // photo.
    const Case cases[] = {
        {"a photo", Photo(5, 7), nullptr, 5, 7},
        {"an error with a photo", Photo(6, 2), GKMakeError("late"), 6, 2},
        {"an error without a photo", nullptr, GKMakeError("none"), 76, 76},
        {"bytes that are no PNG", std::make_shared<const GKImage>(GKImage{9, 9, "not a picture"}), nullptr, 8, 8},
        {"an empty picture", std::make_shared<const GKImage>(GKImage{0, 0, ""}), nullptr, 0, 0},
        {"a fractional size", std::make_shared<const GKImage>(GKImage{3.9, 2.2, PngOf(3, 2)}), nullptr, 3, 2},
        {"sizes no integer holds", std::make_shared<const GKImage>(GKImage{1e300, -3e9, PngOf(3, 2)}), nullptr, 0, 0},
        {"sizes that are no numbers",
         std::make_shared<const GKImage>(GKImage{std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), PngOf(3, 2)}),
         nullptr,
         0,
         0},
    };
    InstallKit();
    SignIn();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One friend replaces the last one for each case, so the record always holds a single
        // entry to compare.
        GKGetWorld().localPlayer->friends = {MakePlayer("A", "G:a", c.photo, c.error)};
        TestConsoleCapture quiet;
        CallFlow("LoadFriends");
        PumpAll();
        // For example, 5 and 7 become "5x7", the form in which the script prints a texture's size.
        const std::string size = c.width > 0 ? std::to_string(c.width) + "x" + std::to_string(c.height) : std::string();
        const std::string record = Take();
        if (c.width > 0)
            EXPECT_EQ("friends True 1 A/G:a/True/" + size, record);
        else
            EXPECT_EQ(0u, record.find("friends True 1 A/G:a/True/"));
    }
}

TEST_F(GameCenterBackend, ProgressReportsRaiseTheCachedProgressOnly)
{
    InstallKit();
    SignIn();
    auto cached = std::make_shared<GKAchievement>("half");
    cached->percentComplete = 50;
    auto done = std::make_shared<GKAchievement>("done");
    done->percentComplete = 100;
    GKGetWorld().achievements = {cached, done};
    // The field reported is the total number of reports since the test began, not the number this
    // case adds.
    struct Case
    {
        const char* id;
        double progress;
        bool banner;
        const char* delivered;
        size_t reported;
    };
    // The order matters, as the cases share one cache. Against a cached 50, both 40 and 50 are
    // refused and 60 is reported. "done" is refused at 100 because it is already there. "fresh" is
    // not in the cache, so its 50 is reported and the total becomes 2.
    const Case cases[] = {
        {"half", 40, false, "progress False", 0},
        {"done", 100, false, "progress False", 0},
        {"half", 50, false, "progress False", 0},
        {"half", 60, true, "progress True", 1},
        {"fresh", 50, false, "progress True", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.progress));
        // The banner setting applies to reports made after it, so it is set before each call; the
        // two reports that get through carry true and false.
        GameCenter::ShowDefaultAchievementBanner(c.banner);
        CallFlow("ReportProgress", {Text(c.id), Number(c.progress)});
        EXPECT_EQ(1, PumpAll());
        EXPECT_EQ(c.delivered, Take());
        // Fatal, because the checks after the loop index into the reported list.
        ASSERT_EQ(c.reported, GKGetWorld().reported.size());
    }
    EXPECT_EQ("half", GKGetWorld().reported[0].identifier);
    EXPECT_EQ(60, GKGetWorld().reported[0].percentComplete);
    EXPECT_TRUE(GKGetWorld().reported[0].showsCompletionBanner);
    EXPECT_EQ(50, GKGetWorld().reported[1].percentComplete);
    EXPECT_FALSE(GKGetWorld().reported[1].showsCompletionBanner);
    // One preparatory load only: the cache stays.
    EXPECT_EQ(1, GKGetWorld().achievementLoads);
}

TEST_F(GameCenterBackend, AFailedPreparatoryLoadFailsTheReportWithoutReporting)
{
    InstallKit();
    SignIn();
    GKGetWorld().achievementsError = GKMakeError("offline");
    // The preparatory load fails first, so the report is answered False even with a null
    // identifier, and nothing is sent to the kit.
    CallFlow("ReportProgress", {NullText(), Number(10)});
    EXPECT_EQ(1, PumpAll());
    EXPECT_EQ("progress False", Take());
    EXPECT_TRUE(GKGetWorld().reported.empty());
}

TEST_F(GameCenterBackend, ScoresKeepBothHalvesOfTheirValue)
{
    InstallKit();
    SignIn();
    // 4294967301 has 1 in its upper 32 bits and 5 in its lower ones. Losing the upper half would
    // give 5, and losing the lower half 4294967296.
    const int64_t value = (int64_t(1) << 32) + 5;
    CallFlow("ReportScore", {Wide(value), Text("board")});
    EXPECT_EQ(1, PumpAll());
    EXPECT_EQ("score True", Take());
    ASSERT_EQ(1u, GKGetWorld().reportedScores.size());
    EXPECT_EQ(value, GKGetWorld().reportedScores[0].value);

    auto score = std::make_shared<GKScore>("board");
    score->value = value;
    score->rank = 1;
    score->player = MakePlayer("B", "G:b");
    // Ranked second and without a player. The one-entry answer below shows that it is left out of
    // a request for the top score.
    auto second = std::make_shared<GKScore>("board");
    second->rank = 2;
    GKGetWorld().scores = {score, second};
    // The plain load asks for the top score of all time, delivered directly.
    CallFlow("LoadScores", {Text("board")});
    // Nothing is queued, so the record can be taken without pumping, unlike the score report
    // above.
    EXPECT_EQ(0u, GetGameCenterCallbackQueue().GetCount());
    EXPECT_EQ("scores 1 board/4294967301/G:b/1", Take());
}

TEST_F(GameCenterBackend, BoardLoadsFillTheLeaderboardThenAnswer)
{
    InstallKit();
    SignIn();
    GKGetWorld().leaderboardTitles["board"] = "Best pages";
    // Ranks 1, 2 and 3 get the values 99, 98 and 97, and rank 2 belongs to the local player.
    for (int rank = 1; rank <= 3; ++rank)
    {
        auto score = std::make_shared<GKScore>("board");
        score->rank = rank;
        score->value = 100 - rank;
        // The conversion gives both arms of the conditional the same pointer type.
        score->player = rank == 2 ? std::shared_ptr<GKPlayer>(GKGetWorld().localPlayer) : MakePlayer("X", "G:x");
        GKGetWorld().scores.push_back(score);
    }
    // Deferred so that the script can ask about the board while its load is still under way.
    GKGetWorld().completionMode = GKCompletionMode::kDeferred;
    CallFlow("LoadBoard", {Text("board"), Int(2), Int(5), Texts({})});
    EXPECT_TRUE(CallFlow("BoardLoading") != nullptr);
    GKGetWorld().RunPending();
    EXPECT_EQ(1, PumpAll());
    // Starting at rank 2 leaves out the 99 at rank 1 and delivers 98 and 97. The closing "local
    // 98" is the signed-in player's own score, the one at rank 2.
    EXPECT_EQ("board True 'Best pages' 3 2 board/98/G:1/2 board/97/G:x/3 local 98", Take());
    // A failed load calls none of the board's setters.
    GKGetWorld().scoresError = GKMakeError("offline");
    CallFlow("LoadBoard", {Text("board"), Int(1), Int(5), Texts({})});
    GKGetWorld().RunPending();
    EXPECT_EQ(1, PumpAll());
    // The board keeps the values it starts with, title 'Invalid' and no scores, since only a
    // successful load fills them in.
    EXPECT_EQ("board False 'Invalid' 0 0 local 0", Take());
}

TEST_F(GameCenterBackend, LeaderboardRecordsAnswerForNoRecord)
{
    // A null record is accepted by both functions: loading answers false, and dispose does
    // nothing.
    EXPECT_FALSE(GameCenter::GcLeaderboard_Loading(nullptr));
    GameCenter::GcLeaderboard_Dispose(nullptr);
    // Boards made by earlier tests may have been disposed of through the same recorder.
    s_Disposed.clear();
    CallFlow("DisposeTwice");
    ASSERT_EQ(2u, s_Disposed.size());
    EXPECT_EQ(reinterpret_cast<void*>(0x1234), s_Disposed[0]);
    // The managed board clears its pointer after the first dispose, so the second call passes null
    // and not the same record twice.
    EXPECT_EQ(nullptr, s_Disposed[1]);
}

TEST_F(GameCenterBackend, AchievementRecordsConvertTheirDatesAndFlags)
{
    GameCenter::ResetGameCenterBackend();
    ScriptingArrayPtr array =
        ScriptingArrayNew(GetGameCenterScriptingClasses().Class(kGameCenter_GcAchievementData), sizeof(GameCenter::GcAchievementData), 1);
    // Points straight into the managed array's storage, so the fields below are written in place
    // and seen by the wrapper.
    auto* record = static_cast<GameCenter::GcAchievementData*>(ScriptingArrayElementAddress(array, 0, sizeof(GameCenter::GcAchievementData)));
    // The identifier is a managed reference held inside a managed array, so it is stored through
    // the scripting call and not by plain assignment.
    ScriptingStoreReference(reinterpret_cast<ScriptingObjectPtr*>(&record->identifier),
                            reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNew("a")));
    record->percentCompleted = 12.5;
    // A value other than 1, to show that the flag is read as true for 2 as well.
    record->completed = 2;
    record->hidden = 0;
    // Seconds since 1970: 86400 is exactly one day, which the script prints as 1970-01-02
    // 00:00:00.
    record->lastReportedDate = 86400;
    ScriptingArguments arguments;
    arguments.AddObject(CallFlow("AchievementsCallback"));
    arguments.AddArray(array);
    InvokeGameCenterPlatformMethod("AchievementCallbackWrapper", arguments);
    EXPECT_EQ("achievements 1 a/12.5/True/False/1970-01-02 00:00:00", Take());
}

// A delivered method that throws is logged; the next frame delivers the next entry.
TEST_F(GameCenterBackend, AThrowingCallbackDoesNotStopLaterDeliveries)
{
    ManagedGCHandle throwing;
    // Strong handles keep both callbacks alive while they wait in the queue, where no managed code
    // refers to them.
    throwing.Acquire(CallFlow("Throwing"), kGCHandleStrong);
    ManagedGCHandle recording;
    ScriptingArguments name;
    {
        ScriptingInvocation make(ScriptingClassFindMethod(FlowClass(), "Recording", 1));
        make.AddString("next");
        recording.Acquire(make.Invoke(nullptr), kGCHandleStrong);
    }
    // The throwing callback goes in first, so the recording one can arrive only if the queue gets
    // past the failure.
    QueueGameCenterCallback("ProgressCallbackWrapper", throwing, 1);
    QueueGameCenterCallback("ScoreCallbackWrapper", recording, 1);
    {
        // The capture ends with this block; the second delivery runs outside it.
        TestConsoleCapture capture;
        ExecuteGameCenterCallbacks();
        EXPECT_NE(std::string::npos, capture.GetText().find("the callback failed"));
    }
    // The failed entry has been removed and not left for another try, and the next one was not
    // delivered in the same frame.
    EXPECT_EQ(1u, GetGameCenterCallbackQueue().GetCount());
    ExecuteGameCenterCallbacks();
    EXPECT_EQ("next True", Take());
}

// The plain view sets no identifier and no time scope; closing a view drops its wrapper, and the
// next show makes a new controller. A controller that cannot be made shows nothing.
TEST_F(GameCenterBackend, ViewsComeAndGo)
{
    InstallKit();
    // Without authentication the plain leaderboard view is not shown; the specific one is.
    CallFlow("ShowLeaderboard");
    // The plain view is refused by the managed side before sign-in, so no controller was ever
    // made.
    EXPECT_EQ(nullptr, GameCenter::GetLeaderboardView());
    CallFlow("ShowSpecificLeaderboard", {Text("board")});
    ASSERT_NE(nullptr, GameCenter::GetLeaderboardView());
    // 0 is the state for leaderboards; the achievements view further down has 1.
    EXPECT_EQ(0, GameCenter::GetLeaderboardView()->viewState);
    EXPECT_EQ("board", GameCenter::GetLeaderboardView()->leaderboardIdentifier.value_or(""));
    // The fallback of -1 keeps an unset time scope apart from the expected 1.
    EXPECT_EQ(1, GameCenter::GetLeaderboardView()->leaderboardTimeScope.value_or(-1));
    // Finish drops the wrapper, so pointers from an earlier GetLeaderboardView must not be used
    // afterwards; the getter is asked again.
    GameCenter::GetLeaderboardView()->Finish();
    EXPECT_EQ(nullptr, GameCenter::GetLeaderboardView());

    SignIn();
    CallFlow("ShowLeaderboard");
    GKGameCenterViewController* plain = GameCenter::GetLeaderboardView();
    ASSERT_NE(nullptr, plain);
    EXPECT_FALSE(plain->leaderboardIdentifier.has_value());
    EXPECT_FALSE(plain->leaderboardTimeScope.has_value());
    GameCenter::ShowAchievementsUI();
    ASSERT_NE(nullptr, GameCenter::GetAchievementsView());
    EXPECT_EQ(1, GameCenter::GetAchievementsView()->viewState);

    // Set while the leaderboard view is still open. That view is finished first, so the next show
    // has to make a new controller and meets the failure.
    GKGetWorld().failViewControllers = true;
    GameCenter::GetLeaderboardView()->Finish();
    CallFlow("ShowLeaderboard");
    EXPECT_EQ(nullptr, GameCenter::GetLeaderboardView());
}

TEST_F(GameCenterBackend, DescriptionsArriveWithTheirImages)
{
    InstallKit();
    SignIn();
    auto first = std::make_shared<GKAchievementDescription>();
    first->identifier = "first";
    first->title = "First page";
    first->maximumPoints = 10;
    first->image = Photo(2, 2);
    auto second = std::make_shared<GKAchievementDescription>();
    second->identifier = "second";
    second->title = "Second page";
    second->hidden = true;
    // Unlike a player without a photo, a description without an image gets no placeholder; the
    // script prints "none".
    second->imageError = GKMakeError("no image");
    GKGetWorld().descriptions = {first, second};
    GKGetWorld().completionMode = GKCompletionMode::kDeferred;
    CallFlow("LoadDescriptions");
    GKGetWorld().RunPending(true);
    EXPECT_EQ(1, PumpAll());
    // The images finish in reverse order, yet each description keeps its place and its own
    // picture.
    EXPECT_EQ("descriptions 2 first/First page/10/False/2x2 second/Second page/0/True/none", Take());
    GKGetWorld().descriptionsError = GKMakeError("offline");
    CallFlow("LoadDescriptions");
    GKGetWorld().RunPending();
    // A failed load queues two results, though the script's record shows just one answer with no
    // descriptions.
    EXPECT_EQ(2, PumpAll());
    EXPECT_EQ("descriptions 0", Take());
}

TEST_F(GameCenterBackend, ResetAnswersThroughTheQueue)
{
    InstallKit();
    SignIn();
    CallFlow("ResetAchievements");
    EXPECT_EQ(1, PumpAll());
    EXPECT_EQ("reset True", Take());
    EXPECT_EQ(1, GKGetWorld().resets);
}

// Image handlers finishing together on threads of their own: the counter's returned count
// decides, so exactly one of them queues the trigger.
TEST_F(GameCenterBackend, ImagesFinishingOnManyThreadsTriggerOnce)
{
    InstallKit();
    SignIn();
    for (int i = 0; i < 64; ++i)
    {
        auto description = std::make_shared<GKAchievementDescription>();
        description->identifier = "d" + std::to_string(i);
        description->imageError = GKMakeError("no image");
        GKGetWorld().descriptions.push_back(description);
    }
    // Repeated because the order in which threads finish differs from run to run, and one lucky
    // round would prove little.
    for (int round = 0; round < 8; ++round)
    {
        SCOPED_TRACE(round);
        // The mode is switched between the two steps. The list's own handler is deferred; the
        // image handlers it starts when RunPending runs it then get threads of their own.
        GKGetWorld().completionMode = GKCompletionMode::kDeferred;
        CallFlow("LoadDescriptions");
        GKGetWorld().completionMode = GKCompletionMode::kThreads;
        // The threads are held before any is started, so the image handlers finish close together
        // and compete for the last count.
        GKGetWorld().HoldThreads(true);
        GKGetWorld().RunPending();
        GKGetWorld().WaitForThreads();
        // Read only after all threads have ended and before any pumping, so a second trigger would
        // still be visible here.
        EXPECT_EQ(1u, GetGameCenterCallbackQueue().GetCount());
        PumpAll();
        // Compares the start only: 64 entries with d0 first, whichever thread finished first.
        EXPECT_EQ(0u, Take().find("descriptions 64 d0/"));
    }
}

// The backend's friend value: 1 is a friend, anything else is not.
TEST_F(GameCenterBackend, OnlyOneMarksAFriend)
{
    ScriptingArguments clear;
    // Makes room for three friends, matching the indices 0 to 2 that SetFriends fills below.
    clear.AddInt(3);
    InvokeGameCenterPlatformMethod("ClearFriends", clear);
    const int32_t values[] = {0, 1, 2};
    for (int32_t i = 0; i < 3; ++i)
    {
        // Zeroed, so the image stays null and prints as "none".
        GameCenter::GcUserProfileData record = {};
        record.userName = ScriptingStringNew("P");
        // The identifier repeats the friend value, so each printed entry shows its input beside
        // the result: P/2/False means that 2 was not taken as a friend.
        record.userID = ScriptingStringNew(std::to_string(values[i]).c_str());
        record.isFriend = values[i];
        ScriptingArguments set;
        set.AddStruct(&record);
        set.AddInt(i);
        InvokeGameCenterPlatformMethod("SetFriends", set);
    }
    ScriptingArguments trigger;
    // No callback is passed; the result is read back from the local user's friends instead.
    trigger.AddObject(nullptr);
    trigger.AddInt(1);
    InvokeGameCenterPlatformMethod("TriggerFriendsCallbackWrapper", trigger);
    EXPECT_EQ("3 P/0/False/none P/1/True/none P/2/False/none", AsText(CallFlow("Friends")));
}

// Every class and method the backend names is in the module's assembly.
TEST_F(GameCenterBackend, TheTableFindsEverySlotInTheAssembly)
{
    const GameCenterScriptingClasses& table = GetGameCenterScriptingClasses();
    // A non-fatal check for each slot, so one run names every slot that is missing.
    for (int32_t slot = 0; slot < kGameCenterScriptingClassesSlotCount; ++slot)
        EXPECT_NE(nullptr, table.m_Slots[slot]) << slot;
}

// A record disposed while its leaderboard is still being made: the creation completes into the
// load's own slot, not into the freed record (AddressSanitizer shows a write to freed memory
// otherwise).
TEST_F(GameCenterBackend, ARecordDisposedDuringItsLoadIsNotWrittenLater)
{
    InstallKit();
    // No sign-in is needed, as the load below calls the backend directly and does not pass the
    // managed platform's guard.
    GKGetWorld().players = {MakePlayer("A", "G:a")};
    GKGetWorld().completionMode = GKCompletionMode::kDeferred;
    ScriptingArrayPtr ids = ScriptingArrayNew(ScriptingGetCorlibClass("System", "String"), sizeof(void*), 1);
    ScriptingArraySetObjectElement(ids, 0, reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNew("G:a")));
    GameCenter::GcLeaderboard* record = GameCenter::GcLeaderboard_LoadScores(nullptr, "board", 1, 5, ids, 0, 2, nullptr);
    // The answer is false although a load is under way, because the leaderboard that would be
    // loading has not been made yet.
    EXPECT_FALSE(GameCenter::GcLeaderboard_Loading(record));
    GameCenter::GcLeaderboard_Dispose(record);
    // Both handlers run after the record is gone, and the load still queues its one answer.
    EXPECT_EQ(2, GKGetWorld().RunPending());
    EXPECT_EQ(1, PumpAll());
}

// An answer whose array cannot be made is not delivered (a board's load answers as failed) and is
// reported once for each kind, as what happens, however often it fails; a plain load's failure
// does not silence a board's; with the array it arrives.
TEST_F(GameCenterBackend, AnswersWhoseArrayCannotBeMadeAreSkippedAndReportedOnce)
{
    InstallKit();
    SignIn();
    auto score = std::make_shared<GKScore>("board");
    score->value = 7;
    score->rank = 1;
    score->player = MakePlayer("B", "G:b");
    GKGetWorld().scores = {score};
    GKGetWorld().achievements = {std::make_shared<GKAchievement>("half")};
    // Runs the load, its deliveries and the reading of the record all while arrays fail, so an
    // array made only on delivery is covered too.
    auto failing = [](const std::function<void()>& load) {
        return WithFailingArrays(1, [&] {
            load();
            PumpAll();
            return Take();
        });
    };
    // Earlier tests may already have used up these once-only messages, and they would then not be
    // logged here.
    ClearLogMessagesOnce();
    ScopedLogCapture capture;
    for (int32_t pass = 0; pass < 2; ++pass)
    {
        EXPECT_EQ("", failing([] { CallFlow("LoadScores", {Text("board")}); }));
        EXPECT_EQ("", failing([] { CallFlow("LoadAchievements"); }));
        // LoadBoard passes a string array of its own, which has to be made before arrays start to
        // fail. Deferring the handler leaves only the backend's array inside the failing part.
        GKGetWorld().completionMode = GKCompletionMode::kDeferred;
        CallFlow("LoadBoard", {Text("board"), Int(1), Int(5), Texts({})});
        EXPECT_EQ("board False 'Invalid' 0 0 local 0", failing([] { GKGetWorld().RunPending(); }));
        // Back to inline, as the plain loads of the second pass have to complete inside their
        // call.
        GKGetWorld().completionMode = GKCompletionMode::kInline;
    }
    std::vector<std::string> reports;
    for (const CapturedLogEntry& entry : capture.GetEntries())
        reports.push_back(entry.message);
    // Six failures over the two passes leave three messages, in the order in which each kind first
    // failed.
    EXPECT_EQ((std::vector<std::string>{
                  "Loading scores: a managed array could not be made (out of memory); the scores' callback was not called",
                  "Loading achievements: a managed array could not be made (out of memory); the call was skipped",
                  "Loading a leaderboard's scores: a managed array could not be made (out of memory); the load was answered as failed"}),
              reports);

    // The same loads succeed once arrays can be made again, so an earlier failure leaves nothing
    // behind that blocks them.
    CallFlow("LoadScores", {Text("board")});
    EXPECT_EQ("scores 1 board/7/G:b/1", Take());
    CallFlow("LoadAchievements");
    PumpAll();
    EXPECT_EQ(0u, Take().find("achievements 1 half/"));
}

// Without the kit's leaderboards a score load answers an empty array: refused, it is reported
// under its own name, and a refused load through the kit is still reported after it.
TEST_F(GameCenterBackend, AScoreLoadWithoutLeaderboardsReportsItsRefusedArrayOnItsOwn)
{
    ClearLogMessagesOnce();
    ScopedLogCapture capture;
    EXPECT_EQ("", WithFailingArrays(1, [] {
                  // Called on the backend directly, because without the kit the managed platform
                  // is not authenticated and would refuse before reaching it.
                  GameCenter::LoadScores("board", nullptr);
                  return Take();
              }));
    InstallKit();
    SignIn();
    // One score is enough to make the kit's path ask for an array of its own, and so fail
    // separately from the empty one above.
    GKGetWorld().scores = {std::make_shared<GKScore>("board")};
    EXPECT_EQ("", WithFailingArrays(1, [] {
                  CallFlow("LoadScores", {Text("board")});
                  return Take();
              }));
    std::vector<std::string> reports;
    for (const CapturedLogEntry& entry : capture.GetEntries())
        reports.push_back(entry.message);
    // Both messages appear, so the first failure did not use up the second one's single report.
    EXPECT_EQ((std::vector<std::string>{
                  "Loading scores without leaderboards: a managed array could not be made (out of memory); the scores' callback was not "
                  "called",
                  "Loading scores: a managed array could not be made (out of memory); the scores' callback was not called"}),
              reports);
}
