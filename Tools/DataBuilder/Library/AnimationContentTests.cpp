// The content's animation clips and animator controllers built by the data builder: compiled so
// that the loaded clip evaluates as its authored curves and the loaded controller steps as its
// description says, byte-identical between builds, and refused with the file, the object and the
// field when a curve binds nothing or a condition names no parameter; the shipped scenes'
// controllers move their objects and swap the character's sprites as authored.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationClipTestSupport.h"
#include "Modules/Animation/AnimatorController.h"
#include "Modules/Animation/AnimatorTestSupport.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemPropertyBinding.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Modules/Animation/zezazor/ControllerMemory.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Modules/Animation/zezazor/Memory.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/Export/Animation/AnimatorBindings.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/RectTransform.h"
#include "Tools/DataBuilder/Library/DataBuilderTestSupport.h"
#include "VzTestPaths.h"

namespace
{
// Both folders come from a macro set by the build, so the tests do not depend on the working
// directory. Tests that need a faulty scene edit a copy made by ContentWithScene and leave these
// folders as they are.
const std::string kClipFixture = std::string(VZ_DATA_BUILDER_FIXTURES) + "/Clips";
const std::string kControllerFixture = std::string(VZ_DATA_BUILDER_FIXTURES) + "/Controllers";

// A fixture's content with one text replaced in its scene.
std::string ContentWithScene(vfs_test::TempDirectory& dir, const std::string& from, const std::string& to, const std::string& fixture = kClipFixture,
                             const std::string& sceneName = "Stage.json")
{
    // The copy keeps the fixture's layout, with Settings.json at the top and the scene under
    // Scenes. mkdir makes one level at a time, so the content folder has to come before its Scenes
    // folder.
    const std::string content = dir / "Content";
    mkdir(content.c_str(), 0755);
    mkdir((content + "/Scenes").c_str(), 0755);
    // The settings and the one named scene are the whole copy. A fixture whose scene needs another
    // file cannot be used through this helper as it stands.
    EXPECT_TRUE(vfs_test::WriteWholeFile(content + "/Settings.json", vfs_test::ReadWholeFile(fixture + "/Settings.json")));
    std::string scene = vfs_test::ReadWholeFile(fixture + "/Scenes/" + sceneName);
    // Only the first occurrence is replaced, so the text to replace must be long enough for its
    // first match to be the intended place.
    const size_t at = scene.find(from);
    // An ASSERT would return without a value, which a function returning a string cannot do. The
    // check therefore only records the failure, and the condition below keeps replace from
    // throwing on npos.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        scene.replace(at, from.size(), to);
    EXPECT_TRUE(vfs_test::WriteWholeFile(content + "/Scenes/" + sceneName, scene));
    return content;
}
}

TEST(AnimationContent, TheBuiltClipEvaluatesAsItsAuthoredCurvesAndTwoBuildsAreIdentical)
{
    vfs_test::TempDirectory dir;
    // The same fixture is built twice into sibling folders and the whole folders are compared.
    // Output that depended on addresses, on the order of a hash table or on the output path would
    // show up as a difference.
    const BuilderRun first = Build(kClipFixture, dir / "Data");
    ASSERT_EQ(0, first.exitCode) << first.output;
    const BuilderRun second = Build(kClipFixture, dir / "Again");
    ASSERT_EQ(0, second.exitCode) << second.output;
    EXPECT_TRUE(ReadFolder(dir / "Data") == ReadFolder(dir / "Again"));

    const std::string assets = dir / "Data/sharedassets0.assets";
    // Zero is success. The file is loaded under its absolute path, and the same string serves for
    // looking up the clip and for unloading at the end.
    ASSERT_EQ(0, GetPersistentManager()->LoadFileCompletely(core::string(assets.c_str())));
    // The path ID is the clip's place in the built file. Adding or reordering the fixture's assets
    // can move it, and this number must then follow.
    AnimationClip* clip = Loaded<AnimationClip>(assets, 2);
    ASSERT_NE(nullptr, clip);
    EXPECT_STREQ("Bounce", clip->GetName());
    const zezazor::animation::ClipMuscleConstant* muscle = clip->GetMuscleClip();
    ASSERT_NE(nullptr, muscle);
    // Position (3 curves), scale (3) and the sprite's alpha (1).
    ASSERT_EQ(7u, muscle->m_Clip->GetCurveCount());
    // Bindings count animated properties, not single curves: position, scale and alpha make three
    // bindings for the 3 + 3 + 1 = 7 curves above.
    ASSERT_EQ(3u, clip->m_ClipBindingConstant.genericBindings.size());
    ASSERT_EQ(1u, clip->m_Events.size());
    EXPECT_EQ(0.5f, clip->m_Events[0].m_Time);

    // The evaluator below works from this heap, so the heap is declared first and is destroyed
    // after it.
    zezazor::memory::HeapAllocator heap(kMemAnimation);
    const zezazor::animation::Clip& curves = *muscle->m_Clip;
    animation_test::ClipEvaluator evaluator(curves, heap);
    // Streamed (the position, then the alpha) and constant (the scale).
    EXPECT_EQ(4u, curves.m_StreamedClip.curveCount);
    EXPECT_EQ(3u, curves.m_ConstantClip.data.m_Count);
    // Streamed values come first in the evaluated array and constant ones after them: position at
    // 0 to 2, alpha at 3, scale at 4 to 6. Hence index 1 below is the position's y, and the last
    // index, 7 - 1 = 6, is a component of the scale.
    const uint32_t alpha = 3;
    for (float time : {0.0f, 0.1f, 0.25f, 0.5f, 0.8f, 1.0f})
    {
        const float* values = evaluator.At(time);
        // The clip's authored curves serve as the reference for its compiled form, so the
        // fixture's curves can change shape without new numbers here, as long as the curve counts
        // and the constant scale stay.
        EXPECT_NEAR(clip->m_PositionCurves[0].curve.Evaluate(time).y, values[1], 1e-5f) << time;
        EXPECT_NEAR(clip->m_FloatCurves[0].curve.Evaluate(time), values[alpha], 1e-5f) << time;
        // Compared exactly, unlike the two above: a constant curve is stored as its value and
        // nothing is interpolated.
        EXPECT_EQ(2.0f, values[curves.GetCurveCount() - 1]) << time;
    }
    GetPersistentManager()->UnloadStream(core::string(assets.c_str()), true);
}

TEST(AnimationContent, ACurveThatBindsNothingOrAClipSettingItCannotTakeFailsTheBuildNamingFileObjectAndField)
{
    // Each case swaps one text of the valid scene for a faulty one and gives the field, as quoted
    // in the builder's message, that must take the blame.
    struct Case
    {
        const char* from;
        const char* to;
        const char* field;
    };
    // The first two cases break a curve's binding, by its attribute and by its class. The other
    // three put clipSettings in after the class member, keeping the trailing comma so that the
    // scene is still valid JSON: a setting of the wrong type, a setting that does not exist, and a
    // list where an object belongs.
    const Case cases[] = {
        {"\"attribute\": \"m_Color.a\"", "\"attribute\": \"m_NoSuchField\"", "field 'm_FloatCurves[0].attribute'"},
        {"\"classID\": 212", "\"classID\": 99999", "field 'm_FloatCurves[0].classID'"},
        {"\"class\": \"AnimationClip\",",
         "\"class\": \"AnimationClip\", \"clipSettings\": {\"m_StopTime\": \"late\"},",
         "field 'clipSettings.m_StopTime'"},
        {"\"class\": \"AnimationClip\",", "\"class\": \"AnimationClip\", \"clipSettings\": {\"m_Length\": 2},", "field 'clipSettings.m_Length'"},
        {"\"class\": \"AnimationClip\",", "\"class\": \"AnimationClip\", \"clipSettings\": [0.5],", "field 'clipSettings'"},
    };
    for (const Case& c : cases)
    {
        // Every case gets its own directory, so neither the edited content nor the output of one
        // build is there for the next.
        vfs_test::TempDirectory dir;
        const std::string content = ContentWithScene(dir, c.from, c.to);
        const BuilderRun run = Build(content, dir / "Data");
        // A failing exit code alone could come from any fault, so the output must also name the
        // scene file, the clip and the field.
        EXPECT_NE(0, run.exitCode) << c.to;
        EXPECT_NE(std::string::npos, run.output.find("Stage.json")) << run.output;
        EXPECT_NE(std::string::npos, run.output.find("Bounce")) << run.output;
        // The expected text includes the closing quote. The last case therefore demands a fault on
        // 'clipSettings' itself and is not met by a message about 'clipSettings.m_StopTime'.
        EXPECT_NE(std::string::npos, run.output.find(c.field)) << run.output;
    }
}

namespace
{
uint32_t NameHash(const char* name)
{
    // The length leaves out the terminating zero, so just the characters of the name are hashed.
    // The result is compared with the IDs stored in the built controller.
    return AnimatorNameHash(name, strlen(name));
}

AnimatorController* FindController(const std::string& assets)
{
    // Tries path IDs 1 to 15 and takes the first object that loads as a controller. This suits a
    // file with a single controller near its start; where several exist, FindNamed picks one by
    // name.
    for (int64_t pathID = 1; pathID < 16; ++pathID)
        if (AnimatorController* controller = Loaded<AnimatorController>(assets, pathID))
            return controller;
    return nullptr;
}
}

TEST(AnimationContent, TheBuiltControllerStepsFromClosedToOpenThroughItsTransition)
{
    vfs_test::TempDirectory dir;
    const BuilderRun first = Build(kControllerFixture, dir / "Data");
    ASSERT_EQ(0, first.exitCode) << first.output;
    const BuilderRun second = Build(kControllerFixture, dir / "Again");
    ASSERT_EQ(0, second.exitCode) << second.output;
    EXPECT_TRUE(ReadFolder(dir / "Data") == ReadFolder(dir / "Again"));

    const std::string assets = dir / "Data/sharedassets0.assets";
    ASSERT_EQ(0, GetPersistentManager()->LoadFileCompletely(core::string(assets.c_str())));
    AnimatorController* controller = FindController(assets);
    ASSERT_NE(nullptr, controller);
    EXPECT_STREQ("Door", controller->GetName());
    const zezazor::animation::ControllerConstant* constant = controller->GetAsset();
    ASSERT_NE(nullptr, constant);
    ASSERT_EQ(2u, controller->GetClipList().size());
    // The string table turns a hash back into text. It must hold parameter names as well as full
    // state paths, so one of each is looked up.
    EXPECT_EQ(core::string("open"), controller->StringFromID(NameHash("open")));
    EXPECT_EQ(core::string("Base Layer.Open"), controller->StringFromID(NameHash("Base Layer.Open")));
    ASSERT_NE(nullptr, controller->GetAnimationSetBindings());
    // The Open state's behaviour, under its full path and layer 0.
    ASSERT_EQ(1u, controller->GetStateMachineBehaviours().size());
    EXPECT_NE(nullptr, controller->GetStateMachineBehaviours()[0].Get());
    // A state reaches its behaviours in three steps: the pair of state hash and layer gives a
    // range, the range picks entries of the index array, and each entry is a place in the
    // behaviour list. Here the range has a count of 1, the index entry is 0, and behaviour 0 is
    // the one checked above.
    const StateMachineBehaviourVectorDescription& behaviours = controller->GetStateMachineBehaviourVectorDescription();
    ASSERT_EQ(1u, behaviours.m_StateMachineBehaviourRanges.m_Pairs.size());
    EXPECT_EQ(NameHash("Base Layer.Open"), behaviours.m_StateMachineBehaviourRanges.m_Pairs[0].first.m_StateID);
    EXPECT_EQ(0, behaviours.m_StateMachineBehaviourRanges.m_Pairs[0].first.m_LayerIndex);
    EXPECT_EQ(1u, behaviours.m_StateMachineBehaviourRanges.m_Pairs[0].second.m_Count);
    ASSERT_EQ(1u, behaviours.m_StateMachineBehaviourIndices.size());
    EXPECT_EQ(0u, behaviours.m_StateMachineBehaviourIndices[0]);
    // The lengths are ordered like the clip list. They are checked here and then feed the state
    // machine below, which takes its clip durations from them.
    dynamic_array<float> lengths(kMemTempAlloc);
    controller->GetClipLengths(lengths);
    ASSERT_EQ(2u, lengths.size());
    EXPECT_NEAR(1.0f, lengths[1], 1e-5f);

    using namespace zezazor::animation;
    zezazor::memory::HeapAllocator heap(kMemAnimation);
    // Memory, workspace and input are made by hand from the heap, so each needs its matching
    // destroy call at the end of the test.
    ControllerMemory* memory = CreateControllerMemory(*constant, heap);
    ControllerWorkspace* workspace = CreateControllerWorkspace(*constant, heap, controller->GetName());
    ControllerInput* input = CreateControllerInput(constant->m_LayerArray.m_Count, heap);
    BehaviourlessSender sender;
    // The table borrows the array's data and does not copy it. The array must neither grow nor go
    // out of scope while updates still run.
    const BlendTreeClipTable clips{lengths.data(), static_cast<uint32_t>(lengths.size())};
    ControllerUpdate update;
    update.m_DeltaTime = 0.1f;
    update.m_Clips = &clips;
    update.m_Sender = &sender;
    // A reference into the live memory: each update below changes what is read through it, so
    // there is nothing to fetch again between steps.
    const StateMachineMemory& machine = *memory->m_StateMachineMemory[0];
    // One step before the parameter is set shows that the machine rests in state 0 and that no
    // transition starts by itself.
    UpdateControllerStateMachines(*constant, *memory, *workspace, *input, update);
    EXPECT_EQ(0u, machine.m_CurrentState);
    EXPECT_FALSE(machine.m_InTransition);

    // The parameter is reached in two steps. Its name hash gives its entry among all values, and
    // the entry's m_Index gives its slot in the array of its own type, here the bools. The two
    // indices need not be equal once parameters of other types are present.
    const ValueConstant& open = constant->m_Values->m_ValueArray[FindValueIndex(constant->m_Values.Get(), NameHash("open"))];
    memory->m_Values->m_BoolValues[open.m_Index] = true;
    // The step that takes the transition starts it at 0. Each later step of 0.1 s adds 0.4, which
    // means a transition of 0.1 / 0.4 = 0.25 s. A change to the fixture's duration or to the time
    // step changes these numbers.
    const float progress[] = {0.0f, 0.4f, 0.8f};
    for (float expected : progress)
    {
        UpdateControllerStateMachines(*constant, *memory, *workspace, *input, update);
        ASSERT_TRUE(machine.m_InTransition) << expected;
        // The source state stays current for the whole transition, and the target shows up only as
        // the next state.
        EXPECT_EQ(0u, machine.m_CurrentState) << expected;
        EXPECT_EQ(1u, machine.m_NextState);
        EXPECT_NEAR(expected, machine.m_TransitionProgress, 1e-5f);
    }
    // This step would bring the progress to 0.8 + 0.4 = 1.2. That is past the end, so the
    // transition finishes and the target becomes current.
    UpdateControllerStateMachines(*constant, *memory, *workspace, *input, update);
    EXPECT_EQ(1u, machine.m_CurrentState) << "Open is current from the step the transition reaches 1";
    EXPECT_FALSE(machine.m_InTransition);
    EXPECT_TRUE(workspace->m_StateMachineOutputs[0]->m_TransitionCompleted);
    // The open state's clip lasts 1 s: its time advances 0.1 per step.
    const float openTime = machine.m_CurrentTime;
    // Only the difference is checked, because the state's time has already been running during the
    // transition. As the clip lasts 1 s, a step of 0.1 s adds 0.1 whether time is counted in
    // seconds or in clip lengths.
    UpdateControllerStateMachines(*constant, *memory, *workspace, *input, update);
    EXPECT_NEAR(openTime + 0.1f, machine.m_CurrentTime, 1e-5f);

    // Taken down in the reverse order of creation and from the same heap. This comes before the
    // unload, since all three were made from the constant that belongs to the loaded controller.
    DestroyControllerInput(input, heap);
    DestroyControllerWorkspace(workspace, heap);
    DestroyControllerMemory(memory, heap);
    GetPersistentManager()->UnloadStream(core::string(assets.c_str()), true);
}

TEST(AnimationContent, AControllerDescriptionFaultFailsTheBuildNamingFileObjectAndField)
{
    struct Case
    {
        const char* from;
        const char* to;
        const char* field;
    };
    // The faults are a condition on an unknown parameter, a transition to an unknown state, a clip
    // the state cannot take and an unknown condition mode. In the first text the closing quote
    // after If matters: without it a condition with mode IfNot could match as well.
    const Case cases[] = {
        {"\"parameter\": \"open\", \"mode\": \"If\"",
         "\"parameter\": \"opne\", \"mode\": \"If\"",
         "field 'controller.layers[0].transitions[0].conditions[0].parameter': 'opne' is no parameter"},
        {"\"to\": \"Open\"", "\"to\": \"Ajar\"", "field 'controller.layers[0].transitions[0].to'"},
        {"\"clip\": \"Swing\"", "\"clip\": \"Panel\"", "field 'controller.layers[0].states[1].clip'"},
        {"\"mode\": \"IfNot\"", "\"mode\": \"Unless\"", "field 'controller.layers[0].transitions[1].conditions[0].mode'"},
    };
    for (const Case& c : cases)
    {
        vfs_test::TempDirectory dir;
        const std::string content = ContentWithScene(dir, c.from, c.to, kControllerFixture, "Door.json");
        const BuilderRun run = Build(content, dir / "Data");
        EXPECT_NE(0, run.exitCode) << c.to;
        EXPECT_NE(std::string::npos, run.output.find("Door.json")) << run.output;
        // The word 'object' is part of the expected text because a bare Door would already be
        // found in the file name Door.json.
        EXPECT_NE(std::string::npos, run.output.find("object 'Door'")) << run.output;
        EXPECT_NE(std::string::npos, run.output.find(c.field)) << run.output;
    }
}

// A panel authored with an Animator component over its controller: after loading, setting "open"
// moves the panel by 100 times the transition's progress on each direct evaluation, and to 100
// once Open is current.
TEST(AnimationContent, AnAuthoredPanelAnimatorOpensThroughItsTransition)
{
    vfs_test::TempDirectory dir;
    const BuilderRun run = Build(std::string(VZ_DATA_BUILDER_FIXTURES) + "/PanelAnimator", dir / "Data");
    ASSERT_EQ(0, run.exitCode) << run.output;
    // From here on, relative file names refer to the built data folder. The names loaded below are
    // relative for that reason, and this object has to stay in scope as long as they are used.
    const InDataFolder inDataFolder(dir / "Data");
    const std::string assets = "sharedassets0.assets";
    const std::string level = "level0";
    // The assets are loaded before the level, whose animator refers to a controller stored in
    // them. The checks below follow that reference from one file to the other.
    ASSERT_EQ(0, GetPersistentManager()->LoadFileCompletely(core::string(assets.c_str())));
    ASSERT_EQ(0, GetPersistentManager()->LoadFileCompletely(core::string(level.c_str())));
    Animator* animator = Loaded<Animator>(level, 3);
    ASSERT_NE(nullptr, animator);
    ASSERT_NE(nullptr, animator->GetRuntimeAnimatorController());
    EXPECT_STREQ("Panel", animator->GetRuntimeAnimatorController()->GetName());
    EXPECT_TRUE(animator->GetEnabled());
    // As a scene load ends: the scene's objects leave their file, and each awakes.
    GameObject* panel = animator->GetGameObject();
    // The order serves the teardown, which destroys along this array: the game object comes last,
    // after the animator it holds.
    Object* scene[] = {animator, Loaded<Object>(level, 2), panel};
    for (Object* object : scene)
        GetPersistentManager()->MakeObjectUnpersistent(object->GetInstanceID(), kDestroyFromFile);
    // Dropped before the awakening, so that the animator does not awake on an active state worked
    // out earlier, while the objects were still being loaded.
    panel->InvalidateActiveCache();
    animator->AwakeFromLoad(kAwakeFromLoadDefault);
    // The awakening bound it and made its graph.
    EXPECT_TRUE(animator->IsInitialized());
    EXPECT_TRUE(animator->HasBoundPlayables());
    zezazor::memory::HeapAllocator heap(kMemAnimation);
    EXPECT_TRUE(animator_test::ExpectPanelOpensThroughItsTransition(*animator, heap));
    panel->Deactivate(0);
    for (Object* object : scene)
        DestroySingleObject(object);
    // Runs what the director still has pending now that the animator is gone, and does so before
    // the controller and clips it played are destroyed.
    GetDirectorManager().ProcessCommands();
    // The assets go too (controller first), and the relative names are let go, so that they name
    // this folder's files only here.
    for (int64_t pathID = 4; pathID >= 1; --pathID)
        if (Object* object = Loaded<Object>(assets, pathID))
            DestroySingleObject(object);
    for (const std::string& name : {level, assets})
    {
        GetPersistentManager()->UnloadStream(core::string(name.c_str()), true);
        // The stream was opened under its relative name, but the file is closed by its full path
        // in the data folder.
        ForceCloseFile(core::string((dir / "Data/" + name).c_str()));
    }
}

namespace
{
// An authored object of the built file by class and name.
template<typename T>
T* FindNamed(const std::string& file, const char* name)
{
    // Tries path IDs 1 to 4095 and returns the first object that has both the class and the name,
    // or null. The null test comes before GetName because many IDs hold another class or nothing.
    for (int64_t pathID = 1; pathID < 4096; ++pathID)
        if (T* object = Loaded<T>(file, pathID); object != nullptr && strcmp(object->GetName(), name) == 0)
            return object;
    return nullptr;
}

// The value the curve of linear pieces through keys gives at time t, held after the last key.
float Piecewise(const std::vector<std::pair<float, float>>& keys, float t)
{
    // Needs at least one key, with times in ascending order. A curve of one key is constant: for
    // {0, 1} this line gives 1 up to time 0 and the last line gives 1 after it.
    if (t <= keys.front().first)
        return keys.front().second;
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].first)
        {
            // The loop has already passed key i - 1, so t lies after it and the divisor is above
            // zero. For the keys {0, 1} and {0.25, 0} at t = 0.1, f is 0.4 and the value is 1 +
            // 0.4 * (0 - 1) = 0.6.
            const float f = (t - keys[i - 1].first) / (keys[i].first - keys[i - 1].first);
            return keys[i - 1].second + f * (keys[i].second - keys[i - 1].second);
        }
    return keys.back().second;
}

// A game object of the given components, made as a script's AddComponent makes them, destroyed
// with the scope.
struct ProbeObject
{
    // The list holds class names and ends with a null pointer.
    explicit ProbeObject(const char* const* components)
        : gameObject(CreateGameObjectWithComponents("Shipped Animator Probe", components))
    {
    }
    // With its whole subtree.
    ~ProbeObject() { DestroyObjectNow(&gameObject); }
    // Held by reference but owned, since the destructor destroys it. A probe must not be copied,
    // or two destructors would act on the same object.
    GameObject& gameObject;
};
}

// The shipped scenes' controllers, given to an animator of a bare object: at rest each holds its
// first state's pose; once its parameter is set, every 50 ms step puts the object where the
// state's authored curve puts it at that time, and after a clip that does not loop the pose holds.
TEST(AnimationContent, TheShippedControllersMoveTheirObjectsAlongTheirAuthoredCurves)
{
    vfs_test::TempDirectory dir;
    // This builds the shipped content and not a fixture, so a change to a shipped scene's curves,
    // names or file order has to be carried over into the table below.
    const BuilderRun run = Build(VZ_CONTENT_FOLDER, dir / "Data");
    ASSERT_EQ(0, run.exitCode) << run.output;
    const InDataFolder inDataFolder(dir / "Data");
    const std::vector<std::string> files = {"sharedassets2.assets", "sharedassets4.assets"};
    for (const std::string& file : files)
        ASSERT_EQ(0, GetPersistentManager()->LoadFileCompletely(core::string(file.c_str())));
    // The one number of the object's rectangle that a case follows: its anchored y position or its
    // x scale.
    enum class Reading
    {
        AnchoredY,
        ScaleX
    };
    const struct
    {
        const char* file;
        const char* controller;
        const char* parameter;
        // Chooses between SetTrigger and SetBool below, and has to agree with the parameter's type
        // in the controller.
        bool isTrigger;
        Reading reading;
        std::vector<std::pair<float, float>> keys; // from the step the parameter is set
        bool holds = true;                         // after the last key, the pose holds
        const char* child = nullptr;               // the animated child's name; null: the animator's own object
    } cases[] = {
        {"sharedassets4.assets", "DrawingMenu", "Opening", true, Reading::AnchoredY, {{0.0f, 0.0f}, {0.5f, -300.0f}}},
        {"sharedassets4.assets", "MenuBackdrop", "Shown", false, Reading::ScaleX, {{0.0f, 1.0f}}},
        {"sharedassets4.assets", "PageFrame", "TurnForward", true, Reading::ScaleX, {{0.0f, 1.0f}, {0.25f, 0.0f}, {0.5f, 1.0f}}, true, "PageFrame"},
        {"sharedassets4.assets", "PageFrame", "TurnBackward", true, Reading::ScaleX, {{0.0f, 1.0f}, {0.25f, 0.0f}, {0.5f, 1.0f}}, true, "PageFrame"},
        {"sharedassets4.assets", "Closing", "Close", false, Reading::ScaleX, {{0.0f, 1.0f}, {0.25f, 0.0f}}},
        {"sharedassets4.assets", "Press", "Press", true, Reading::ScaleX, {{0.0f, 1.0f}, {0.1f, 0.8f}, {0.2f, 1.0f}}},
        {"sharedassets2.assets", "Closing", "Close", false, Reading::ScaleX, {{0.0f, 1.0f}, {0.25f, 0.0f}}},
        {"sharedassets2.assets", "SequenceItem", "Play", true, Reading::ScaleX, {{0.0f, 1.0f}, {0.5f, 1.15f}, {1.0f, 1.0f}, {1.5f, 1.15f}}, false},
    };
    // The pose before the parameter is set, matched to the cases by index, so a new case needs its
    // value at the same place. MenuBackdrop, for example, rests at scale 0 and jumps to 1 once
    // Shown is set.
    const float rest[] = {0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    zezazor::memory::HeapAllocator heap(kMemAnimation);
    for (size_t c = 0; c < std::size(cases); ++c)
    {
        const auto& entry = cases[c];
        SCOPED_TRACE(std::string(entry.file) + " " + entry.controller + " " + entry.parameter);
        AnimatorController* controller = FindNamed<AnimatorController>(entry.file, entry.controller);
        ASSERT_NE(nullptr, controller);
        const char* const components[] = {"RectTransform", "Animator", nullptr};
        ProbeObject probe(components);
        const char* const childComponents[] = {"RectTransform", nullptr};
        // The child carries the name the clip's curves look for. It is parented before the
        // controller is set, so that it is already in the hierarchy when the curves are bound, and
        // it goes with the probe's subtree.
        GameObject* child = entry.child != nullptr ? &CreateGameObjectWithComponents(entry.child, childComponents) : nullptr;
        if (child != nullptr)
            child->QueryComponent<Transform>()->SetParent(probe.gameObject.QueryComponent<Transform>(), false);
        Animator& animator = *probe.gameObject.QueryComponent<Animator>();
        animator.SetRuntimeAnimatorController(controller);
        // The cast holds because both the probe and the child are made with a RectTransform as
        // their transform.
        UI::RectTransform& rect = *static_cast<UI::RectTransform*>((child != nullptr ? *child : probe.gameObject).QueryComponent<Transform>());
        const auto read = [&] { return entry.reading == Reading::AnchoredY ? rect.GetAnchoredPosition().y : rect.GetLocalScale().x; };
        // An evaluation of 0 s applies the first state's pose without moving time on.
        animator_test::EvaluateAnimator(animator, 0.0f, heap);
        EXPECT_NEAR(rest[c], read(), 1e-4f);
        const int32_t id = static_cast<int32_t>(AnimationNameHash(entry.parameter));
        // The returned status shows whether the controller took the parameter, so a wrong name is
        // reported here and not just as an object that fails to move.
        EXPECT_EQ(Animator::kParameterStored, entry.isTrigger ? animator.SetTrigger(id) : animator.SetBool(id, true));
        // The step that takes the transition starts the state at time 0.
        animator_test::EvaluateAnimator(animator, 0.0f, heap);
        const float last = entry.keys.back().first;
        // A pose that holds is read for a further 0.3 s, so DrawingMenu must still be at -300
        // until about 0.8 s. SequenceItem loops and is read only up to its last key at 1.5 s,
        // which is one run of 1 s and half of the next.
        for (int step = 0; step * 0.05f <= last + (entry.holds ? 0.3f : 0.0f); ++step)
        {
            const float t = step * 0.05f;
            // The pose is read before time moves on. Pass 0 sees the state at time 0, left by the
            // evaluation above; with the two calls swapped, each value would be compared with the
            // pose 0.05 s later.
            EXPECT_NEAR(Piecewise(entry.keys, t), read(), 1e-3f) << "at " << t << " s";
            animator_test::EvaluateAnimator(animator, 0.05f, heap);
        }
    }
    // All probes have been destroyed by now. The director's pending commands run before the
    // unload, while the controllers and clips are still loaded.
    GetDirectorManager().ProcessCommands();
    UnloadBuiltFiles(files);
}

// The character's four shipped controllers play sprite-swap clips on a disabled sprite renderer
// (an animator always animates unless its culling mode says otherwise): the renderer shows the
// state's frames in key order, 0.15 s each, and starts again after the last.
TEST(AnimationContent, TheShippedCharacterControllersSwapTheRenderersSpritesInKeyOrder)
{
    vfs_test::TempDirectory dir;
    const BuilderRun run = Build(VZ_CONTENT_FOLDER, dir / "Data");
    ASSERT_EQ(0, run.exitCode) << run.output;
    const InDataFolder inDataFolder(dir / "Data");
    const std::vector<std::string> files = {"sharedassets3.assets"};
    ASSERT_EQ(0, GetPersistentManager()->LoadFileCompletely(core::string(files[0].c_str())));
    const struct
    {
        const char* controller;
        const char* state; // null: the default state
        std::vector<std::string> frames;
    } cases[] = {
        {"WaveCharacter", nullptr, {"Idle0", "Idle1"}},
        {"WaveCharacter", "Wave", {"Wave0", "Wave1", "Wave2"}},
        {"PointCharacter", "Point", {"Point0", "Point1", "Point2"}},
        {"PointCharacter", "PointAtShelf", {"Point0", "Point1", "Point2"}},
        {"JumpCharacter", "Jump", {"Jump0", "Jump1", "Jump2"}},
        {"DefaultCharacter", "PointAtShelf", {"Point0", "Point1", "Point2"}},
        {"DefaultCharacter", "Idle", {"Idle0", "Idle1"}},
    };
    zezazor::memory::HeapAllocator heap(kMemAnimation);
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(std::string(entry.controller) + " " + (entry.state != nullptr ? entry.state : "default"));
        AnimatorController* controller = FindNamed<AnimatorController>(files[0], entry.controller);
        ASSERT_NE(nullptr, controller);
        const char* const components[] = {"Transform", "SpriteRenderer", "Animator", nullptr};
        ProbeObject probe(components);
        SpriteRenderer& renderer = *probe.gameObject.QueryComponent<SpriteRenderer>();
        renderer.SetEnabled(false);
        Animator& animator = *probe.gameObject.QueryComponent<Animator>();
        EXPECT_EQ(Animator::kCullNone, animator.GetCullingMode());
        animator.SetRuntimeAnimatorController(controller);
        animator_test::EvaluateAnimator(animator, 0.0f, heap);
        // Without a state name the default state is left to play, which checks the controller's
        // own choice. Otherwise the bare state name is hashed, without its layer, and the call
        // names no particular layer or start time.
        if (entry.state != nullptr)
            animator.Play(-1, static_cast<int32_t>(AnimationNameHash(entry.state)), -std::numeric_limits<float>::infinity());
        std::vector<std::string> shown;
        // Half-way through each frame's time, over one and a half runs of the clip.
        animator_test::EvaluateAnimator(animator, 0.075f, heap);
        // Three frames make a clip of 0.45 s, read at 0.075, 0.225 and 0.375 s and then at 0.525
        // and 0.675 s, which are frames 0 and 1 of the second run. Reading mid-frame keeps
        // rounding near a key from deciding which sprite is seen.
        for (size_t frame = 0; frame < entry.frames.size() + 2; ++frame)
        {
            Sprite* sprite = renderer.GetSprite();
            // A missing sprite becomes the word none, so it appears as a readable difference in
            // the comparison instead of a null dereference.
            shown.push_back(sprite != nullptr ? sprite->GetName() : "none");
            animator_test::EvaluateAnimator(animator, 0.15f, heap);
        }
        // The two extra readings are the first two frames again, so each case needs at least two
        // frames. Idle gives Idle0, Idle1, Idle0, Idle1.
        std::vector<std::string> expected = entry.frames;
        expected.push_back(entry.frames[0]);
        expected.push_back(entry.frames[1]);
        EXPECT_EQ(expected, shown);
        // Swapping sprites must leave the renderer's enabled flag alone.
        EXPECT_FALSE(renderer.GetEnabled());
    }
    GetDirectorManager().ProcessCommands();
    UnloadBuiltFiles(files);
}

// A clip curve names a particle setting by its path: the built clip, played by an animator on a
// playing particle system, writes the curve's value into the main module's start size; a
// misspelt path fails the build naming the curve.
TEST(AnimationContent, AParticleClipAnimatesTheStartSizeOfAPlayingSystemAndAMisspeltPathFailsTheBuild)
{
    const std::string fixture = std::string(VZ_DATA_BUILDER_FIXTURES) + "/ParticleClip";
    {
        vfs_test::TempDirectory dir;
        // The quotes are part of the replaced text, so the whole attribute is matched and not the
        // beginning of a longer path.
        const std::string content = ContentWithScene(dir, "\"InitialModule.startSize.scalar\"", "\"InitialModule.startSize.scalr\"", fixture);
        const BuilderRun run = Build(content, dir / "Data");
        EXPECT_NE(0, run.exitCode);
        EXPECT_NE(std::string::npos, run.output.find("field 'm_FloatCurves[0].attribute'")) << run.output;
        EXPECT_NE(std::string::npos, run.output.find("'InitialModule.startSize.scalr' of ParticleSystem binds nothing")) << run.output;
        EXPECT_NE(std::string::npos, run.output.find("Grow")) << run.output;
    }
    vfs_test::TempDirectory dir;
    const BuilderRun run = Build(fixture, dir / "Data");
    ASSERT_EQ(0, run.exitCode) << run.output;
    const InDataFolder inDataFolder(dir / "Data");
    const std::vector<std::string> files = {"sharedassets0.assets"};
    ASSERT_EQ(0, GetPersistentManager()->LoadFileCompletely(core::string(files[0].c_str())));
    AnimatorController* controller = FindNamed<AnimatorController>(files[0], "Grow");
    ASSERT_NE(nullptr, controller);
    // Checked separately so that a missing registration is told apart from a curve that writes a
    // wrong value.
    ASSERT_NE(nullptr, GetParticleSystemAnimationBinding()) << "the particle system class registers its binding at start-up";
    zezazor::memory::HeapAllocator heap(kMemAnimation);
    {
        // The inner scope destroys the probe before the director's commands are run and the file
        // is unloaded below.
        const char* const components[] = {"RectTransform", "ParticleSystem", "Animator", nullptr};
        ProbeObject probe(components);
        ParticleSystem& system = *probe.gameObject.QueryComponent<ParticleSystem>();
        system.Play(false);
        ASSERT_TRUE(system.IsPlaying());
        Animator& animator = *probe.gameObject.QueryComponent<Animator>();
        animator.SetRuntimeAnimatorController(controller);
        animator_test::EvaluateAnimator(animator, 0.0f, heap);
        for (int step = 0; step <= 12; ++step)
        {
            const float t = step * 0.1f;
            // The size grows from 1 by 2 per second and stops at 3: at 0.3 s it is 1.6, and from 1
            // s on it stays at 3. The passes at 1.1 and 1.2 s check that it holds.
            EXPECT_NEAR(std::min(1.0f + 2.0f * t, 3.0f), system.GetModules().initial.m_StartSize.GetScalar(), 1e-3f) << "at " << t << " s";
            animator_test::EvaluateAnimator(animator, 0.1f, heap);
        }
    }
    GetDirectorManager().ProcessCommands();
    UnloadBuiltFiles(files);
}
