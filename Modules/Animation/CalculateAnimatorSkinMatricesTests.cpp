// Skin matrices from an Animator without a transform hierarchy: the default pose placed at the
// root transform while nothing was written this frame, the pose written this frame as it is, the
// root and bind poses taken off, zero bones, and an Animator without node matrices.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/AnimatorTestSupport.h"
#include "Modules/Animation/AvatarTestSupport.h"
#include "Modules/Animation/CalculateAnimatorSkinMatrices.h"
#include "Modules/Animation/zezazor/Avatar.h"
#include "Modules/Animation/zezazor/EvaluationRecords.h"
#include "Modules/Animation/zezazor/Skeleton.h"
#include "Runtime/Graphics/Mesh/MeshSkinning.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Transform/Transform.h"

namespace
{
namespace zs = zezazor::skeleton;
using zezazor::math::float3;

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 3) = x;
    m.Get(1, 3) = y;
    m.Get(2, 3) = z;
    return m;
}

void ExpectMatrix(const Matrix4x4f& expected, const Matrix4x4f& actual, const std::string& what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], actual[i], 1e-5f) << what << " element " << i;
}

// A figure whose avatar skeleton is root -> arm (2 up) -> hand (1 along x, scaled 2), standing
// at (10, 0, 0) turned a quarter about y, its Animator without a transform hierarchy.
class AnimatorSkinMatricesTest : public animator_test::AnimatorSceneTest
{
protected:
    void SetUp() override
    {
        AnimatorSceneTest::SetUp();
        std::vector<zezazor::math::xform> locals(3, zs::IdentityXForm());
        locals[0].t = float3(-50.0f, 0.0f, 0.0f);
        locals[1].t = float3(0.0f, 2.0f, 0.0f);
        locals[2].t = float3(1.0f, 0.0f, 0.0f);
        locals[2].s = float3(2.0f, 2.0f, 2.0f);
        m_Avatar = avatar_test::LoadChainAvatar("Figure", {100, 101, 102}, locals, false);
        m_Assets.push_back(m_Avatar);

        GameObject& figure = NewGameObject("Figure");
        m_Transform = figure.QueryTransform();
        m_Transform->SetPositionAndRotation(Vector3f(10.0f, 0.0f, 0.0f), Quaternionf{0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)});
        m_Animator = &AddAnimator(figure);
        m_Animator->SetAvatar(m_Avatar);
        m_Animator->SetHasTransformHierarchy(false);
        m_Animator->Rebind(true);

        m_Mesh = SharedMeshData::Create(kMemAnimation);
        m_Mesh->m_BindPose.push_back(Translation(0.0f, -2.0f, 0.0f));
        m_Mesh->m_BindPose.push_back(Translation(0.0f, 0.0f, 5.0f));
    }
    void TearDown() override
    {
        m_Mesh->Release();
        AnimatorSceneTest::TearDown();
    }

    // The two bones arm and hand, rooted at the skeleton's root.
    void Calculate(Animator& animator, bool rawPose, SharedMeshData* mesh, int32_t count = 2)
    {
        static const uint16_t kBones[] = {1, 2};
        CalculateAnimatorSkinMatrices(
            CreateAnimatorSkinningRequest(animator, kBones, 2, 0, count, mesh, rawPose, m_Transform->GetTransformAccess(), m_Out));
    }

    Avatar* m_Avatar = nullptr;
    Animator* m_Animator = nullptr;
    Transform* m_Transform = nullptr;
    SharedMeshData* m_Mesh = nullptr;
    alignas(16) Matrix4x4f m_Out[2];
};
}

TEST_F(AnimatorSkinMatricesTest, AnAnimatorNotWrittenThisFrameSkinsTheDefaultPosePlacedAtItsTransform)
{
    ASSERT_FALSE(m_Animator->GetAvatarDataSet().m_WrittenThisFrame);
    ASSERT_NE(nullptr, m_Animator->GetAvatarDataSet().m_Output->m_NodeMatrices);

    // The bones' world matrices: the root's default translation is replaced by the figure's pose.
    Calculate(*m_Animator, true, nullptr);
    Matrix4x4f hand = Translation(10.0f, 2.0f, -1.0f);
    const float axes[3][3] = {{0.0f, 0.0f, -2.0f}, {0.0f, 2.0f, 0.0f}, {2.0f, 0.0f, 0.0f}};
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            hand.Get(row, column) = axes[column][row];
    Matrix4x4f arm = Translation(10.0f, 2.0f, 0.0f);
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            arm.Get(row, column) = axes[column][row] / 2.0f;
    ExpectMatrix(arm, m_Out[0], "raw arm");
    ExpectMatrix(hand, m_Out[1], "raw hand");

    // Relative to the root, then through the bind poses; without mesh data no bind pose.
    Calculate(*m_Animator, false, m_Mesh);
    ExpectMatrix(Translation(0.0f, 0.0f, 0.0f), m_Out[0], "arm after its bind pose");
    Matrix4x4f handPlaced = Translation(1.0f, 2.0f, 10.0f);
    for (int axis = 0; axis < 3; ++axis)
        handPlaced.Get(axis, axis) = 2.0f;
    ExpectMatrix(handPlaced, m_Out[1], "hand after its bind pose");
    Calculate(*m_Animator, false, nullptr);
    ExpectMatrix(Translation(0.0f, 2.0f, 0.0f), m_Out[0], "arm without mesh data");
    EXPECT_EQ(1, m_Mesh->GetRefCount()) << "the request's reference is dropped";
}

TEST_F(AnimatorSkinMatricesTest, APoseWrittenThisFrameIsUsedAsItIs)
{
    // Stands for the frame update's write of an optimised hierarchy.
    AvatarDataSet& set = const_cast<AvatarDataSet&>(m_Animator->GetAvatarDataSet());
    for (uint32_t i = 0; i < set.m_Output->m_NodeMatrixCount; ++i)
        set.m_Output->m_NodeMatrices[i] = Translation(0.0f, 0.0f, float(i));
    set.m_Output->m_LocalPose->m_X[0] = zs::IdentityXForm();
    set.m_WrittenThisFrame = true;

    Calculate(*m_Animator, true, nullptr);
    ExpectMatrix(Translation(0.0f, 0.0f, 1.0f), m_Out[0], "arm");
    ExpectMatrix(Translation(0.0f, 0.0f, 2.0f), m_Out[1], "hand");
    set.m_WrittenThisFrame = false;
}

TEST_F(AnimatorSkinMatricesTest, ZeroBonesOnlyReleaseTheRequest)
{
    m_Out[0] = Translation(7.0f, 7.0f, 7.0f);
    TestConsoleCapture console;
    Calculate(*m_Animator, false, m_Mesh, 0);
    EXPECT_EQ("", console.GetText());
    ExpectMatrix(Translation(7.0f, 7.0f, 7.0f), m_Out[0], "untouched");
    EXPECT_EQ(1, m_Mesh->GetRefCount());
}

TEST_F(AnimatorSkinMatricesTest, WithoutNodeMatricesTheBonesStayInBindPoseAndTheFailureIsLogged)
{
    // An Animator that keeps its transform hierarchy has bone transforms and no node matrices.
    Animator& withHierarchy = NewPanel("Panel");
    ASSERT_TRUE(withHierarchy.EnsureBound());
    m_Out[0] = m_Out[1] = Translation(7.0f, 7.0f, 7.0f);
    TestConsoleCapture console;
    Calculate(withHierarchy, false, m_Mesh);
    EXPECT_NE(std::string::npos, console.GetText().find("no animated pose. thread failure.")) << console.GetText();
    ExpectMatrix(Translation(0.0f, 0.0f, 0.0f), m_Out[0], "identity");
    ExpectMatrix(Translation(0.0f, 0.0f, 0.0f), m_Out[1], "identity");
    EXPECT_EQ(1, m_Mesh->GetRefCount());
}
