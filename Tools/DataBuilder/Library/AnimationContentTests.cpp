// The content's animation clips and animator controllers built by the data builder: compiled so
// that the loaded clip evaluates as its authored curves and the loaded controller steps as its
// description says, byte-identical between builds, and refused with the file, the object and the
// field when a curve binds nothing or a condition names no parameter.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationClipTestSupport.h"
#include "Modules/Animation/AnimatorController.h"
#include "Modules/Animation/AnimatorTestSupport.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Modules/Animation/zezazor/ControllerMemory.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Modules/Animation/zezazor/Memory.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Export/Animation/AnimatorBindings.h"
#include "Tools/DataBuilder/Library/DataBuilderTestSupport.h"

namespace
{
const std::string kClipFixture = std::string(VZ_DATA_BUILDER_FIXTURES) + "/Clips";
const std::string kControllerFixture = std::string(VZ_DATA_BUILDER_FIXTURES) + "/Controllers";

// A fixture's content with one text replaced in its scene.
std::string ContentWithScene(vfs_test::TempDirectory& dir, const std::string& from, const std::string& to, const std::string& fixture = kClipFixture,
                             const std::string& sceneName = "Stage.json")
{
    const std::string content = dir / "Content";
    mkdir(content.c_str(), 0755);
    mkdir((content + "/Scenes").c_str(), 0755);
    EXPECT_TRUE(vfs_test::WriteWholeFile(content + "/Settings.json", vfs_test::ReadWholeFile(fixture + "/Settings.json")));
    std::string scene = vfs_test::ReadWholeFile(fixture + "/Scenes/" + sceneName);
    const size_t at = scene.find(from);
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
    const BuilderRun first = Build(kClipFixture, dir / "Data");
    ASSERT_EQ(0, first.exitCode) << first.output;
    const BuilderRun second = Build(kClipFixture, dir / "Again");
    ASSERT_EQ(0, second.exitCode) << second.output;
    EXPECT_TRUE(ReadFolder(dir / "Data") == ReadFolder(dir / "Again"));

    const std::string assets = dir / "Data/sharedassets0.assets";
    ASSERT_EQ(0, GetPersistentManager()->LoadFileCompletely(core::string(assets.c_str())));
    AnimationClip* clip = Loaded<AnimationClip>(assets, 2);
    ASSERT_NE(nullptr, clip);
    EXPECT_STREQ("Bounce", clip->GetName());
    const zezazor::animation::ClipMuscleConstant* muscle = clip->GetMuscleClip();
    ASSERT_NE(nullptr, muscle);
    // Position (3 curves), scale (3) and the sprite's alpha (1).
    ASSERT_EQ(7u, muscle->m_Clip->GetCurveCount());
    ASSERT_EQ(3u, clip->m_ClipBindingConstant.genericBindings.size());
    ASSERT_EQ(1u, clip->m_Events.size());
    EXPECT_EQ(0.5f, clip->m_Events[0].m_Time);

    zezazor::memory::HeapAllocator heap(kMemAnimation);
    const zezazor::animation::Clip& curves = *muscle->m_Clip;
    animation_test::ClipEvaluator evaluator(curves, heap);
    // Streamed (the position, then the alpha) and constant (the scale).
    EXPECT_EQ(4u, curves.m_StreamedClip.curveCount);
    EXPECT_EQ(3u, curves.m_ConstantClip.data.m_Count);
    const uint32_t alpha = 3;
    for (float time : {0.0f, 0.1f, 0.25f, 0.5f, 0.8f, 1.0f})
    {
        const float* values = evaluator.At(time);
        EXPECT_NEAR(clip->m_PositionCurves[0].curve.Evaluate(time).y, values[1], 1e-5f) << time;
        EXPECT_NEAR(clip->m_FloatCurves[0].curve.Evaluate(time), values[alpha], 1e-5f) << time;
        EXPECT_EQ(2.0f, values[curves.GetCurveCount() - 1]) << time;
    }
    GetPersistentManager()->UnloadStream(core::string(assets.c_str()), true);
}

TEST(AnimationContent, ACurveThatBindsNothingFailsTheBuildNamingFileObjectAndField)
{
    struct Case
    {
        const char* from;
        const char* to;
        const char* field;
    };
    const Case cases[] = {
        {"\"attribute\": \"m_Color.a\"", "\"attribute\": \"m_NoSuchField\"", "field 'm_FloatCurves[0].attribute'"},
        {"\"classID\": 212", "\"classID\": 99999", "field 'm_FloatCurves[0].classID'"},
    };
    for (const Case& c : cases)
    {
        vfs_test::TempDirectory dir;
        const std::string content = ContentWithScene(dir, c.from, c.to);
        const BuilderRun run = Build(content, dir / "Data");
        EXPECT_NE(0, run.exitCode) << c.to;
        EXPECT_NE(std::string::npos, run.output.find("Stage.json")) << run.output;
        EXPECT_NE(std::string::npos, run.output.find("Bounce")) << run.output;
        EXPECT_NE(std::string::npos, run.output.find(c.field)) << run.output;
    }
}

namespace
{
uint32_t NameHash(const char* name)
{
    return AnimatorNameHash(name, strlen(name));
}

AnimatorController* FindController(const std::string& assets)
{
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
    EXPECT_EQ(core::string("open"), controller->StringFromID(NameHash("open")));
    EXPECT_EQ(core::string("Base Layer.Open"), controller->StringFromID(NameHash("Base Layer.Open")));
    ASSERT_NE(nullptr, controller->GetAnimationSetBindings());
    // The Open state's behaviour, under its full path and layer 0.
    ASSERT_EQ(1u, controller->GetStateMachineBehaviours().size());
    EXPECT_NE(nullptr, controller->GetStateMachineBehaviours()[0].Get());
    const StateMachineBehaviourVectorDescription& behaviours = controller->GetStateMachineBehaviourVectorDescription();
    ASSERT_EQ(1u, behaviours.m_StateMachineBehaviourRanges.m_Pairs.size());
    EXPECT_EQ(NameHash("Base Layer.Open"), behaviours.m_StateMachineBehaviourRanges.m_Pairs[0].first.m_StateID);
    EXPECT_EQ(0, behaviours.m_StateMachineBehaviourRanges.m_Pairs[0].first.m_LayerIndex);
    EXPECT_EQ(1u, behaviours.m_StateMachineBehaviourRanges.m_Pairs[0].second.m_Count);
    ASSERT_EQ(1u, behaviours.m_StateMachineBehaviourIndices.size());
    EXPECT_EQ(0u, behaviours.m_StateMachineBehaviourIndices[0]);
    dynamic_array<float> lengths(kMemTempAlloc);
    controller->GetClipLengths(lengths);
    ASSERT_EQ(2u, lengths.size());
    EXPECT_NEAR(1.0f, lengths[1], 1e-5f);

    using namespace zezazor::animation;
    zezazor::memory::HeapAllocator heap(kMemAnimation);
    ControllerMemory* memory = CreateControllerMemory(*constant, heap);
    ControllerWorkspace* workspace = CreateControllerWorkspace(*constant, heap, controller->GetName());
    ControllerInput* input = CreateControllerInput(constant->m_LayerArray.m_Count, heap);
    BehaviourlessSender sender;
    const BlendTreeClipTable clips{lengths.data(), static_cast<uint32_t>(lengths.size())};
    ControllerUpdate update;
    update.m_DeltaTime = 0.1f;
    update.m_Clips = &clips;
    update.m_Sender = &sender;
    const StateMachineMemory& machine = *memory->m_StateMachineMemory[0];
    UpdateControllerStateMachines(*constant, *memory, *workspace, *input, update);
    EXPECT_EQ(0u, machine.m_CurrentState);
    EXPECT_FALSE(machine.m_InTransition);

    const ValueConstant& open = constant->m_Values->m_ValueArray[FindValueIndex(constant->m_Values.Get(), NameHash("open"))];
    memory->m_Values->m_BoolValues[open.m_Index] = true;
    const float progress[] = {0.0f, 0.4f, 0.8f};
    for (float expected : progress)
    {
        UpdateControllerStateMachines(*constant, *memory, *workspace, *input, update);
        ASSERT_TRUE(machine.m_InTransition) << expected;
        EXPECT_EQ(0u, machine.m_CurrentState) << expected;
        EXPECT_EQ(1u, machine.m_NextState);
        EXPECT_NEAR(expected, machine.m_TransitionProgress, 1e-5f);
    }
    UpdateControllerStateMachines(*constant, *memory, *workspace, *input, update);
    EXPECT_EQ(1u, machine.m_CurrentState) << "Open is current from the step the transition reaches 1";
    EXPECT_FALSE(machine.m_InTransition);
    EXPECT_TRUE(workspace->m_StateMachineOutputs[0]->m_TransitionCompleted);
    // The open state's clip lasts 1 s: its time advances 0.1 per step.
    const float openTime = machine.m_CurrentTime;
    UpdateControllerStateMachines(*constant, *memory, *workspace, *input, update);
    EXPECT_NEAR(openTime + 0.1f, machine.m_CurrentTime, 1e-5f);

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
    const InDataFolder inDataFolder(dir / "Data");
    const std::string assets = "sharedassets0.assets";
    const std::string level = "level0";
    ASSERT_EQ(0, GetPersistentManager()->LoadFileCompletely(core::string(assets.c_str())));
    ASSERT_EQ(0, GetPersistentManager()->LoadFileCompletely(core::string(level.c_str())));
    Animator* animator = Loaded<Animator>(level, 3);
    ASSERT_NE(nullptr, animator);
    ASSERT_NE(nullptr, animator->GetRuntimeAnimatorController());
    EXPECT_STREQ("Panel", animator->GetRuntimeAnimatorController()->GetName());
    EXPECT_TRUE(animator->GetEnabled());
    // As a scene load ends: the scene's objects leave their file, and each awakes.
    GameObject* panel = animator->GetGameObject();
    Object* scene[] = {animator, Loaded<Object>(level, 2), panel};
    for (Object* object : scene)
        GetPersistentManager()->MakeObjectUnpersistent(object->GetInstanceID(), kDestroyFromFile);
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
    GetDirectorManager().ProcessCommands();
    // The assets go too (controller first), and the relative names are let go, so that they name
    // this folder's files only here.
    for (int64_t pathID = 4; pathID >= 1; --pathID)
        if (Object* object = Loaded<Object>(assets, pathID))
            DestroySingleObject(object);
    for (const std::string& name : {level, assets})
    {
        GetPersistentManager()->UnloadStream(core::string(name.c_str()), true);
        ForceCloseFile(core::string((dir / "Data/" + name).c_str()));
    }
}
