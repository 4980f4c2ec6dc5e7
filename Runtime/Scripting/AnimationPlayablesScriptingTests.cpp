// The managed types of the animation playables: the wrappers accept a handle only when its
// playable's managed type is exactly theirs, so every playable answers its own class and the
// internal mixers answer the mixer's.
#include <gtest/gtest.h>
#include "Modules/Animation/Director/AnimatorControllerPlayable.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

TEST(AnimationPlayablesScripting, EveryAnimationPlayableAnswersItsManagedType)
{
    PlayableGraph& graph = *GetDirectorManager().CreateGraph(nullptr);
    struct Case
    {
        Playable* playable;
        const char* className;
    } cases[] = {
        {graph.CreatePlayable<AnimationClipPlayable>(0), "AnimationClipPlayable"},
        {graph.CreatePlayable<AnimationMixerPlayable>(0), "AnimationMixerPlayable"},
        {graph.CreatePlayable<AnimationBlendTreePlayable>(0), "AnimationMixerPlayable"},
        {graph.CreatePlayable<AnimationStateMachineMixerPlayable>(0), "AnimationMixerPlayable"},
        {graph.CreatePlayable<AnimationLayerMixerPlayable>(0), "AnimationLayerMixerPlayable"},
        {graph.CreatePlayable<AnimationPosePlayable>(0), "AnimationPosePlayable"},
        {graph.CreatePlayable<AnimatorControllerPlayable>(0), "AnimatorControllerPlayable"},
    };
    for (const Case& c : cases)
    {
        ScriptingClassPtr klass = AnimationModuleScriptingClass("VuzadEngine.Animations", c.className);
        ASSERT_NE(nullptr, klass) << c.className;
        EXPECT_EQ(ScriptingClassGetSystemTypeObject(klass), c.playable->GetScriptType()) << c.className;
        EXPECT_TRUE(c.playable->IsScriptClass(klass)) << c.className;
    }
    GetDirectorManager().DestroyGraph(graph.GetHandle());
    GetDirectorManager().ProcessCommands();
}
