/*
 * Checks the billboard basis against hand-worked views, then the writing and restoring of the
 * shader globals, and last the path from a device's view matrix and the quality level to those
 * globals. The basis test is pure arithmetic and needs no set-up. The other two share process-wide
 * state, the keyword maps, the manager and the built-in vectors, so their fixture creates what is
 * absent and removes just that. The last test also swaps the quality settings in the manager table
 * and has to put the earlier entry back.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/RenderUtilities.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/BillboardGlobals.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
constexpr float kPi = 3.14159265358979f;

Matrix4x4f ViewWithRows(const Vector3f& first, const Vector3f& second, const Vector3f& third)
{
    // Starting from identity keeps the fourth row and column, so the view has no translation until
    // a test writes one.
    Matrix4x4f view = kMatrix4x4Identity;
    const Vector3f rows[3] = {first, second, third};
    for (int row = 0; row < 3; ++row)
    {
        view.Get(row, 0) = rows[row].x;
        view.Get(row, 1) = rows[row].y;
        view.Get(row, 2) = rows[row].z;
    }
    return view;
}

void ExpectNear(const Vector3f& expected, const Vector3f& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-6f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-6f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-6f) << what;
}

Vector4f Builtin(const char* name)
{
    // Looks the vector up by name instead of going through the slots of the code under test, so a
    // value written to the wrong slot shows up.
    int32_t index = -1;
    EXPECT_TRUE(FindBuiltinVector(name, index)) << name;
    return GetBuiltinVector(index);
}

class BillboardGlobalsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The maps come before the manager, whose constructor creates its keyword in them. The two
        // flags record what this fixture made, so objects that were already there survive
        // TearDown.
        if (GetShaderGlobalKeywordMap() == nullptr)
        {
            CreateShaderKeywordMaps();
            m_MadeMaps = true;
        }
        m_MadeManager = BillboardBatchManager::Get() == nullptr;
        BillboardBatchManager::Create();
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the manager goes before the maps that hold its keyword.
        if (m_MadeManager)
            BillboardBatchManager::Destroy();
        if (m_MadeMaps)
            DestroyShaderKeywordMaps();
    }
    bool m_MadeMaps = false;
    bool m_MadeManager = false;
};
}

TEST(BillboardBasis, ComesFromTheViewsRowsAndTurnsAboutUp)
{
    struct Case
    {
        const char* name;
        Matrix4x4f view;
        Vector3f normal;
        Vector3f tangent;
        float angle;
    };
    const Vector3f x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    const float s = std::sqrt(0.5f);
    // Expected values follow from normal = (-f.z, 0, f.x) and tangent = (n.z, 0, -n.x), with f the
    // third row. For the 45 degree case f = (s, 0, -s) gives the normal (s, 0, s), and atan2(-s,
    // s) = -pi/4 becomes 1.75 pi. Looking up, the normal is the first row, but the tangent is
    // still up crossed with it, (0.8, 0, -0.6), and not the second row (0, 0, 1).
    const Case cases[] = {
        {"third row (0, 0, -1)", ViewWithRows(x, y, Vector3f(0, 0, -1)), x, Vector3f(0, 0, -1), 1.5f * kPi},
        {"third row (0, 0, 1)", ViewWithRows(x, y, z), Vector3f(-1, 0, 0), z, 0.5f * kPi},
        {"turned 45 degrees", ViewWithRows(x, y, Vector3f(s, 0, -s)), Vector3f(s, 0, s), Vector3f(s, 0, -s), 1.75f * kPi},
        // Looking straight up or down: the rows give the basis.
        {"looking up",
         ViewWithRows(Vector3f(0.6f, 0, 0.8f), Vector3f(0, 0, 1), y),
         Vector3f(0.6f, 0, 0.8f),
         Vector3f(0.8f, 0, -0.6f),
         std::atan2(-0.6f, 0.8f) + 2 * kPi},
        {"looking down", ViewWithRows(x, z, Vector3f(0, -1, 0)), x, Vector3f(0, 0, -1), 1.5f * kPi},
    };
    for (const Case& c : cases)
    {
        const BillboardBasis basis = CalculateBillboardBasis(c.view);
        ExpectNear(c.normal, basis.normal, c.name);
        ExpectNear(c.tangent, basis.tangent, c.name);
        EXPECT_NEAR(c.angle, basis.angle, 1e-5f) << c.name;
        // The range is checked apart from the value, since the tolerance above would let an angle
        // slightly outside [0, 2 pi) pass.
        EXPECT_GE(basis.angle, 0.0f) << c.name;
        EXPECT_LT(basis.angle, 2 * kPi) << c.name;
    }
}

TEST_F(BillboardGlobalsTest, TheGlobalsAreWrittenAndAScopePutsTheEarlierOnesBack)
{
    const int32_t keyword = BillboardBatchManager::Get()->GetFaceCameraPositionKeyword();
    // Stops here when no keyword was made, because the checks below index the set with it.
    ASSERT_GE(keyword, 0);
    ShaderKeywordSet keywords;
    SetBillboardGlobals(keywords, true, ViewWithRows(Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, -1)), Vector3f(1, 2, 3));
    EXPECT_TRUE(keywords.IsEnabled(keyword));
    const Vector4f normal = Builtin("vuzad_BillboardNormal");
    const Vector4f tangent = Builtin("vuzad_BillboardTangent");
    const Vector4f params = Builtin("vuzad_BillboardCameraParams");
    EXPECT_EQ(Vector4f(1, 0, 0, 0), normal);
    EXPECT_NEAR(-1.0f, tangent.z, 1e-6f);
    EXPECT_EQ(0.0f, tangent.w);
    EXPECT_EQ(1.0f, params.x);
    EXPECT_EQ(2.0f, params.y);
    EXPECT_EQ(3.0f, params.z);
    EXPECT_NEAR(1.5f * kPi, params.w, 1e-5f);
    {
        // The scope turns the keyword off; its end turns it on again.
        BillboardGlobalsScope scope(keywords);
        // The third row (-1, 0, 0) gives the normal (0, 0, -1), which differs from the (1, 0, 0)
        // set before, so the later comparison can't pass by accident.
        scope.Set(false, ViewWithRows(Vector3f(0, 0, 1), Vector3f(0, 1, 0), Vector3f(-1, 0, 0)), Vector3f(7, 8, 9));
        EXPECT_FALSE(keywords.IsEnabled(keyword));
        EXPECT_EQ(7.0f, Builtin("vuzad_BillboardCameraParams").x);
        EXPECT_NE(normal, Builtin("vuzad_BillboardNormal"));
    }
    EXPECT_TRUE(keywords.IsEnabled(keyword));
    // Exact comparison is right here: the scope writes back the copies it took and computes
    // nothing anew.
    EXPECT_EQ(normal, Builtin("vuzad_BillboardNormal"));
    EXPECT_EQ(tangent, Builtin("vuzad_BillboardTangent"));
    EXPECT_EQ(params, Builtin("vuzad_BillboardCameraParams"));
    // A scope that sets nothing changes nothing at its end.
    SetBillboardGlobals(keywords, false, ViewWithRows(Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, -1)), Vector3f(1, 2, 3));
    {
        BillboardGlobalsScope scope(keywords);
        // Enabled directly on the set while the scope recorded it as off. A destructor that
        // restored without a Set call would turn it off again and fail the check below.
        keywords.Enable(keyword);
    }
    EXPECT_TRUE(keywords.IsEnabled(keyword));
}

// The device's view of a camera at (1, 2, 3) turned a quarter about up gives the billboard values
// of that view and position; the quality level decides the keyword, and no quality settings leave
// it off. The scope puts the earlier values back.
TEST_F(BillboardGlobalsTest, CameraConstantsComeFromTheDevicesViewAndTheQualityLevel)
{
    const int32_t keyword = BillboardBatchManager::Get()->GetFaceCameraPositionKeyword();
    ASSERT_GE(keyword, 0);
    Matrix4x4f view = ViewWithRows(Vector3f(0, 0, -1), Vector3f(0, 1, 0), Vector3f(1, 0, 0));
    // Translation -R p for p = (1, 2, 3).
    view.Get(0, 3) = 3.0f;
    // Taken row by row, -R p is -(-3) = 3, then -2, then -1.
    view.Get(1, 3) = -2.0f;
    view.Get(2, 3) = -1.0f;
    RecordingGfxDevice device;
    device.SetViewMatrix(view);
    // The third row (1, 0, 0) gives the normal (0, 0, 1) and the angle 0, both different from what
    // the identity view leaves behind further down.
    const BillboardBasis basis = CalculateBillboardBasis(view);

    // The table is shared by the process, so the earlier entry is kept for the end of the test.
    Object* previous = GetManagerPtrFromTable(kQualitySettingsSlot);
    QualitySettings* quality = static_cast<QualitySettings*>(
        Object::Produce(nullptr, &QualitySettings::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    quality->m_QualitySettings.clear();
    quality->m_QualitySettings.push_back(GetDefaultQualityLevel(0));
    quality->m_QualitySettings.push_back(GetDefaultQualityLevel(3));
    // Confirms the premise of the cases: level 0 has the flag off and level 1 has it on.
    ASSERT_FALSE(quality->GetLevel(0).billboardsFaceCameraPosition);
    ASSERT_TRUE(quality->GetLevel(1).billboardsFaceCameraPosition);
    SetManagerPtrInTable(kQualitySettingsSlot, quality);

    ShaderKeywordSet keywords;
    // Known starting values, keyword off and position (9, 9, 9), which the camera constants must
    // replace and the scope must bring back.
    SetBillboardGlobals(keywords, false, kMatrix4x4Identity, Vector3f(9, 9, 9));
    const Vector4f before = Builtin("vuzad_BillboardCameraParams");
    const struct
    {
        bool installed;
        int32_t level;
        bool keywordOn;
    } cases[] = {{true, 1, true}, {true, 0, false}, {false, 0, false}};
    for (const auto& c : cases)
    {
        quality->m_CurrentQuality = c.level;
        SetManagerPtrInTable(kQualitySettingsSlot, c.installed ? quality : nullptr);
        {
            BillboardGlobalsScope scope(keywords);
            SetBillboardCameraConstants(device, scope);
            EXPECT_EQ(c.keywordOn, keywords.IsEnabled(keyword)) << c.level;
            const Vector4f params = Builtin("vuzad_BillboardCameraParams");
            ExpectNear(Vector3f(1, 2, 3), Vector3f(params.x, params.y, params.z), "camera position");
            EXPECT_NEAR(basis.angle, params.w, 1e-6f);
            const Vector4f normal = Builtin("vuzad_BillboardNormal");
            ExpectNear(basis.normal, Vector3f(normal.x, normal.y, normal.z), "normal");
        }
        // Checked after the scope has closed, in each round, so the next case starts from the same
        // values.
        EXPECT_FALSE(keywords.IsEnabled(keyword));
        EXPECT_EQ(before, Builtin("vuzad_BillboardCameraParams"));
    }
    // The table gets its earlier entry back before the object is destroyed, so it never points at
    // a dead one.
    SetManagerPtrInTable(kQualitySettingsSlot, previous);
    DestroySingleObject(quality);
}
