#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/CullingTestSupport.h"
#include "Runtime/Camera/Culling/CullingGroupCulling.h"
#include "Runtime/Camera/Culling/CullingGroupManager.h"

namespace
{
constexpr InstanceID kCamera = 42;
constexpr InstanceID kOtherCamera = 43;

std::vector<std::string> s_Delivered;

std::string Hex(uint8_t value)
{
    static const char kDigits[] = "0123456789abcdef";
    return std::string(1, kDigits[value >> 4]) + kDigits[value & 15];
}

// Each delivery as "[index:previous>current ...]", one entry per pass.
void RecordEvents(CullingGroup&, const CullingGroupEvent* events, int32_t count)
{
    std::string text = "[";
    for (int32_t i = 0; i < count; ++i)
        text += (i ? " " : "") + std::to_string(events[i].index) + ":" + Hex(events[i].previousState) + ">" + Hex(events[i].currentState);
    s_Delivered.push_back(text + "]");
}

// The box -10..10 on every axis as six inward-facing planes.
CullingParameters BoxParameters()
{
    CullingParameters parameters;
    const Vector3f normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int i = 0; i < 6; ++i)
        parameters.cullingPlanes[i] = Plane(normals[i], 10.0f);
    parameters.cullingPlaneCount = 6;
    return parameters;
}

class CullingGroupTest : public culling_test::JobSystemTest
{
protected:
    void SetUp() override
    {
        JobSystemTest::SetUp();
        ASSERT_NE(nullptr, GetCullingGroupManager());
        SetCullingGroupEventSink(&RecordEvents);
        s_Delivered.clear();
    }
    void TearDown() override
    {
        for (CullingGroup* group : m_Groups)
            VZ_DELETE(group, kMemCulling);
        SetCullingGroupEventSink(nullptr);
        JobSystemTest::TearDown();
    }

    CullingGroup& MakeGroup(InstanceID camera, std::vector<Vector4f>& spheres, std::vector<float> thresholds = {})
    {
        CullingGroup* group = VZ_NEW(CullingGroup, kMemCulling)();
        group->SetTargetCamera(camera);
        group->SetBoundingSpheres(spheres.data(), int32_t(spheres.size()));
        group->SetDistanceThresholds(thresholds.data(), int32_t(thresholds.size()));
        m_Groups.push_back(group);
        return *group;
    }
    void Cull(InstanceID camera = kCamera) { GetCullingGroupManager()->CullAndSendEvents(BoxParameters(), camera, JobFence()); }

    std::vector<CullingGroup*> m_Groups;
};

std::string States(const CullingGroup& group)
{
    std::string text;
    for (int32_t i = 0; i < group.GetSphereCount(); ++i)
        text += (i ? " " : "") + Hex(group.GetState(i));
    return text;
}
}

// value = distance² − radius²; a band counts the thresholds the value exceeds, so a value equal to
// a threshold stays in the lower band. Each case goes through the four-wide path and the one-by-one
// path.
TEST(CullingGroupBands, AValueEqualToAThresholdStaysInTheLowerBand)
{
    const Vector4f thresholds[2] = {{9, 9, 9, 9}, {16, 16, 16, 16}};
    const struct
    {
        Vector4f sphere;
        uint8_t band;
    } kCases[] = {
        {{3, 0, 0, 0}, 0}, // 9: equal to the first threshold
        {{3.01f, 0, 0, 0}, 1},
        {{4, 0, 0, 0}, 1}, // 16: equal to the second
        {{5, 0, 0, 0}, 2}, // 25
        {{5, 0, 0, 3}, 1}, // 25 − 9
        {{1, 2, 2, 0}, 0}, // 9 from the other axes
        {{0, 0, -6, 0}, 2},
    };
    const Vector4f reference(0, 0, 0, 0);
    for (const auto& c : kCases)
    {
        const Vector4f four[4] = {c.sphere, c.sphere, c.sphere, c.sphere};
        uint8_t states[4] = {0x80, 0x80, 0x80, 0x80};
        ComputeCullingGroupBands(four, 4, reference, thresholds, 2, states);
        uint8_t alone = 0x80;
        ComputeCullingGroupBands(&c.sphere, 1, reference, thresholds, 2, &alone);
        EXPECT_EQ(c.band, states[0]) << c.sphere.x << "," << c.sphere.z;
        EXPECT_EQ(c.band, alone) << c.sphere.x << "," << c.sphere.z;
    }
}

// The spheres go to jobs in order, up to ceil(total / jobs) each, a group split where a job fills.
TEST(CullingGroupBands, SpheresAreDealtToJobsInOrder)
{
    const auto deal = [](std::vector<int32_t> counts, int32_t workers) {
        dynamic_array<CullingGroupRange> ranges(kMemTempAlloc);
        int32_t starts[17];
        const int32_t jobs = DealCullingGroupSpheres(counts.data(), int32_t(counts.size()), workers, ranges, starts);
        std::string text = std::to_string(jobs) + ":";
        for (int32_t j = 0; j < jobs; ++j)
        {
            text += " |";
            for (int32_t r = starts[j]; r < starts[j + 1]; ++r)
                text += " " + std::to_string(ranges[r].group) + "@" + std::to_string(ranges[r].firstSphere) + "+" + std::to_string(ranges[r].count);
        }
        return text;
    };
    EXPECT_EQ("2: | 0@0+256 | 0@256+44 1@0+100 3@0+112", deal({300, 100, 0, 112}, 4));
    EXPECT_EQ("1: | 0@0+300 1@0+100 3@0+112", deal({300, 100, 0, 112}, 0));
    EXPECT_EQ("1: | 0@0+256", deal({256}, 4));
    EXPECT_EQ("0:", deal({0, 0}, 4));
    // Sixteen jobs at most, however many workers.
    EXPECT_EQ(0u, deal({16 * 256 * 4}, 64).rfind("16:", 0));
}

// Without bands a state is 0 or 0x80; another camera's group without bands loses its visible
// bits and hears nothing, while this camera's group reports its changes.
TEST_F(CullingGroupTest, WithoutBandsStatesAreVisibleOrNotAndOtherCamerasGroupsAreCleared)
{
    std::vector<Vector4f> mine = {{0, 0, 0, 1}, {20, 0, 0, 1}, {10.5f, 0, 0, 1}, {0, 0, -12, 1}, {0, 5, 0, 0}};
    std::vector<Vector4f> theirs = {{0, 0, 0, 1}, {1, 1, 1, 1}};
    CullingGroup& group = MakeGroup(kCamera, mine);
    CullingGroup& other = MakeGroup(kOtherCamera, theirs);
    Cull(kOtherCamera);
    EXPECT_EQ("80 80", States(other));
    s_Delivered.clear();

    Cull();
    EXPECT_EQ("80 00 80 00 80", States(group));
    EXPECT_EQ("00 00", States(other));
    // Only this camera's group delivers, both passes.
    EXPECT_EQ((std::vector<std::string>{"[0:00>80 2:00>80 4:00>80]", "[]"}), s_Delivered);
}

// A sphere that leaves the view and changes band in one frame gives one event, in the second pass;
// a group that keeps nothing beyond its last band reports those spheres invisible.
TEST_F(CullingGroupTest, LeavingTheViewAndChangingBandIsOneEventOfTheSecondPass)
{
    std::vector<Vector4f> spheres = {{1, 0, 0, 0}, {2, 0, 0, 0}, {9, 0, 0, 0}};
    CullingGroup& group = MakeGroup(kCamera, spheres, {25.0f, 100.0f});
    group.SetReferencePoint(Vector3f(0, 0, 0));
    Cull();
    EXPECT_EQ("80 80 81", States(group));
    EXPECT_EQ((std::vector<std::string>{"[0:00>80 1:00>80 2:00>81]", "[]"}), s_Delivered);

    s_Delivered.clear();
    spheres[0] = Vector4f(0, 0, 30, 0); // out of view and beyond both thresholds
    spheres[1] = Vector4f(6, 0, 0, 0);  // visible, band 1
    Cull();
    EXPECT_EQ("02 81 81", States(group));
    EXPECT_EQ((std::vector<std::string>{"[1:80>81]", "[0:80>02]"}), s_Delivered);
    EXPECT_EQ(0x02, group.GetPreviousState(0));

    s_Delivered.clear();
    group.SetKeepVisibleBeyondLastBand(false);
    spheres[1] = Vector4f(8, 8, 0, 0); // in view, beyond the last band
    Cull();
    EXPECT_EQ("02 02 81", States(group));
    EXPECT_EQ((std::vector<std::string>{"[]", "[1:81>02]"}), s_Delivered);

    // Another camera's cull changes the bands but not what was reported.
    s_Delivered.clear();
    spheres[2] = Vector4f(0, 0, 4, 0);
    Cull(kOtherCamera);
    EXPECT_EQ("02 02 00", States(group));
    EXPECT_EQ(0x81, group.GetPreviousState(2));
    EXPECT_TRUE(s_Delivered.empty());
}

// Destroying a group that is not the last moves the last one into its slot.
TEST_F(CullingGroupTest, DestroyingAMiddleGroupMovesTheLastIntoItsSlot)
{
    CullingGroupManager& manager = *GetCullingGroupManager();
    const int32_t before = manager.GetCount();
    std::vector<Vector4f> none;
    CullingGroup& a = MakeGroup(kCamera, none);
    CullingGroup& b = MakeGroup(kCamera, none);
    CullingGroup& c = MakeGroup(kCamera, none);
    EXPECT_EQ(before + 1, b.GetManagerIndex());
    VZ_DELETE(&b, kMemCulling);
    m_Groups.erase(m_Groups.begin() + 1);
    EXPECT_EQ(before + 2, manager.GetCount());
    EXPECT_EQ(before, a.GetManagerIndex());
    EXPECT_EQ(before + 1, c.GetManagerIndex());
    EXPECT_EQ(&c, manager.GetGroup(before + 1));
}
