// The animation and audio modules' managed faces, and the native-memory, playable and assertion
// generics, over natives registered under their calls' names (the audio bodies come with their
// subsystem; the animator's natives record their arguments and then run the engine's own bodies;
// the playable wrappers run on the director's own playables); name hashing is the engine's own.
#include <cstdio>
#include <cstring>
#include <string>
#include <gtest/gtest.h>
#include "Modules/Animation/Animator.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Export/Animation/AnimatorBindings.h"
#include "Runtime/Scripting/AnimatorRecordingNativesTestSupport.h"
#include "Runtime/Scripting/ManagedCallerTestSupport.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
std::string s_Calls;

void Record(const std::string& text)
{
    s_Calls += (s_Calls.empty() ? "" : " ") + text;
}

// The playable handle calls are the director's.
StaticInitCleanupRegistration s_DirectorLibrary([](void*) { RegisterDirectorLibrary(); }, nullptr, 0);

// A playable whose managed type is the class the test names.
ScriptingClassPtr s_PlayableClass = nullptr;
class TypedPlayable : public Playable
{
public:
    TypedPlayable()
        : Playable(kPlayableKindAnimation)
    {
    }
    ScriptingClassPtr GetScriptClass() const override { return s_PlayableClass; }
};

// "<node address>:<version>" of a handle, as the managed caller reads it.
std::string HandleText(const HPlayable& handle)
{
    return std::to_string(reinterpret_cast<uintptr_t>(handle.m_Node)) + ":" + std::to_string(handle.m_Version);
}

void TestPlayOneShot(ScriptingObjectPtr, ScriptingObjectPtr clip, float scale)
{
    Record(std::string("oneShot ") + (clip != nullptr ? "clip " : "null ") + std::to_string(scale));
}

void TestPlay(ScriptingObjectPtr, uint64_t delay)
{
    Record("play " + std::to_string(delay));
}

void TestStop(ScriptingObjectPtr, bool stopOneShots)
{
    Record(std::string("stop ") + (stopOneShots ? "true" : "false"));
}

float TestGetPitch(ScriptingObjectPtr)
{
    Record("getPitch");
    return 2.0f;
}

void TestSetPitch(ScriptingObjectPtr, float pitch)
{
    Record("setPitch " + std::to_string(pitch));
}

void TestSetScriptingPtr(uint32_t id, ScriptingObjectPtr provider)
{
    Record("forget " + std::to_string(id) + (provider == nullptr ? " null" : " object"));
}

bool TestRemove(uint32_t id)
{
    Record("remove " + std::to_string(id));
    return false;
}

void RegisterModuleNatives()
{
    static const bool registered = [] {
        const std::pair<const char*, const void*> kNatives[] = {
            {"VuzadEngine.AudioSource::PlayOneShotHelper", reinterpret_cast<const void*>(&TestPlayOneShot)},
            {"VuzadEngine.AudioSource::PlayHelper", reinterpret_cast<const void*>(static_cast<void (*)(ScriptingObjectPtr, uint64_t)>(&TestPlay))},
            {"VuzadEngine.AudioSource::Stop", reinterpret_cast<const void*>(&TestStop)},
            {"VuzadEngine.AudioSource::GetPitch", reinterpret_cast<const void*>(&TestGetPitch)},
            {"VuzadEngine.AudioSource::SetPitch", reinterpret_cast<const void*>(&TestSetPitch)},
            {"VuzadEngine.Experimental.Audio.AudioSampleProvider::InternalSetScriptingPtr", reinterpret_cast<const void*>(&TestSetScriptingPtr)},
            {"VuzadEngine.Experimental.Audio.AudioSampleProvider::InternalRemove", reinterpret_cast<const void*>(&TestRemove)},
        };
        for (const auto& [name, function] : kNatives)
            ScriptingRegisterRawInternalCall(name, function);
        return true;
    }();
    (void)registered;
}

std::string Calls(const char* method)
{
    RegisterModuleNatives();
    s_Calls.clear();
    InvokeCaller("ModuleFaces", method, {});
    return s_Calls;
}

std::string Answer(const char* method)
{
    RegisterModuleNatives();
    return AnswerText(InvokeCaller("ModuleFaces", method, {}));
}

ScriptingStringPtr NewString(const char* text)
{
    return ScriptingStringNew(text);
}
}

TEST(AnimationFace, NamesHashAsCRC32OfTheirUTF8Bytes)
{
    EXPECT_EQ("0 0 -873187034", Answer("Hashes"));
    EXPECT_EQ(0, ScriptingStringToCRC32(nullptr));
    EXPECT_EQ(-873187034, ScriptingStringToCRC32(NewString("123456789")));
    // The bytes up to the first NUL.
    EXPECT_EQ(ScriptingStringToCRC32(NewString("ab")), ScriptingStringToCRC32(ScriptingStringNewWithLength("ab\0cd", 5)));
}

// Playing by name hashes the name and passes layer -1 and minus infinity when not given; the
// parameter setters take their names through the by-name calls.
TEST(AnimationFace, PlayByNameCallsTheHashFormAndSettersPassTheirNames)
{
    const std::string idle = std::to_string(ScriptingStringToCRC32(NewString("Idle")));
    const std::string run = std::to_string(ScriptingStringToCRC32(NewString("Run")));
    // On an Animator without a controller the engine's bodies change nothing.
    GameObject& gameObject = CreateGameObjectNamed("Face");
    Vuzad::Component* animator = AddComponent(gameObject, Animator::GetClassTypeStatic());
    ASSERT_NE(nullptr, animator);
    RegisterAnimatorRecordingNatives();
    AnimatorRecordedCalls().clear();
    InvokeCaller("ModuleFaces", "AnimatorCalls", {ScriptingWrapperFor(animator)});
    EXPECT_EQ("play " + idle + " -1 FF800000 play " + run + " 2 3F000000 bool Open true trigger Jump reset Jump speed 1.500000",
              AnimatorRecordedCalls());
    EXPECT_EQ(1.5f, static_cast<Animator*>(animator)->GetSpeed());
    DestroyObjectNow(&gameObject);
}

// A controller playable's handle is set once; wrapping a valid handle of another playable type
// raises InvalidCastException; wrappers compare by pointer and version.
TEST(AnimationFace, ControllerPlayableTakesItsHandleOnceAndWrappersCheckTheirType)
{
    s_PlayableClass = LookupScriptingClass("VuzadEngine.AnimationModule.dll", "VuzadEngine.Animations", "AnimatorControllerPlayable");
    ASSERT_NE(nullptr, s_PlayableClass);
    PlayableGraph* graph = GetDirectorManager().CreateGraph("Controllers");
    const std::string first = HandleText(graph->CreatePlayable<TypedPlayable>(0)->GetHandle());
    const std::string second = HandleText(graph->CreatePlayable<TypedPlayable>(0)->GetHandle());
    RegisterModuleNatives();
    EXPECT_EQ("InvalidOperationException ok True InvalidCastException True False True",
              AnswerText(InvokeCaller("ModuleFaces", "ControllerPlayables", {}, {first.c_str(), second.c_str()})));
    GetDirectorManager().DestroyGraph(graph->GetHandle());
    GetDirectorManager().ProcessCommands();
    EXPECT_EQ("NullReferenceException", Answer("OverrideInvalidation"));
}

TEST(NativeMemoryGenerics, ElementsAreAddressedByIndexTimesTheirSize)
{
    // Bytes 24..35 read; bytes 88..175 written; a wrapped empty array keeps pointer and allocator.
    EXPECT_EQ("24-35 88-175 True", Answer("ElementAccess"));
}

TEST(AssertionGenerics, UnequalIntegersFailWithTheMessageOfActualAndExpected)
{
    EXPECT_EQ("ok True Assertion failure. Values are not equal.\nExpected: 4 == 3", Answer("Assertions"));
}

// A missing clip logs one warning and calls nothing; one-shots default to scale 1, stopping stops
// the one-shots too, playing starts without delay.
TEST(AudioFace, OneShotsStopAndPlayPassTheirDefaults)
{
    ScopedLogCapture log;
    EXPECT_EQ("oneShot clip 1.000000 oneShot clip 0.250000 stop true play 0 getPitch setPitch 3.000000", Calls("AudioCalls"));
    ASSERT_EQ(1u, log.GetEntries().size());
    EXPECT_EQ(512, log.GetEntries()[0].mode & 512);
}

TEST(AudioFace, CallbacksRunOnlyWhenSetAndProvidersReleaseTheirNativeSide)
{
    EXPECT_EQ("read 2 position 7 changed True", Answer("AudioCallbacks"));
    // Id 0 tells the engine nothing; an owned provider leaves its native side to the owner, once.
    EXPECT_EQ("forget 5 null forget 6 null remove 6", Calls("SampleProviders"));
}
