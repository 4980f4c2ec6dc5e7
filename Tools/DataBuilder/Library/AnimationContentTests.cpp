// The content's animation clips built by the data builder: compiled so that the loaded clip
// evaluates as its authored curves, byte-identical between builds, and refused with the file,
// the object and the field when a curve binds nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationClipTestSupport.h"
#include "Modules/Animation/zezazor/Memory.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tools/DataBuilder/Library/DataBuilderTestSupport.h"

namespace
{
const std::string kClipFixture = std::string(VZ_DATA_BUILDER_FIXTURES) + "/Clips";

// The fixture's content with one text replaced in its scene.
std::string ContentWithScene(vfs_test::TempDirectory& dir, const std::string& from, const std::string& to)
{
    const std::string content = dir / "Content";
    mkdir(content.c_str(), 0755);
    mkdir((content + "/Scenes").c_str(), 0755);
    EXPECT_TRUE(vfs_test::WriteWholeFile(content + "/Settings.json", vfs_test::ReadWholeFile(kClipFixture + "/Settings.json")));
    std::string scene = vfs_test::ReadWholeFile(kClipFixture + "/Scenes/Stage.json");
    const size_t at = scene.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        scene.replace(at, from.size(), to);
    EXPECT_TRUE(vfs_test::WriteWholeFile(content + "/Scenes/Stage.json", scene));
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
