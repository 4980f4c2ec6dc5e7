/*
 * Google Test cases drive the reflection probe component and its manager without a real renderer.
 * A shared fixture installs a step recorder, a hand-set frame counter and its own quality and
 * render settings, and takes them out again after each test. Tests queue refreshes on the manager,
 * call its update by hand and compare the queues and the recorded steps as text. Other tests cover
 * clamping, the stored layout and the culling records. The hooks and manager slots are global, so
 * whatever a test installs beyond the fixture's set has to be undone or replaced before the next
 * test.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbe.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbes.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/SerializationMetaFlags.h"
#include "Runtime/Graphics/RendererPlayerServices.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/TypeTreeTestSupport.h"

namespace
{
// The frame number the manager sees. SetUp puts it at 10 and tests move it by hand; since render
// IDs come from the frame of the request, the expected IDs are 10 and 11.
int32_t s_FrameCount = 0;
int32_t TestFrameCount()
{
    return s_FrameCount;
}
double NoTime()
{
    return 0.0;
}
void NoDestruction(Object*, float) {}
// Registered by address in SetUp, so it needs static lifetime. Time stands still at 0 and the
// destroy callback does nothing; only the frame count varies.
const RendererPlayerServices kTestServices = {&NoTime, &NoDestruction, nullptr, &TestFrameCount};

// Records the refresh steps the manager executes: "<step> <probe name> <face mask>".
class RecordingRefresh : public IReflectionProbeRefresh
{
public:
    void RenderFaces(ReflectionProbe& probe, int32_t faceMask) override { Note("render", probe, faceMask); }
    void ConvolveFaces(ReflectionProbe& probe, int32_t faceMask) override { Note("convolve", probe, faceMask); }
    // This step has no face mask. Passing -1 makes Note leave the number out, giving "remaining
    // <name>".
    void ConvolveRemaining(ReflectionProbe& probe) override { Note("remaining", probe, -1); }
    void FinishRefresh(ReflectionProbe& probe) override { Note("finish", probe, -1); }
    std::vector<std::string> Take()
    {
        // Swapping with an empty vector hands over the steps and clears the recorder at once, so
        // each call returns just what ran since the previous one.
        std::vector<std::string> steps;
        steps.swap(m_Steps);
        return steps;
    }

private:
    void Note(const char* step, ReflectionProbe& probe, int32_t faceMask)
    {
        std::string text = std::string(step) + " " + probe.GetName();
        // Only negative masks are left out; a mask of 0 would still be written, so a step over no
        // faces stays visible in the text.
        if (faceMask >= 0)
            text += " " + std::to_string(faceMask);
        m_Steps.push_back(text);
    }
    std::vector<std::string> m_Steps;
};

// The fixture's probes on game objects of their own, the manager's queues and a frame counter;
// the realtime steps are recorded, the render and quality settings are the fixture's.
class ReflectionProbeTest : public testing::Test, protected CameraTestObjects
{
protected:
    void SetUp() override
    {
        Begin();
        ASSERT_NE(nullptr, GetReflectionProbesPtr());
        s_FrameCount = 10;
        SetRendererPlayerServices(&kTestServices);
        SetReflectionProbeRefresh(&m_Refresh);
        // Read before the slot is overwritten further down, so that TearDown can put the earlier
        // quality settings back.
        m_PreviousQuality = GetManagerPtrFromTable(kQualitySettingsSlot);
        m_Quality = &Produce<QualitySettings>();
        // Leaves a single default level with index 0 as the current one. SetRealtimeProbes writes
        // to level 0 and depends on this.
        m_Quality->m_QualitySettings.clear();
        m_Quality->m_QualitySettings.push_back(GetDefaultQualityLevel(0));
        m_Quality->m_CurrentQuality = 0;
        SetRealtimeProbes(true);
        SetManagerPtrInTable(kQualitySettingsSlot, m_Quality);
        m_Settings = &Produce<RenderSettings>();
        SetManagerPtrInTable(kRenderSettingsSlot, m_Settings);
    }
    void TearDown() override
    {
        End();
        for (Object* object : m_Owned)
            DestroySingleObject(object);
        // Both slots are repointed before the two settings objects are destroyed, so the manager
        // table does not hold a destroyed object in between.
        SetManagerPtrInTable(kRenderSettingsSlot, nullptr);
        SetManagerPtrInTable(kQualitySettingsSlot, m_PreviousQuality);
        DestroySingleObject(m_Settings);
        DestroySingleObject(m_Quality);
        // The recorder is a member of the fixture and dies with it, so the global hook has to let
        // go of it here.
        SetReflectionProbeRefresh(nullptr);
        SetRendererPlayerServices(nullptr);
    }
    void SetRealtimeProbes(bool on) { m_Quality->m_QualitySettings[0].realtimeReflectionProbes = on; }
    // Creates a probe on its own game object. Reset comes first because it overwrites fields with
    // defaults, and activation comes last so that the probe becomes active with its final mode.
    // With activate set to false the manager does not list the probe and refuses its render
    // requests.
    ReflectionProbe& NewProbe(const char* name, int32_t mode = kReflectionProbeBaked, bool activate = true)
    {
        GameObject& gameObject = NewGameObject(name);
        ReflectionProbe& probe = AddComponent<ReflectionProbe>(gameObject);
        probe.Reset();
        probe.m_Mode = mode;
        // Refreshes come only from explicit requests in the tests, which compare whole queues and
        // would fail on an extra entry.
        probe.m_RefreshMode = kReflectionProbeRefreshViaScripting;
        // The test device has no floating-point HDR format.
        probe.m_HDR = false;
        if (activate)
            gameObject.Activate();
        return probe;
    }
    Texture2D& NewTexture2D()
    {
        Texture2D* texture = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
        texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 1);
        // TearDown destroys what is listed here, so a test must not destroy the returned texture
        // itself.
        m_Owned.push_back(texture);
        return *texture;
    }
    static ReflectionProbes& Manager() { return GetReflectionProbes(); }
    // The time-sliced queue as "<kind> <probe> <mask>" entries.
    static std::vector<std::string> Queue()
    {
        std::vector<std::string> entries;
        // Kinds appear as numbers: 0 renders faces, 1 convolves them, 2 does the remaining
        // convolution and finishes. The mask has one bit per cube face, so 63 (binary 111111)
        // means all six.
        for (const ProbeUpdateRequest& request : Manager().GetTimeSlicedRequests())
            entries.push_back(std::to_string(request.kind) + " " + request.probe->GetName() + " " + std::to_string(request.faceMask));
        return entries;
    }

    RecordingRefresh m_Refresh;
    QualitySettings* m_Quality = nullptr;
    RenderSettings* m_Settings = nullptr;
    // The object found in the quality slot during SetUp. It is only put back, not destroyed,
    // because the fixture did not create it.
    Object* m_PreviousQuality = nullptr;
    // Objects for TearDown to destroy; NewTexture2D adds to it.
    std::vector<Object*> m_Owned;
};
}

// Out-of-range settings are clamped in the stated order: the far plane by the clamped near plane.
TEST_F(ReflectionProbeTest, CheckConsistencyClampsTheSettings)
{
    // One row sets bad values and then checks the result. The lambdas capture nothing, which is
    // what lets them convert to plain function pointers.
    struct Case
    {
        const char* what;
        void (*set)(ReflectionProbe&);
        bool (*holds)(const ReflectionProbe&);
    };
    const Case cases[] = {
        {"resolution 1", [](ReflectionProbe& p) { p.m_Resolution = 1; }, [](const ReflectionProbe& p) { return p.m_Resolution == 2; }},
        {"resolution -7", [](ReflectionProbe& p) { p.m_Resolution = -7; }, [](const ReflectionProbe& p) { return p.m_Resolution == 2; }},
        {"resolution 64 kept", [](ReflectionProbe& p) { p.m_Resolution = 64; }, [](const ReflectionProbe& p) { return p.m_Resolution == 64; }},
        {"far below near",
         [](ReflectionProbe& p) {
             // The far plane ends just beyond the near plane: near 5 and far 2 give 5.00001. The
             // comparison is exact, so CheckConsistency has to arrive at the same float sum.
             p.m_NearClip = 5.0f;
             p.m_FarClip = 2.0f;
         },
         [](const ReflectionProbe& p) { return p.m_FarClip == 5.0f + 0.00001f; }},
        {"NaN near, far 0",
         [](ReflectionProbe& p) {
             // NaN compares false with every number, so a plain "less than minimum" test would let
             // it through. Near must become 0.01 first; far 0 then lies below it and becomes
             // 0.01001. Clamping far first would measure it against NaN.
             p.m_NearClip = std::numeric_limits<float>::quiet_NaN();
             p.m_FarClip = 0.0f;
         },
         [](const ReflectionProbe& p) { return p.m_NearClip == 0.01f && p.m_FarClip == 0.01f + 0.00001f; }},
        {"importance -3", [](ReflectionProbe& p) { p.m_Importance = -3; }, [](const ReflectionProbe& p) { return p.m_Importance == 0; }},
        {"negative intensity and blend distance",
         [](ReflectionProbe& p) {
             p.m_IntensityMultiplier = -1.0f;
             p.m_BlendDistance = -2.0f;
         },
         [](const ReflectionProbe& p) { return p.m_IntensityMultiplier == 0.0f && p.m_BlendDistance == 0.0f; }},
        {"update frequency and shadow distance",
         [](ReflectionProbe& p) {
             p.m_UpdateFrequency = -4;
             p.m_ShadowDistance = -1.0f;
         },
         [](const ReflectionProbe& p) { return p.m_UpdateFrequency == 0 && p.m_ShadowDistance == 0.0f; }},
    };
    ReflectionProbe& probe = NewProbe("Clamped");
    for (const Case& c : cases)
    {
        // Starts each row from the defaults, so a value left by an earlier row cannot satisfy or
        // spoil this one.
        probe.Reset();
        c.set(probe);
        probe.CheckConsistency();
        EXPECT_TRUE(c.holds(probe)) << c.what;
    }
}

// A custom probe given a 2D texture logs its error once and loses the texture; Reset leaves the
// baked and custom textures alone.
TEST_F(ReflectionProbeTest, ACustomTextureThatIsNotACubeIsDroppedWithOneErrorAndResetKeepsTheTextures)
{
    // The record of messages already logged outlasts a single test. Without clearing it, an
    // earlier identical message could suppress the one counted below.
    ClearLogMessagesOnce();
    ReflectionProbe& probe = NewProbe("Custom", kReflectionProbeCustom);
    Texture2D& flat = NewTexture2D();
    ScopedLogCapture capture;
    // The second pass assigns the flat texture again. It must be dropped again, but the message
    // must not be repeated, hence one entry after two passes.
    for (int pass = 0; pass < 2; ++pass)
    {
        probe.m_CustomBakedTexture = PPtr<Texture>(&flat);
        probe.CheckConsistency();
        EXPECT_TRUE(probe.m_CustomBakedTexture.IsNull());
        EXPECT_TRUE(probe.GetProbeTexture().IsNull());
    }
    // An assertion rather than an expectation, because the lines after it index the first entry.
    ASSERT_EQ(1u, capture.GetEntries().size());
    EXPECT_EQ("Cannot assign a custom reflection texture to Reflection Probe \"Custom\". The Texture Shape of the source texture must be \"Cube\".",
              capture.GetEntries()[0].message);
    EXPECT_EQ(probe.GetInstanceID(), capture.GetEntries()[0].instanceID);

    // CheckConsistency is not called from here on, so the flat texture can stay in the custom slot
    // and its instance ID shows whether Reset touched either field.
    probe.m_BakedTexture = PPtr<Texture>(&flat);
    probe.m_CustomBakedTexture = PPtr<Texture>(&flat);
    // Values that differ from the defaults prove that Reset did its work: 7 goes back to 128 and
    // 12 to -1, while the textures stay.
    probe.m_Resolution = 7;
    probe.m_RenderID = 12;
    probe.Reset();
    EXPECT_EQ(flat.GetInstanceID(), probe.m_BakedTexture.GetInstanceID());
    EXPECT_EQ(flat.GetInstanceID(), probe.m_CustomBakedTexture.GetInstanceID());
    EXPECT_EQ(128, probe.m_Resolution);
    EXPECT_EQ(-1, probe.m_RenderID);
}

// The stored layout in its order with its type names and enumeration flags; a version 1 file holds
// the intensity in linear space and reads back converted, version 2 as stored.
TEST_F(ReflectionProbeTest, TheStoredLayoutRoundTripsAndVersionOneIntensitiesAreConverted)
{
    ReflectionProbe& probe = NewProbe("Stored");
    probe.m_IntensityMultiplier = 0.5f;
    probe.m_Importance = 3;
    serialize_test::StoredForm form = serialize_test::StoreObject(probe);
    EXPECT_EQ(2, form.tree.GetNode(0).m_Version);
    std::vector<std::string> fields;
    for (TypeTreeIterator field = form.tree.Root().Children(); !field.IsNull(); field = field.Next())
        fields.push_back(std::string(field.Name()) + ":" + field.Type());
    // The whole list is compared, so a field that is added, removed, renamed, retyped or moved
    // fails here. Such a change affects stored data and needs a look at the version number as
    // well.
    const std::vector<std::string> expected = {"m_GameObject:PPtr<GameObject>",
                                               "m_Enabled:UInt8",
                                               "m_Type:int",
                                               "m_Mode:int",
                                               "m_RefreshMode:int",
                                               "m_TimeSlicingMode:int",
                                               "m_Resolution:int",
                                               "m_UpdateFrequency:int",
                                               "m_BoxSize:Vector3f",
                                               "m_BoxOffset:Vector3f",
                                               "m_NearClip:float",
                                               "m_FarClip:float",
                                               "m_ShadowDistance:float",
                                               "m_ClearFlags:unsigned int",
                                               "m_BackGroundColor:ColorRGBA",
                                               "m_CullingMask:BitField",
                                               "m_IntensityMultiplier:float",
                                               "m_BlendDistance:float",
                                               "m_HDR:bool",
                                               "m_BoxProjection:bool",
                                               "m_RenderDynamicObjects:bool",
                                               "m_UseOcclusionCulling:bool",
                                               "m_Importance:SInt16",
                                               "m_CustomBakedTexture:PPtr<Texture>",
                                               "m_BakedTexture:PPtr<Texture>"};
    EXPECT_EQ(expected, fields);
    for (const char* name : {"m_Type", "m_Mode", "m_RefreshMode", "m_TimeSlicingMode", "m_UpdateFrequency"})
        EXPECT_EQ(uint32_t(kMetaEnumeration), serialize_test::Find(form.tree, {name}).GetNode().m_MetaFlag & kMetaEnumeration) << name;
    // The counterpart to the loop above: the resolution is also stored as an int but must not
    // carry the enumeration flag.
    EXPECT_EQ(0u, serialize_test::Find(form.tree, {"m_Resolution"}).GetNode().m_MetaFlag & kMetaEnumeration);

    // The same stored bytes are read twice and only the version in the root node changes. As
    // version 2 the intensity stays 0.5; as version 1 it is taken as linear and converted with the
    // sRGB curve, 1.055 * 0.5^(1/2.4) - 0.055 = 0.7354. The importance stays 3 both times, so the
    // conversion touches the intensity alone.
    for (int16_t version : {int16_t(2), int16_t(1)})
    {
        form.tree.GetNode(0).m_Version = version;
        ReflectionProbe& loaded = NewProbe("Loaded");
        serialize_test::ReadObjectTolerantly(form, loaded);
        EXPECT_NEAR(version == 1 ? 0.7354f : 0.5f, loaded.m_IntensityMultiplier, 1e-4f) << version;
        EXPECT_EQ(3, loaded.m_Importance);
    }
}

// A second request in the same frame returns the first render ID and queues nothing; forcing
// queues a second full set of steps; individual faces queue one step per face.
TEST_F(ReflectionProbeTest, TimeSlicedRequestsReturnTheirFramesIDAndForcingQueuesAnotherSet)
{
    ReflectionProbe& probe = NewProbe("Live", kReflectionProbeRealtime);
    const std::vector<std::string> oneSet = {"0 Live 63", "1 Live 63", "2 Live 63"};
    EXPECT_EQ(10, Manager().RequestRender(probe, kReflectionProbeAllFacesAtOnce, nullptr, false));
    // The counter moves to 11, yet the unforced request still gets 10: the first set is waiting in
    // the queue and its ID is handed out again.
    s_FrameCount = 11;
    EXPECT_EQ(10, Manager().RequestRender(probe, kReflectionProbeAllFacesAtOnce, nullptr, false));
    EXPECT_EQ(oneSet, Queue());
    EXPECT_TRUE(probe.m_RefreshPending);
    // Forcing takes a new ID from the current frame, 11, and appends its steps behind the waiting
    // set instead of replacing it, so the queue grows from three entries to six.
    EXPECT_EQ(11, Manager().RequestRender(probe, kReflectionProbeAllFacesAtOnce, nullptr, true));
    std::vector<std::string> twoSets = oneSet;
    twoSets.insert(twoSets.end(), oneSet.begin(), oneSet.end());
    EXPECT_EQ(twoSets, Queue());

    ReflectionProbe& faces = NewProbe("Faces", kReflectionProbeRealtime);
    Manager().RequestRender(faces, kReflectionProbeIndividualFaces, nullptr, false);
    const std::vector<std::string> queue = Queue();
    const std::vector<std::string> faceSteps(queue.begin() + 6, queue.end());
    // Each face has its own bit, 1 << face, from 1 to 32, and together they make 63. Rendering is
    // split into six steps, while the two convolution steps still cover all faces at once. The
    // outer parentheses keep the preprocessor from splitting the macro argument at the commas
    // inside the braces.
    EXPECT_EQ((std::vector<std::string>{"0 Faces 1", "0 Faces 2", "0 Faces 4", "0 Faces 8", "0 Faces 16", "0 Faces 32", "1 Faces 63", "2 Faces 63"}),
              faceSteps);
}

// A removed probe's steps leave the queue; the other probe's steps keep their order.
TEST_F(ReflectionProbeTest, RemovingAQueuedProbeDropsOnlyItsSteps)
{
    ReflectionProbe& first = NewProbe("A", kReflectionProbeRealtime);
    ReflectionProbe& second = NewProbe("B", kReflectionProbeRealtime);
    Manager().RequestRender(first, kReflectionProbeAllFacesAtOnce, nullptr, false);
    Manager().RequestRender(second, kReflectionProbeAllFacesAtOnce, nullptr, false);
    // The forced second set puts steps of A on both sides of B's: A A A B B B A A A. Removal has
    // to go through the whole queue, not just one run of entries.
    Manager().RequestRender(first, kReflectionProbeAllFacesAtOnce, nullptr, true);
    Manager().RequestUpdate(kProbeUpdateFullRefresh, second, kProbeAllFaces);
    // Deactivating the game object is what unlists the probe; the test does not call the manager
    // to remove it. B's request in the immediate queue must survive as well.
    first.GetGameObject()->Deactivate(0);
    EXPECT_EQ(-1, first.m_CullingIndex);
    EXPECT_FALSE(Manager().IsListed(first));
    EXPECT_EQ((std::vector<std::string>{"0 B 63", "1 B 63", "2 B 63"}), Queue());
    ASSERT_EQ(1u, Manager().GetImmediateRequests().size());
    EXPECT_EQ(&second, Manager().GetImmediateRequests()[0].probe);
}

// Without time slicing the full refresh runs in the next update, once per bounce; the time-sliced
// queue runs one step per update and reports the finish step.
TEST_F(ReflectionProbeTest, AFullRefreshRunsEveryBounceInOneUpdateAndSlicedStepsOnePerUpdate)
{
    m_Settings->m_ReflectionBounces = 3;
    ReflectionProbe& probe = NewProbe("Full", kReflectionProbeRealtime);
    Manager().RequestRender(probe, kReflectionProbeNoTimeSlicing, nullptr, false);
    // The result is false although the refresh finished. In this test Update returns true only
    // when the finish step of a time-sliced refresh has run.
    EXPECT_FALSE(Manager().Update());
    std::vector<std::string> expected;
    // Each bounce repeats the complete sequence, finish included, so three bounces give 3 * 4 = 12
    // steps within one update.
    for (int bounce = 0; bounce < 3; ++bounce)
        expected.insert(expected.end(), {"render Full 63", "convolve Full 63", "remaining Full", "finish Full"});
    EXPECT_EQ(expected, m_Refresh.Take());
    EXPECT_TRUE(Manager().GetImmediateRequests().empty());

    ReflectionProbe& sliced = NewProbe("Sliced", kReflectionProbeRealtime);
    Manager().RequestRender(sliced, kReflectionProbeAllFacesAtOnce, nullptr, false);
    // Three queued requests take three updates, but the last one performs two steps, the remaining
    // convolution and the finish. The bounce count is still 3 here, yet the sliced set runs only
    // once.
    const std::vector<std::vector<std::string>> perUpdate = {{"render Sliced 63"}, {"convolve Sliced 63"}, {"remaining Sliced", "finish Sliced"}};
    for (size_t frame = 0; frame < perUpdate.size(); ++frame)
    {
        EXPECT_EQ(frame == 2, Manager().Update()) << frame;
        EXPECT_EQ(perUpdate[frame], m_Refresh.Take()) << frame;
    }
}

namespace
{
// The query is registered as a plain function pointer and cannot carry state, so the answer is
// kept at file level.
bool s_GIReady = false;
bool GIReady()
{
    return s_GIReady;
}
}

// A probe refreshed on awake waits in the queue while realtime GI's output is not ready (and
// without a GI runtime); it runs once the output turns ready.
TEST_F(ReflectionProbeTest, AnOnAwakeProbeStaysQueuedUntilTheGIOutputIsReady)
{
    ReflectionProbe& probe = NewProbe("Awake", kReflectionProbeRealtime);
    // Set after the probe was activated, so the request below is made by hand and is the only one
    // in the queue.
    probe.m_RefreshMode = kReflectionProbeRefreshOnAwake;
    Manager().RequestUpdate(kProbeUpdateFullRefresh, probe, kProbeAllFaces);
    ASSERT_EQ(1u, Manager().GetImmediateRequests().size());
    // No readiness query is registered yet. That counts as not ready, so the request has to stay.
    Manager().Update();
    EXPECT_EQ(1u, Manager().GetImmediateRequests().size()) << "no GI runtime";
    s_GIReady = false;
    SetRealtimeGIOutputReadyQuery(&GIReady);
    Manager().Update();
    EXPECT_EQ(1u, Manager().GetImmediateRequests().size()) << "the output is not ready";
    // Covers both updates so far, since the recorder has not been emptied in between.
    EXPECT_TRUE(m_Refresh.Take().empty());
    s_GIReady = true;
    Manager().Update();
    EXPECT_TRUE(Manager().GetImmediateRequests().empty());
    EXPECT_FALSE(m_Refresh.Take().empty());
    // TearDown does not clear this hook, so it has to happen here; otherwise the query would stay
    // registered for later tests. The one assertion that can end the test early comes before the
    // hook is set.
    SetRealtimeGIOutputReadyQuery(nullptr);
}

// With realtime probes off in the quality level nothing runs and the queues keep their requests;
// a request made while the queues run is refused with a warning.
TEST_F(ReflectionProbeTest, RealtimeProbesOffKeepTheQueuesAndRequestsDuringTheRunAreRefused)
{
    ReflectionProbe& probe = NewProbe("Off", kReflectionProbeRealtime);
    Manager().RequestRender(probe, kReflectionProbeAllFacesAtOnce, nullptr, false);
    Manager().RequestUpdate(kProbeUpdateFullRefresh, probe, kProbeAllFaces);
    SetRealtimeProbes(false);
    // Several updates in a row show that requests are neither run nor used up while the setting is
    // off: three sliced steps and one full refresh remain.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_FALSE(Manager().Update());
    EXPECT_TRUE(m_Refresh.Take().empty());
    EXPECT_EQ(3u, Queue().size());
    EXPECT_EQ(1u, Manager().GetImmediateRequests().size());

    // A refresh step that asks for another refresh while the queues run.
    class Recursive : public RecordingRefresh
    {
    public:
        // Calls back into the manager from inside its own Update. The other steps are inherited
        // and still just record.
        void RenderFaces(ReflectionProbe& p, int32_t) override { GetReflectionProbes().RequestUpdate(kProbeUpdateRenderFaces, p, kProbeAllFaces); }
    } recursive;
    SetReflectionProbeRefresh(&recursive);
    SetRealtimeProbes(true);
    ScopedLogCapture capture;
    Manager().Update();
    // Only the presence of a message is required, not a count, as the render step may run for more
    // than one waiting request in this update.
    ASSERT_FALSE(capture.GetEntries().empty());
    EXPECT_EQ("Reflection Probe 'Off' cannot schedule a refresh at this point. Recursive rendering has been detected.",
              capture.GetEntries()[0].message);
    // This update used up one of the three sliced steps, and the refused request added nothing to
    // the queue.
    EXPECT_EQ(2u, Queue().size());
}

// The culling records: cube probes only, bounds at the position plus the unrotated offset, the
// black cube for a probe without a texture, and an unlisted probe's request warns and queues nothing.
TEST_F(ReflectionProbeTest, CullingDataListsCubeProbesWithTheirBoundsAndTextures)
{
    ReflectionProbe& cube = NewProbe("Cube");
    TransformOf(*cube.GetGameObject()).SetPosition(Vector3f(1, 2, 3));
    cube.m_BoxOffset = Vector3f(1, 0, 0);
    // A negative size is deliberate: the extent is half the absolute size, so (-4, 2, 6) gives (2,
    // 1, 3). The centre is position plus offset, (1, 2, 3) + (1, 0, 0) = (2, 2, 3).
    cube.m_BoxSize = Vector3f(-4, 2, 6);
    cube.m_Importance = 7;
    ReflectionProbe& flat = NewProbe("Flat");
    flat.m_Type = kReflectionProbeTypeFlat;
    // The records are built by this call, so the probe settings above have to be in place before
    // it.
    Manager().UpdateCullingData();
    ReflectionProbesCullData& data = Manager().GetCullData();
    ASSERT_EQ(1u, data.records.size());
    // The index is the probe's place in the records. A probe that gets no record, like the flat
    // one, has -1.
    EXPECT_EQ(0, cube.m_CullingIndex);
    EXPECT_EQ(-1, flat.m_CullingIndex);
    EXPECT_EQ(Vector3f(2, 2, 3), data.bounds[0].GetCenter());
    EXPECT_EQ(Vector3f(2, 1, 3), data.bounds[0].GetExtent());
    EXPECT_EQ(7, data.records[0].importance);
    EXPECT_EQ(cube.GetInstanceID(), data.records[0].probe);
    // Without a texture the record names no texture object and has decode values of (1, 1, 0, 0).
    EXPECT_EQ(kInstanceIDNone, data.records[0].textureObject);
    EXPECT_EQ(Vector4f(1, 1, 0, 0), data.records[0].decodeValues);
    EXPECT_EQ(std::numeric_limits<float>::infinity(), data.defaultBlock.probes[1].boxExtents.x);
    EXPECT_EQ(0.0f, data.defaultBlock.blend);

    // Passing false leaves the game object inactive, so the manager has not listed this probe. The
    // request must end in the warning alone, with the queue still empty.
    ReflectionProbe& unlisted = NewProbe("Unlisted", kReflectionProbeRealtime, false);
    ScopedLogCapture capture;
    Manager().RequestRender(unlisted, kReflectionProbeAllFacesAtOnce, nullptr, false);
    ASSERT_EQ(1u, capture.GetEntries().size());
    EXPECT_EQ("Attempting to update a disabled Reflection Probe. Action will be ignored.", capture.GetEntries()[0].message);
    EXPECT_TRUE(Queue().empty());
}
