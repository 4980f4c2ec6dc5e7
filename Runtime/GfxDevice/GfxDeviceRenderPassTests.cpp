/*
 * Drives the device's render-target and render-pass calls against a recording backend and compares
 * the text of what reached it, along with the captured log messages. Surfaces are plain structs
 * told apart by texture ID, so no graphics hardware is involved. Pass tests build a setup from
 * attachments and subpasses, step through it with BeginRenderPassCommon, NextSubPass and
 * EndRenderPass, and check the derived load and store actions, clears, inputs and resolves. The
 * remaining tests cover the rectangle flip and the creation and destruction of surfaces.
 */
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
// Writes each render-target switch as its surfaces (by texture ID) with their load and store
// actions, plus the target element and flags; resolves name both surfaces.
class PassRecordingDevice : public RecordingGfxDevice
{
public:
    // Overriding the backend hook rather than SetRenderTargets keeps the checks in play, so a
    // refused setup leaves no entry. The two digits after each ID are the load and then the store
    // action: "21:10" is surface 21 with load action 1 (clear) and store action 0 (store). A depth
    // surface has a "d" before its ID.
    void SetRenderTargetsImpl(const GfxRenderTargetSetup& setup) override
    {
        std::ostringstream text;
        text << "Targets(";
        for (int32_t i = 0; i < setup.colorCount; ++i)
            text << setup.color[i]->textureID.m_ID << ':' << int(setup.colorLoadAction[i]) << int(setup.colorStoreAction[i]) << ' ';
        if (setup.depth != nullptr)
            text << 'd' << setup.depth->textureID.m_ID << ':' << int(setup.depthLoadAction) << int(setup.depthStoreAction) << ' ';
        text << "mip " << setup.mipLevel << " face " << setup.cubeFace << " slice " << setup.depthSlice << " flags " << setup.flags << ')';
        m_Calls.push_back(text.str());
    }
    // Logs the source first and the destination second, so an expected "(42, 40)" reads as 42
    // resolved into 40.
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override
    {
        Log("ResolveColorSurface", source.object->textureID.m_ID, destination.object->textureID.m_ID);
    }
    void ResolveDepthIntoTexture(RenderSurfaceHandle source, RenderSurfaceHandle destination) override
    {
        Log("ResolveDepthIntoTexture", source.object->textureID.m_ID, destination.object->textureID.m_ID);
    }
};

// The ID is what identifies the surface in the recorded calls, so each one used in a test should
// have its own. Sizes and sample counts are narrowed to 16 bits.
RenderSurfaceBase MakeSurface(uint32_t id, int width, int height, bool color, int samples = 1)
{
    RenderSurfaceBase surface;
    surface.textureID = TextureID(id);
    surface.width = uint16_t(width);
    surface.height = uint16_t(height);
    surface.samples = uint16_t(samples);
    surface.colorSurface = color;
    surface.dimension = 2;
    return surface;
}

// Clear values and the target element keep their initial values; tests that need them set them on
// the attachment afterwards.
GfxRenderPassAttachment Attachment(RenderSurfaceBase* surface, int32_t load, int32_t store)
{
    GfxRenderPassAttachment attachment;
    attachment.surface = surface;
    attachment.loadAction = load;
    attachment.storeAction = store;
    return attachment;
}

// The numbers are indices into the setup's attachments, not texture IDs. Depth isn't listed here,
// as it belongs to the whole pass.
GfxRenderPassSubPass SubPass(std::initializer_list<int32_t> colors, std::initializer_list<int32_t> inputs = {}, bool readOnlyDepth = false)
{
    GfxRenderPassSubPass subPass;
    subPass.colors = dynamic_array<int32_t>(colors);
    subPass.inputs = dynamic_array<int32_t>(inputs);
    subPass.readOnlyDepth = readOnlyDepth;
    return subPass;
}

// Keeps the order of logging, so a comparison also checks which message came first and that there
// were no others.
std::vector<std::string> Messages(const ScopedLogCapture& log)
{
    std::vector<std::string> messages;
    for (const CapturedLogEntry& entry : log.GetEntries())
        messages.push_back(entry.message);
    return messages;
}

// The three surfaces share one size and sample count, so they can be combined freely in a pass.
// Each test gets a fresh fixture, so its call list and pass state start anew.
class GfxDeviceRenderPassTest : public testing::Test
{
protected:
    PassRecordingDevice m_Device;
    RenderSurfaceBase m_ColorA = MakeSurface(21, 1024, 768, true);
    RenderSurfaceBase m_ColorB = MakeSurface(22, 1024, 768, true);
    RenderSurfaceBase m_Depth = MakeSurface(23, 1024, 768, false);
};
}

// Each bad setup must log its single error and go no further; a valid one afterwards shows that
// the same device still passes calls on.
TEST_F(GfxDeviceRenderPassTest, SurfacesOfTheWrongKindNeverReachTheBackend)
{
    struct Case
    {
        RenderSurfaceBase* color;
        RenderSurfaceBase* depth;
        int32_t count;
        const char* message;
    };
    // Each row breaks one rule. The last has a valid surface in slot 0 but a count of 9, one more
    // than the slots, and must be refused before the empty slots are looked at.
    const Case cases[] = {
        {&m_Depth, nullptr, 1, "SetRenderTargets: Cannot set a depth surface as a color render target"},
        {&m_ColorA, &m_ColorB, 1, "SetRenderTargets: Cannot set a color surface as a depth render target"},
        {nullptr, &m_Depth, 1, "SetRenderTargets: Color render target surface == NULL"},
        {&m_ColorA, nullptr, 9, "SetRenderTargets: Invalid color render target count"},
    };
    for (const Case& c : cases)
    {
        GfxRenderTargetSetup setup;
        setup.color[0] = c.color;
        setup.depth = c.depth;
        setup.colorCount = c.count;
        // A value other than the initial 0, so that a refused setup leaking into the stored state
        // would show up below.
        setup.mipLevel = 3;
        ScopedLogCapture log;
        m_Device.SetRenderTargets(setup);
        EXPECT_EQ(std::vector<std::string>{c.message}, Messages(log));
        ASSERT_EQ(1u, log.GetEntries().size());
        EXPECT_EQ(kModeError, log.GetEntries()[0].mode & kModeError);
    }
    EXPECT_TRUE(m_Device.m_Calls.empty());
    // The refused setups left the stored target element alone.
    EXPECT_EQ(0, m_Device.GetRenderPassState().mipLevel);

    GfxRenderTargetSetup setup;
    setup.color[0] = &m_ColorA;
    setup.depth = &m_Depth;
    setup.colorCount = 1;
    setup.mipLevel = 2;
    setup.cubeFace = 4;
    setup.depthSlice = 1;
    // Clears the flag first, so finding it set afterwards can only come from this SetRenderTargets
    // call.
    m_Device.ClearStateDirty();
    m_Device.SetRenderTargets(setup);
    // The actions were never set, and the initial values print as 0 for both load and store.
    EXPECT_EQ(std::vector<std::string>{"Targets(21:00 d23:00 mip 2 face 4 slice 1 flags 0)"}, m_Device.m_Calls);
    EXPECT_EQ(4, m_Device.GetRenderPassState().cubeFace);
    EXPECT_TRUE(m_Device.GetState().stateDirty);
}

// Runs the free BeginRenderPass on its own for each rule, then checks that the device doesn't
// enter a pass it refused.
TEST_F(GfxDeviceRenderPassTest, PassValidationMessages)
{
    RenderSurfaceBase small = MakeSurface(30, 512, 384, true);
    // A surface with no size, which must neither serve as the reference nor be compared with it.
    RenderSurfaceBase unknown = MakeSurface(31, 0, 0, true);
    RenderSurfaceBase multisampled = MakeSurface(32, 1024, 768, true, 4);
    struct Case
    {
        std::vector<RenderSurfaceBase*> surfaces;
        std::vector<std::vector<int32_t>> subPassColors;
        int32_t depth;
        const char* message; // null: valid
    };
    // With the unsized surface first, the 1024x768 one becomes the reference, so the mismatch is
    // reported for attachment 2. With it in the middle the pass is valid. The row with nine zeros
    // uses a valid index each time, so only the count can refuse it.
    const Case cases[] = {
        {{}, {{0}}, -1, "BeginRenderPass: No attachments specified"},
        {{&m_ColorA}, {}, -1, "BeginRenderPass: No subpasses specified"},
        {{&m_ColorA, nullptr}, {{0}}, -1, "BeginRenderPass: Attachment surface == NULL"},
        {{&m_ColorA, &small}, {{0}}, -1, "BeginRenderPass: Attachment resolutions must match: (1024x768) vs (512x384) in attachment 1"},
        {{&unknown, &m_ColorA, &small}, {{0}}, -1, "BeginRenderPass: Attachment resolutions must match: (1024x768) vs (512x384) in attachment 2"},
        {{&m_ColorA, &unknown, &m_Depth}, {{0, 1}}, 2, nullptr},
        {{&m_ColorA, &multisampled}, {{0}}, -1, "BeginRenderPass: Attachment AA sample counts must match"},
        {{&m_ColorA, &m_ColorB}, {{0}}, 1, "BeginRenderPass: Cannot use color surface as depth attachment"},
        {{&m_ColorA, &m_Depth}, {{0}, {1}}, 1, "BeginRenderPass: Cannot use depth surface as color attachment"},
        {{&m_ColorA}, {{0}}, 1, "BeginRenderPass: Depth attachment index out of range"},
        {{&m_ColorA}, {{0, 1}}, -1, "BeginRenderPass: Attachment index out of range"},
        {{&m_ColorA}, {{0, 0, 0, 0, 0, 0, 0, 0, 0}}, -1, "BeginRenderPass: A subpass uses more than 8 color or input attachments"},
    };
    for (const Case& c : cases)
    {
        GfxRenderPassSetup setup;
        // Load and store actions play no part in the validation, so one fixed pair serves every
        // row.
        for (RenderSurfaceBase* surface : c.surfaces)
            setup.attachments.push_back(Attachment(surface, kGfxLoadActionLoad, kGfxStoreActionStore));
        for (const std::vector<int32_t>& colors : c.subPassColors)
        {
            GfxRenderPassSubPass subPass;
            subPass.colors.assign(colors.data(), colors.data() + colors.size());
            setup.subPasses.push_back(subPass);
        }
        setup.depthAttachment = c.depth;
        ScopedLogCapture log;
        // A null message stands for a setup that must be accepted, with nothing logged.
        EXPECT_EQ(c.message == nullptr, BeginRenderPass(setup)) << (c.message ? c.message : "valid");
        EXPECT_EQ(c.message != nullptr ? std::vector<std::string>{c.message} : std::vector<std::string>{}, Messages(log));
    }

    // A refused pass is not entered.
    GfxRenderPassSetup empty;
    // One capture spans all three calls. The refused begin leaves the index at -1, so the next two
    // each add their own "not inside" message, and no call reaches the backend.
    ScopedLogCapture log;
    m_Device.BeginRenderPassCommon(empty);
    m_Device.NextSubPass();
    m_Device.EndRenderPass();
    EXPECT_EQ((std::vector<std::string>{
                  "BeginRenderPass: No attachments specified", "NextSubPass: Not inside a renderpass", "EndRenderPass: Not inside a renderpass"}),
              Messages(log));
    EXPECT_TRUE(m_Device.m_Calls.empty());
}

// Subpass 0 draws into surface 21, and subpass 1 reads it while drawing into surface 22.
TEST_F(GfxDeviceRenderPassTest, AnInputAttachmentIsStoredAndBoundForTheNextSubpass)
{
    // The inputs are written to the global pass context's properties, so one has to exist. The
    // test destroys it at the end only if it created it.
    const bool hadContext = HasGlobalPassContext();
    if (!hadContext)
        CreateGlobalPassContext();
    GfxRenderPassSetup setup;
    // Declared as don't-care, yet it must be stored after subpass 0, because subpass 1 reads it as
    // an input.
    setup.attachments.push_back(Attachment(&m_ColorA, kGfxLoadActionClear, kGfxStoreActionDontCare));
    setup.attachments.push_back(Attachment(&m_ColorB, kGfxLoadActionDontCare, kGfxStoreActionStore));
    setup.attachments[0].clearValue[0] = 0.5f;
    // The packed element comes back as mip 2 and slice 3 in the recorded switch.
    setup.attachments[0].target = (2u << 20) | 3u;
    setup.subPasses.push_back(SubPass({0}));
    setup.subPasses.push_back(SubPass({1}, {0}));

    m_Device.BeginRenderPassCommon(setup);
    EXPECT_EQ(0, m_Device.GetRenderPassState().subPassIndex);
    m_Device.NextSubPass();
    // Surface 21 prints 10: cleared, then stored instead of discarded. Surface 22 is first used in
    // subpass 1, so its don't-care load stays 2 and no clear follows. Its mip and slice are 0
    // because each subpass takes them from its own first colour.
    EXPECT_EQ((std::vector<std::string>{
                  "Targets(21:10 mip 2 face 0 slice 3 flags 32)", "Clear(1, 0.5, 0, 0, 0, 1, 0)", "Targets(22:20 mip 0 face 0 slice 0 flags 32)"}),
              m_Device.m_Calls);
    ShaderPropertySheet& sheet = GetGlobalPassContext().properties;
    // The lookup gives a negative index when the property is missing, so it is asserted before
    // being used to fetch the texture.
    const int32_t input = sheet.FindPropertyIndex(FastPropertyName("_VuzadFBInput0").index, kShaderPropertyTexture);
    ASSERT_GE(input, 0);
    EXPECT_EQ(21, sheet.GetTextureByIndex(input).textureID);
    m_Device.EndRenderPass();
    EXPECT_EQ(-1, m_Device.GetRenderPassState().subPassIndex);
    // Empties the sheet, so a context that existed before the test isn't left with surface 21's
    // texture.
    sheet.Clear(false);
    if (!hadContext)
        DestroyGlobalPassContext();
}

// Both attachments are used in both subpasses, so the declared clear belongs to the first and the
// declared don't-care store to the last.
TEST_F(GfxDeviceRenderPassTest, AttachmentsWrittenTwiceLoadAndKeepTheirActionsInTheLaterSubpass)
{
    GfxRenderPassSetup setup;
    setup.attachments.push_back(Attachment(&m_ColorA, kGfxLoadActionClear, kGfxStoreActionDontCare));
    setup.attachments.push_back(Attachment(&m_Depth, kGfxLoadActionClear, kGfxStoreActionDontCare));
    setup.attachments[0].clearValue[2] = 1.0f;
    setup.attachments[1].SetDepthClear(0.25f, 7);
    setup.depthAttachment = 1;
    setup.subPasses.push_back(SubPass({0}));
    // The same colour again, this time with read-only depth, which shows up in the recorded flags.
    setup.subPasses.push_back(SubPass({0}, {}, true));

    m_Device.BeginRenderPassCommon(setup);
    m_Device.NextSubPass();
    // Subpass 0 prints 10 for both surfaces: clear, then store for the next subpass. One Clear
    // with flags 7 covers colour, depth and stencil. Subpass 1 prints 03: load, then the declared
    // don't-care, and no second clear follows. Its flags are 96, the 32 set for every subpass plus
    // 64 for read-only depth.
    EXPECT_EQ((std::vector<std::string>{"Targets(21:10 d23:10 mip 0 face 0 slice 0 flags 32)",
                                        "Clear(7, 0, 0, 1, 0, 0.25, 7)",
                                        "Targets(21:03 d23:03 mip 0 face 0 slice 0 flags 96)"}),
              m_Device.m_Calls);

    // Past the last subpass: logged, the index stays advanced, and the pass still ends.
    ScopedLogCapture log;
    m_Device.NextSubPass();
    EXPECT_EQ(std::vector<std::string>{"NextSubPass: Already at the last subpass"}, Messages(log));
    // With two subpasses the valid indices are 0 and 1, so 2 is one past the end. The call count
    // stays at 3, as no new switch was made.
    EXPECT_EQ(2, m_Device.GetRenderPassState().subPassIndex);
    EXPECT_EQ(3u, m_Device.m_Calls.size());
    m_Device.EndRenderPass();
    EXPECT_EQ(-1, m_Device.GetRenderPassState().subPassIndex);
    // Ending the pass from that position adds no message to the one already logged.
    EXPECT_EQ(1u, log.GetEntries().size());
}

// Covers both resolving store actions, a plain store, colour and depth, and the two errors.
TEST_F(GfxDeviceRenderPassTest, ResolvesAtTheEndOfThePass)
{
    RenderSurfaceBase target = MakeSurface(40, 1024, 768, true);
    RenderSurfaceBase depthTarget = MakeSurface(41, 1024, 768, false);
    RenderSurfaceBase multisampled = MakeSurface(42, 1024, 768, true, 4);
    RenderSurfaceBase multisampledDepth = MakeSurface(43, 1024, 768, false, 4);
    // Multisampled but without a target, while the next surface has a target but a single sample,
    // so each meets just one of the two error conditions.
    RenderSurfaceBase noTarget = MakeSurface(44, 1024, 768, true, 4);
    RenderSurfaceBase single = MakeSurface(45, 1024, 768, true, 1);
    multisampled.resolveTarget = &target;
    multisampledDepth.resolveTarget = &depthTarget;
    single.resolveTarget = &target;

    struct Case
    {
        RenderSurfaceBase* surface;
        int32_t store;
        const char* call;    // null: nothing resolved
        const char* message; // null: no error
    };
    // Resolve and store-and-resolve must lead to the same call. The plain store on the same
    // surface shows that having a resolve target isn't enough to cause a resolve.
    const Case cases[] = {
        {&multisampled, kGfxStoreActionResolve, "ResolveColorSurface(42, 40)", nullptr},
        {&multisampled, kGfxStoreActionStoreAndResolve, "ResolveColorSurface(42, 40)", nullptr},
        {&multisampled, kGfxStoreActionStore, nullptr, nullptr},
        {&multisampledDepth, kGfxStoreActionResolve, "ResolveDepthIntoTexture(43, 41)", nullptr},
        {&noTarget, kGfxStoreActionResolve, nullptr, "Error: Attempting to resolve render surface with no resolve target specified."},
        {&single, kGfxStoreActionResolve, nullptr, "Error: Attempting to resolve a render surface that isn't antialiased."},
    };
    for (const Case& c : cases)
    {
        // Sample counts must match across a pass, so each surface makes its own pass.
        GfxRenderPassSetup setup;
        setup.attachments.push_back(Attachment(c.surface, kGfxLoadActionLoad, c.store));
        const bool isColor = c.surface->colorSurface;
        // A depth surface can't be listed as a colour, so it becomes the pass's depth attachment,
        // with a subpass that has no colours.
        setup.depthAttachment = isColor ? -1 : 0;
        setup.subPasses.push_back(isColor ? SubPass({0}) : SubPass({}));
        m_Device.BeginRenderPassCommon(setup);
        // Drops the calls made on entering the pass, so what is compared below comes from
        // EndRenderPass alone. The log capture starts here for the same reason.
        m_Device.m_Calls.clear();
        ScopedLogCapture log;
        m_Device.EndRenderPass();
        EXPECT_EQ(c.call != nullptr ? std::vector<std::string>{c.call} : std::vector<std::string>{}, m_Device.m_Calls) << c.surface->textureID.m_ID;
        EXPECT_EQ(c.message != nullptr ? std::vector<std::string>{c.message} : std::vector<std::string>{}, Messages(log));
    }
}

// Either the back-buffer mark or the flipped flag is enough to mirror the rectangle; without a
// surface or without either mark it stays as it was.
TEST(GfxDeviceRenderSurfaces, FlipRectOnlyOnBackBuffersAndFlippedSurfaces)
{
    RenderSurfaceBase plain = MakeSurface(1, 100, 100, true);
    RenderSurfaceBase back = plain;
    back.backBuffer = true;
    RenderSurfaceBase flipped = plain;
    flipped.flags = kSurfaceFlagFlipped;
    struct Case
    {
        const RenderSurfaceBase* surface;
        RectInt rect, expected;
    };
    // The surfaces are 100 high, so y 10 with height 30 ends at 100 - 10 = 90 and starts at 60.
    // For y 110 with height 5 the edges are -10 and -15, which leaves y 0 and height 0.
    const Case cases[] = {
        {nullptr, {5, 10, 20, 30}, {5, 10, 20, 30}},
        {&plain, {5, 10, 20, 30}, {5, 10, 20, 30}},
        {&back, {5, 10, 20, 30}, {5, 60, 20, 30}},
        {&flipped, {5, 10, 20, 30}, {5, 60, 20, 30}},
        {&back, {0, 90, 10, 20}, {0, 0, 10, 10}},   // clamped at the top edge
        {&back, {0, 110, 10, 5}, {0, 0, 10, 0}},    // wholly outside
        {&back, {0, 10, 10, -20}, {0, 90, 10, 20}}, // a negative height spans the other way
    };
    for (const Case& c : cases)
    {
        // The function edits its argument in place, so it gets a copy and the original stays
        // available for the failure text.
        RectInt rect = c.rect;
        FlipRectForSurface(c.surface, rect);
        EXPECT_EQ(c.expected, rect) << c.rect.y << " " << c.rect.height << " -> " << rect.x << "," << rect.y << "," << rect.width << ","
                                    << rect.height;
    }
}

// New surfaces begin with a don't-care load, whatever their flags. The store action depends on the
// memoryless flag: an ordinary colour surface stores, while memoryless colour and depth discard.
TEST(GfxDeviceRenderSurfaces, CreatedSurfacesStartWithoutLoadingAndMemorylessOnesKeepNothing)
{
    PassRecordingDevice device;
    RenderSurfaceHandle color = device.CreateRenderColorSurfaceSimple(TextureID(50), 8, 8, 1, 1, 2, 8, 0);
    RenderSurfaceHandle memoryless = device.CreateRenderColorSurfaceSimple(TextureID(51), 8, 8, 1, 1, 2, 8, kSurfaceFlagMemoryless);
    RenderSurfaceHandle depth = device.CreateRenderDepthSurface(TextureID(52), 8, 8, 1, 1, 2, 3, kSurfaceFlagMemoryless);
    // Asserted rather than expected, because the checks below read through the handles.
    ASSERT_TRUE(color.IsValid() && memoryless.IsValid() && depth.IsValid());
    EXPECT_EQ(kGfxLoadActionDontCare, color.object->loadAction);
    EXPECT_EQ(kGfxStoreActionStore, color.object->storeAction);
    EXPECT_EQ(kGfxLoadActionDontCare, memoryless.object->loadAction);
    EXPECT_EQ(kGfxStoreActionDontCare, memoryless.object->storeAction);
    EXPECT_EQ(kGfxStoreActionDontCare, depth.object->storeAction);
    EXPECT_EQ(nullptr, color.object->resolveTarget);
    // Each surface goes back to the device that created it.
    for (RenderSurfaceHandle* handle : {&color, &memoryless, &depth})
        device.DestroyRenderSurface(*handle);
}

// The recorded order is the point here: the jobs must have ended before the platform part of the
// destruction runs.
TEST(GfxDeviceRenderSurfaces, DestroyingASurfaceWaitsForTheMainDevicesJobsFirst)
{
    class JobsDevice : public PassRecordingDevice
    {
    public:
        // Leaves a mark in the same call list as the other device calls, so their relative order
        // can be compared.
        void EndGraphicsJobs() override { Log("EndGraphicsJobs"); }
    };
    JobsDevice device;
    // Makes this the current device, so that ending the main device's jobs lands in this
    // recording.
    SetGfxDevice(&device);
    RenderSurfaceHandle color = device.CreateRenderColorSurfaceSimple(TextureID(60), 4, 4, 1, 1, 2, 8, 0);
    // Removes whatever creating the surface recorded, leaving just the calls made by the
    // destruction.
    device.m_Calls.clear();
    device.DestroyRenderSurface(color);
    // The device is a local variable, so the global pointer is reset before it goes out of scope.
    SetGfxDevice(nullptr);
    EXPECT_EQ((std::vector<std::string>{"EndGraphicsJobs()", "DestroyRenderSurfacePlatform(4, 4)"}), device.m_Calls);
}
