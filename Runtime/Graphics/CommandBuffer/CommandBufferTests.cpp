// Command-buffer replay on the recording device: the stream read with bounds checks, the state
// that outlives a replay and the state put back, draw entries that resolve or not, render-target
// resolution and temporaries, and the camera and light events that fire buffers.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Lighting/Light.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferExecution.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferTestSupport.h"
#include "Runtime/Graphics/CommandBuffer/RenderingEvents.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/MeshVertexFormat.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureArraysTestSupport.h"
#include "Runtime/Graphics/TransientGeometry.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"

using namespace renderloop_test;
namespace rc = rendercommand;

namespace
{
// What the test plug-in's callbacks received, in order.
std::vector<std::string> s_PluginCalls;
// The plug-in callbacks append to one file-level list that lives longer than a fixture, so a test
// that compares the list has to clear it first.
void PluginEvent(int32_t eventID)
{
    s_PluginCalls.push_back("event " + std::to_string(eventID));
}
void PluginEventAndData(int32_t eventID, void* data)
{
    // The data pointer travels through the stream and is read here, during the replay, so the
    // integer it points to has to live until the replay returns. With event 6 and a payload of 77
    // the entry is "data 6 77".
    s_PluginCalls.push_back("data " + std::to_string(eventID) + " " + std::to_string(*static_cast<int32_t*>(data)));
}
// The custom blit's request: source texture ID, destination surface, command, parameter, flags.
struct BlitRequest
{
    // The layout has to match the request as the replay hands it over. With 8-byte pointers the
    // explicit padding puts the destination at byte 8, followed by command at 16, parameter at 20
    // and flags at 24.
    uint32_t source;
    uint32_t padding;
    void* destination;
    uint32_t command;
    uint32_t parameter;
    uint32_t flags;
};
void PluginCustomBlit(int32_t eventID, void* data)
{
    const BlitRequest& request = *static_cast<const BlitRequest*>(data);
    // A surface's address differs from run to run, so the destination is logged as "surface" or
    // "none" and the expected text stays fixed. Command 3, parameter 4 and flags 9 end the entry
    // as "3 4 9".
    s_PluginCalls.push_back("blit " + std::to_string(eventID) + " " + std::to_string(request.source) + " " +
                            (request.destination != nullptr ? "surface" : "none") + " " + std::to_string(request.command) + " " +
                            std::to_string(request.parameter) + " " + std::to_string(request.flags));
}
// Logs that it was called and nothing else, because the device calls it with 0 and null. The
// parameters themselves are checked through m_TextureUpdates.
void PluginTextureUpdate(int32_t, void*)
{
    s_PluginCalls.push_back("update");
}
}

namespace
{
// The graphics capability bit of a format that can be rendered into.
constexpr uint32_t kFormatCapsRender = 1u << 4;

// The recording device, also logging the state a replay saves and restores.
class ReplayDevice : public Device
{
public:
    // Counts reads of the depth bias, which a replay makes when it saves the device state. It is
    // mutable because the getter that counts is const. A test that calls the getter itself raises
    // the count too.
    mutable int32_t m_Saves = 0;
    void GetGlobalDepthBias(float& bias, float& slopeBias) const override
    {
        ++m_Saves;
        GfxDevice::GetGlobalDepthBias(bias, slopeBias);
    }
    void SetGlobalDepthBias(float bias, float slopeBias) override
    {
        // Logged and then forwarded, so that the base device still holds the value and a later
        // GetGlobalDepthBias returns what was set or put back.
        Log("SetGlobalDepthBias", bias, slopeBias);
        GfxDevice::SetGlobalDepthBias(bias, slopeBias);
    }
    void SetProjectionMatrix(const Matrix4x4f& matrix) override
    {
        // One element is enough to tell the matrices of these tests apart: identity gives 1 here,
        // and the state test writes 3.
        Log("SetProjectionMatrix", matrix.Get(0, 0));
        GfxDevice::SetProjectionMatrix(matrix);
    }
    void SetViewMatrix(const Matrix4x4f& matrix) override
    {
        // The element in row 0, column 3, is 0 for identity, and the state test writes 4 there.
        Log("SetViewMatrix", matrix.Get(0, 3));
        GfxDevice::SetViewMatrix(matrix);
    }
    void SetCommandQueueType(int32_t queue) override { Log("SetCommandQueueType", queue); }
    // IDs count up from 7001 and are not reused, since FreeTextureID does nothing. Textures
    // created one after another therefore occupy an unbroken ID range, which the black-texture
    // test walks to find the built-in ones.
    TextureID CreateTextureID() override { return TextureID(++m_LastID); }
    void FreeTextureID(TextureID) override {}
    void SetRenderTargetsImpl(const GfxRenderTargetSetup& setup) override
    {
        // Logs the colour count, then notes the first colour surface and the depth surface as the
        // active ones; further colour surfaces are not noted.
        Log("SetRenderTargets", setup.colorCount);
        m_ActiveColor.object = setup.color[0];
        m_ActiveDepth.object = setup.depth;
    }
    int32_t m_LastID = 7000;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& layout) override
    {
        // Makes a new declaration for each request and keeps it until the device goes. Holding
        // them by unique_ptr keeps the returned pointers valid when the vector grows.
        return m_Declarations.emplace_back(std::make_unique<RecordingVertexDeclaration>(layout)).get();
    }
    void DrawBuffersStereoAware(GfxBuffer*, uint32_t, GfxBuffer* const*, const uint32_t*, int32_t, const DrawBuffersRange* ranges, int32_t rangeCount,
                                VertexDeclaration*) override
    {
        // Reads the first range without looking at rangeCount, so a caller has to pass at least
        // one range. The entry is named "DrawBuffers", not after the method.
        Log("DrawBuffers", rangeCount, ranges[0].indexCount);
    }
    std::vector<std::unique_ptr<RecordingVertexDeclaration>> m_Declarations;
    void IssuePluginCustomTextureUpdate(GfxPluginTextureUpdateCallback callback, const GfxTextureUpdateParams& params) override
    {
        // The parameters are copied before the callback runs, so a test can inspect their bytes
        // after the replay. Updates are kept in the order issued.
        m_TextureUpdates.push_back(params);
        callback(0, nullptr);
    }
    std::vector<GfxTextureUpdateParams> m_TextureUpdates;
    // Compute programs, dispatches and indirect draws; the indirect mesh draw notes whether the
    // procedural-instancing keyword was on for it.
    GfxComputeProgram* CreateComputeProgram(const uint8_t*, size_t, const char*) override
    {
        // The address of a member serves as a non-null handle. This device never reads through it,
        // and the program's bytes are ignored, so a test may supply any code bytes.
        return reinterpret_cast<GfxComputeProgram*>(&m_ComputeProgram);
    }
    // Nothing was allocated for the program, so clearing the caller's pointer is all there is to
    // do.
    void DestroyComputeProgram(GfxComputeProgram*& program) override { program = nullptr; }
    // The indirect variant's entry starts with the same name, so asking Calls for
    // "DispatchComputeProgram" finds both kinds; a test can rule out any dispatch with one query.
    void DispatchComputeProgram(GfxComputeProgram*, uint32_t x, uint32_t y, uint32_t z) override { Log("DispatchComputeProgram", x, y, z); }
    void DispatchComputeProgramIndirect(GfxComputeProgram*, GfxBuffer* arguments, uint32_t offset) override
    {
        Log("DispatchComputeProgramIndirect", BufferID(arguments), offset);
    }
    void DrawProceduralIndirect(uint32_t topology, GfxBuffer* arguments, uint32_t offset) override
    {
        Log("DrawProceduralIndirect", topology, BufferID(arguments), offset);
    }
    void DrawProceduralIndexedIndirect(GfxBuffer* indexBuffer, uint32_t topology, GfxBuffer* arguments, uint32_t offset) override
    {
        Log("DrawProceduralIndexedIndirect", indexBuffer != nullptr, topology, BufferID(arguments), offset);
    }
    void DrawBuffersIndirect(GfxBuffer*, uint32_t, GfxBuffer* const*, const uint32_t*, int32_t, VertexDeclaration*, uint32_t topology,
                             int32_t argumentBufferID, uint32_t argumentOffset) override
    {
        // The keyword has to be read at the moment of the draw, because the replay switches it off
        // again after the command. Without a context, as in tests that don't set m_Context, the
        // entry says false.
        const bool procedural = m_Context != nullptr && m_Context->keywords.IsEnabled(kKeywordProceduralInstancingOn);
        Log("DrawBuffersIndirect", topology, argumentBufferID, argumentOffset, procedural);
    }
    // Gives 0 for a null buffer, so an indirect call without arguments can still be logged.
    static int32_t BufferID(const GfxBuffer* buffer) { return buffer != nullptr ? buffer->GetBufferID() : 0; }
    int m_ComputeProgram = 0;
    // Borrowed from the fixture, which sets it in the compute tests' SetUp; null elsewhere.
    const ShaderPassContext* m_Context = nullptr;
    void SetShaderPropertiesCopied(const ShaderPropertySheet& sheet) override
    {
        // Looks the vector up by name in the sheet about to be applied. When the sheet has it, the
        // entry shows its four values, for example "MainTexST(1, 1, 0, 0)"; a negative index means
        // it is absent and a plain entry is logged instead.
        const int32_t index = sheet.FindPropertyIndex(FastPropertyName("_MainTex_ST").index, kShaderPropertyVector);
        if (index >= 0)
        {
            const Vector4f st = sheet.GetVectorByIndex(index);
            Log("MainTexST", st.x, st.y, st.z, st.w);
        }
        else
            Log("SetShaderPropertiesCopied");
    }
};

// Holds one command buffer, one pass context and one node queue for the whole test. Tests write
// records into m_Buffer, call Replay, and compare the device's call log and the captured messages.
// What a replay leaves in m_Context stays for the next replay of the same test.
class CommandBufferTest : public CameraTestBase
{
protected:
    void SetUp() override
    {
        CameraTestBase::SetUp();
        // Some messages are logged once per text. Without this reset, one already logged by an
        // earlier test would stay silent here and an expected message would not appear.
        ClearLogMessagesOnce();
        // The capabilities are global, so the whole struct is copied before it is changed and
        // written back in TearDown.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxRenderTextureSize = 2048;
        caps.npotLevel = 2;
        // The bits are added with OR so that those already set for the format stay.
        caps.formatCaps[8] |= kFormatCapsRender | 1u;
        // The back buffer is 64x64, a size no render texture of these tests has: those are 16x16
        // by default and the temporaries 8x8.
        m_BackColor.width = m_BackDepth.width = 64;
        m_BackColor.height = m_BackDepth.height = 64;
        m_BackColor.backBuffer = m_BackDepth.backBuffer = true;
        // The device is given pointers to the fixture's own surfaces, so they stay members and are
        // not locals of SetUp.
        m_Device.SetBackBufferColorDepthSurface(&m_BackColor, &m_BackDepth);
        // Temporaries come from this manager's pool, so it has to exist before the first replay
        // that asks for one.
        RenderBufferManager::Create();
        // Blits draw their quad through the dynamic buffer.
        SetDynamicVBOFactory(&CreateTransientDynamicVBO);
        ResolveStaticVertexFormats();
        // The fixture holds the buffer's first reference. Reference counts in the tests start from
        // this 1: attached twice, the buffer has 3.
        m_Buffer = RenderingCommandBuffer::Create(kMemRenderer);
        // The name shows up in the replay's messages as "in Buf" or "executing Buf", so changing
        // it changes the expected texts.
        m_Buffer->SetName("Buf");
        m_Material = Material::CreateMaterial(m_Shader.Get(), 0);
    }
    void TearDown() override
    {
        // Drops the fixture's reference. A test that attached the buffer to events gives those
        // references back itself, through ReleaseAll or the teardown of the owner.
        m_Buffer->Release();
        m_Queue.Clear(false);
        DestroySingleObject(m_Material);
        // By instance ID: a test may have destroyed what it made.
        for (InstanceID made : m_Made)
            if (Object* object = FindRegisteredObject(made))
                DestroySingleObject(object);
        // A replay that keeps its state leaves its target active, so the active target is reset
        // before the pool's textures are released.
        RenderTexture::SetActive(nullptr);
        // The pool is emptied while the manager still exists; Destroy comes after it.
        GetRenderBufferManager().ReleaseAll();
        RenderBufferManager::Destroy();
        ReleaseTransientResources(m_Device);
        ClearStaticVertexFormats();
        SetDynamicVBOFactory(nullptr);
        // Put back last among the fixture's own steps, so the teardown above still runs with the
        // capabilities the resources were made under.
        GetGraphicsCaps() = m_SavedCaps;
        CameraTestBase::TearDown();
    }
    // A replay does not use the stream up: calling this twice runs the same commands twice, and
    // commands appended in between run after the old ones. The defaults restore the state
    // afterwards and use the graphics queue.
    void Replay(uint32_t flags = 0, int32_t queue = kCommandBufferGraphicsQueue)
    {
        ExecuteCommandBuffer(*m_Buffer, m_Context, m_Queue, flags, nullptr, queue, nullptr);
    }
    // The messages logged since the last MarkLog.
    std::vector<std::string> Messages() const
    {
        // Copies the texts from m_LogStart onwards. That is 0 until the first MarkLog, so a test
        // that never marks sees everything captured since the fixture was built.
        std::vector<std::string> texts;
        for (size_t i = m_LogStart; i < m_Log.GetEntries().size(); ++i)
            texts.push_back(m_Log.GetEntries()[i].message);
        return texts;
    }
    // Earlier entries are not removed; the starting point moves past them, so a loop over cases
    // sees the messages of its own case.
    void MarkLog() { m_LogStart = m_Log.GetEntries().size(); }
    // A one-triangle mesh.
    Mesh& NewMesh()
    {
        Mesh* mesh = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
        // The ID is noted instead of the pointer, because a test may destroy the mesh itself and
        // TearDown then has to find that it is gone.
        m_Made.push_back(mesh->GetInstanceID());
        const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        mesh->SetVertices(positions, 3);
        const uint32_t triangle[3] = {0, 1, 2};
        // The submesh has to exist before indices can be assigned to submesh 0.
        mesh->SetSubMeshCount(1, false);
        // EXPECT is used because ASSERT returns from the function without a value and does not
        // compile in one that returns a reference.
        EXPECT_TRUE(mesh->SetIndices(triangle, 3, 0, kPrimitiveTopologyTriangles, true, 0));
        return *mesh;
    }
    // The texture gets a size but no surface yet. Tests that need the surface before the replay
    // call Create or EnsureCreated.
    RenderTexture& NewRenderTexture(int32_t size = 16)
    {
        RenderTexture* texture = RenderTexture::NewRenderTexture();
        texture->SetWidth(size);
        texture->SetHeight(size);
        m_Made.push_back(texture->GetInstanceID());
        return *texture;
    }
    // A draw entry of the mesh with the fixture's material.
    int32_t AddMeshEntry(InstanceID mesh, InstanceID renderer = kInstanceIDNone)
    {
        // The entry refers to the material by its position in the buffer's list, not by instance
        // ID. In a buffer with no materials yet that position is 0, which the indirect-draw test
        // relies on.
        const int32_t material = m_Buffer->AddMaterial(m_Material->GetInstanceID());
        return m_Buffer->AddDrawEntry({renderer, mesh, material, 0});
    }
    // The x position marks the command: Viewport(3) appears in the call log as "SetViewport(3, 0,
    // 8, 8)", so a test can tell which viewport command ran.
    rc::Rect Viewport(int32_t x) const { return {x, 0, 8, 8}; }
    // An 8x8 colour-only temporary of the name.
    static rc::GetTemporaryRT TemporaryRecord(int32_t nameID)
    {
        // Zeroed first, so fields not set below have a known value and two records of one name ask
        // for equal descriptors. The pool counts in the tests depend on that.
        rc::GetTemporaryRT get = {};
        get.nameID = nameID;
        get.desc.width = get.desc.height = 8;
        get.desc.depthFormat = 0;
        return get;
    }

    // Declared before m_Scope because members are constructed in this order and destroyed in
    // reverse: the scope takes the device by reference and has to end first.
    ReplayDevice m_Device;
    DeviceScope m_Scope{m_Device};
    GraphicsCaps m_SavedCaps;
    RenderSurfaceBase m_BackColor, m_BackDepth;
    // Keywords and global properties set by a replay are kept here, which is where the tests look
    // for them afterwards.
    ShaderPassContext m_Context;
    RenderNodeQueue m_Queue{kMemTempAlloc};
    RenderingCommandBuffer* m_Buffer = nullptr;
    TestShader m_Shader{{{""}}};
    Material* m_Material = nullptr;
    // Instance IDs of the meshes and render textures made by the helpers, for TearDown to destroy.
    std::vector<InstanceID> m_Made;
    ScopedLogCapture m_Log;
    size_t m_LogStart = 0;
};
}

TEST_F(CommandBufferTest, AnEmptyStreamMakesNoDeviceCallNoSaveAndNoRestore)
{
    // SetUp may have made device calls of its own, so the log is emptied to leave the replay's
    // calls alone in it.
    m_Device.m_Calls.clear();
    Replay();
    EXPECT_TRUE(m_Device.m_Calls.empty());
    EXPECT_EQ(0, m_Device.m_Saves);

    // One command: the device state is saved before it and put back after it.
    CommandStreamWriter(*m_Buffer).Write(kRenderCommandSetViewport, Viewport(3));
    Replay();
    EXPECT_EQ(1, m_Device.m_Saves);
    EXPECT_NE(m_Device.m_Calls.end(), std::find(m_Device.m_Calls.begin(), m_Device.m_Calls.end(), "SetViewport(3, 0, 8, 8)"));
    // The stream has no depth-bias command, so this call can come from nothing but the restore at
    // the end of the replay.
    EXPECT_NE(m_Device.m_Calls.end(), std::find(m_Device.m_Calls.begin(), m_Device.m_Calls.end(), "SetGlobalDepthBias(0, 0)"));
}

TEST_F(CommandBufferTest, AnUnreadableCommandStopsTheBufferWithTheUnknownCommandMessage)
{
    // Cases of a record cut short by the stream's end have nothing after them.
    struct Case
    {
        const char* what;
        // A plain function pointer is enough, since the lambdas capture nothing and so convert to
        // it.
        void (*write)(CommandStreamWriter&);
        std::string message;
        // Bytes written after a truncated record would fill its gap. After the half-written
        // SetGlobalFloat, the ID of a following command would be read as the float, and the case
        // would no longer test the stream's end.
        bool followed;
    };
    const Case cases[] = {
        {"an ID above 55",
         [](CommandStreamWriter& w) {
             // A readable command comes first so that the message has a previous command to name;
             // the cases without one expect that part to be empty.
             w.Write(kRenderCommandSetViewport, rc::Rect{1, 0, 8, 8});
             w.WriteID(56);
         },
         "Unknown RenderingCommandBuffer command: 56 (previous command: SetViewport) in Buf",
         true},
        {"a record cut short by the stream's end",
         [](CommandStreamWriter& w) {
             w.Write(kRenderCommandSetViewport, rc::Rect{1, 0, 8, 8});
             w.WriteID(kRenderCommandSetGlobalFloat);
             // The record needs a name and a float, 8 bytes together, but the stream ends after
             // the 4 bytes of the name. The ID itself was readable, so the message reports 29.
             const int32_t name = 7;
             w.Append(&name, sizeof(name));
         },
         "Unknown RenderingCommandBuffer command: 29 (previous command: SetViewport) in Buf",
         false},
        {"an array whose count runs past the end",
         [](CommandStreamWriter& w) {
             // The header is complete but promises 1000 floats, 4000 bytes, and none follow. The
             // count has to be checked against the bytes left before the payload is read.
             w.Write(kRenderCommandSetGlobalFloatArray, rc::SetGlobalArray{7, 1000});
         },
         "Unknown RenderingCommandBuffer command: 34 (previous command: ) in Buf",
         false},
        {"a command ID cut short",
         [](CommandStreamWriter& w) {
             // Two bytes are too few for a 4-byte ID, so there is no number to report and the
             // message shows -1 in its place.
             const uint16_t half = 19;
             w.Append(&half, sizeof(half));
         },
         "Unknown RenderingCommandBuffer command: -1 (previous command: ) in Buf",
         false},
    };
    for (const Case& c : cases)
    {
        // Empties the stream but leaves the buffer's name, which the messages still contain. The
        // writer is created after this so that the case starts at offset 0.
        m_Buffer->Clear();
        MarkLog();
        CommandStreamWriter writer(*m_Buffer);
        c.write(writer);
        // Nothing after the unreadable command runs.
        if (c.followed)
            writer.Write(kRenderCommandSetViewport, Viewport(9));
        m_Device.m_Calls.clear();
        Replay();
        // Comparing the whole list also shows that the replay stops there: reading on would add
        // further messages.
        EXPECT_EQ(std::vector<std::string>{c.message}, Messages()) << c.what;
        EXPECT_EQ(m_Device.m_Calls.end(), std::find(m_Device.m_Calls.begin(), m_Device.m_Calls.end(), "SetViewport(9, 0, 8, 8)")) << c.what;
    }
}

TEST_F(CommandBufferTest, VariableRecordsWithCountZeroTakeOnlyTheirHeader)
{
    // Each record has to advance the reader by exactly its own size. If a zero count took payload
    // bytes, or the 3-float array took too few, the reader would land inside a later record and
    // the final viewport would not arrive as x = 5.
    CommandStreamWriter writer(*m_Buffer);
    writer.Write(kRenderCommandSetComputeParams, rc::SetComputeParams{0, 7, 0});
    writer.Write(kRenderCommandSetGlobalFloatArray, rc::SetGlobalArray{7, 0});
    writer.Write(kRenderCommandSetGlobalVectorArray, rc::SetGlobalArray{8, 0});
    writer.Write(kRenderCommandSetGlobalMatrixArray, rc::SetGlobalArray{9, 0});
    // A non-empty array between them reads its payload and goes on.
    const float values[3] = {1, 2, 3};
    const int32_t name = FastPropertyName("_Weights").index;
    // The payload is 3 floats, 12 bytes, and directly follows the 8-byte header.
    writer.Write(kRenderCommandSetGlobalFloatArray, rc::SetGlobalArray{name, 3}, values, sizeof(values));
    writer.Write(kRenderCommandSetViewport, Viewport(5));
    Replay();
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(5, m_Device.GetViewport().x);
    EXPECT_TRUE(m_Context.properties.HasProperty(name));
}

TEST_F(CommandBufferTest, DrawEntriesWhoseRendererAndMeshAreGoneDrawNothing)
{
    Mesh& gone = NewMesh();
    const InstanceID goneMesh = gone.GetInstanceID();
    // The renderer ID is a made-up number that is expected to match no object, so resolution falls
    // through to the mesh.
    const int32_t goneEntry = AddMeshEntry(goneMesh, 0x7FFF0001);
    Mesh& mesh = NewMesh();
    // A renderer that no longer resolves, beside a mesh that does: drawn as the mesh.
    const int32_t meshEntry = AddMeshEntry(mesh.GetInstanceID(), 0x7FFF0003);
    // Destroyed after the entry was added and before the replay. The entry holds an ID, not a
    // pointer, so it is at replay time that the mesh is found to be gone.
    DestroySingleObject(&gone);
    CommandStreamWriter writer(*m_Buffer);
    rc::DrawMesh draw = {kMatrix4x4Identity, 0, 0, -1, -1, goneEntry};
    // Both draw commands use the dead entry, so each of them has to skip it.
    writer.Write(kRenderCommandDrawRenderer, rc::DrawRenderer{0, 0, -1, goneEntry});
    writer.Write(kRenderCommandDrawMesh, draw);
    m_Device.m_Calls.clear();
    Replay();
    EXPECT_TRUE(m_Device.Calls("SetShaders").empty());
    EXPECT_TRUE(m_Device.Calls("DrawBuffers").empty());

    draw.entry = meshEntry;
    // Appended to the same stream: the second replay runs the two dead draws again and then this
    // one, so one SetShaders and one DrawBuffers mean the dead entries still draw nothing.
    writer.Write(kRenderCommandDrawMesh, draw);
    m_Device.m_Calls.clear();
    Replay();
    EXPECT_EQ(1u, m_Device.Calls("SetShaders").size());
    EXPECT_EQ(1u, m_Device.Calls("DrawBuffers").size());
    // An entry that does not resolve is skipped silently, unlike an invalid pass index, which is
    // logged.
    EXPECT_TRUE(Messages().empty());
}

TEST_F(CommandBufferTest, AnInvalidPassIndexIsLoggedOnceAcrossReplaysAndDrawsNothing)
{
    Mesh& mesh = NewMesh();
    const int32_t entry = AddMeshEntry(mesh.GetInstanceID());
    // The shader's one pass: index 1 equals the pass count.
    CommandStreamWriter(*m_Buffer).Write(kRenderCommandDrawRenderer, rc::DrawRenderer{0, 0, 1, entry});
    m_Device.m_Calls.clear();
    Replay();
    // The second replay meets the same command again and has to stay quiet, since the message is
    // logged once per text.
    Replay();
    EXPECT_EQ(std::vector<std::string>{"RenderingCommandBuffer: invalid pass index 1 in DrawRenderer"}, Messages());
    EXPECT_TRUE(m_Device.Calls("SetShaders").empty());
    EXPECT_TRUE(m_Device.Calls("DrawBuffers").empty());
}

TEST_F(CommandBufferTest, KeywordsGlobalsAndViewportsOutliveTheReplayTargetsScissorBiasAndMatricesDoNot)
{
    const int32_t name = FastPropertyName("_Tint").index;
    Matrix4x4f projection = kMatrix4x4Identity;
    // These are the elements the device logs and the checks below read: 3 at (0, 0) for the
    // projection and 4 at (0, 3) for the view, both different from identity.
    projection.Get(0, 0) = 3.0f;
    Matrix4x4f view = kMatrix4x4Identity;
    view.Get(0, 3) = 4.0f;
    RenderTexture& target = NewRenderTexture();
    // The record names its target by position in the buffer's render-texture list, so the texture
    // has to be listed before the record is written.
    const int32_t targetIndex = m_Buffer->AddRenderTexture(target.GetInstanceID());
    CommandStreamWriter writer(*m_Buffer);
    writer.Write(kRenderCommandSetShaderKeyword, rc::SetShaderKeyword{40, 1});
    writer.Write(kRenderCommandSetGlobalFloat, rc::SetGlobalFloat{name, 0.5f});
    writer.Write(kRenderCommandSetRenderTarget, rc::SetRenderTarget{ListedTarget(targetIndex), 0, -1, 0, 0, 0, 0, 0});
    writer.Write(kRenderCommandSetViewport, Viewport(6));
    writer.Write(kRenderCommandEnableScissor, rc::Rect{1, 2, 3, 4});
    writer.Write(kRenderCommandSetGlobalDepthBias, rc::SetGlobalDepthBias{2.0f, 3.0f});
    writer.Write(kRenderCommandSetViewProjectionMatrices, rc::SetViewProjectionMatrices{projection, view, 1, 1});

    // One stream is replayed with both flag values: flags 0 puts the saved state back, and the
    // keep-state flag leaves what the commands set.
    struct Case
    {
        uint32_t flags;
        bool kept;
    };
    for (const Case c : {Case{0, false}, Case{kCommandBufferExecuteKeepState, true}})
    {
        // Known values are set before each pass, because they are what a restoring replay should
        // return to and because the device is shared between the passes.
        m_Context.keywords.Disable(40);
        m_Device.SetGlobalDepthBias(0.0f, 0.0f);
        m_Device.SetProjectionMatrix(kMatrix4x4Identity);
        m_Device.SetViewMatrix(kMatrix4x4Identity);
        m_Device.DisableScissor();
        RenderTexture::SetActive(nullptr);
        Replay(c.flags);
        EXPECT_TRUE(m_Context.keywords.IsEnabled(40)) << c.flags;
        EXPECT_TRUE(m_Context.properties.HasProperty(name)) << c.flags;
        EXPECT_EQ(6, m_Device.GetViewport().x) << c.flags;
        // The comparison works both ways: with keep-state the target has to be active, and without
        // it the target must not be.
        EXPECT_EQ(c.kept, RenderTexture::GetActive(0) == &target) << c.flags;
        EXPECT_EQ(c.kept, m_Device.IsScissorEnabled()) << c.flags;
        float bias = 0.0f, slope = 0.0f;
        m_Device.GetGlobalDepthBias(bias, slope);
        EXPECT_EQ(c.kept ? 2.0f : 0.0f, bias) << c.flags;
        // Without keep-state the value returns to identity's 1, not to 0, because the matrix was
        // set to identity before the replay.
        EXPECT_EQ(c.kept ? 3.0f : 1.0f, m_Device.GetProjectionMatrix().Get(0, 0)) << c.flags;
        EXPECT_EQ(c.kept ? 4.0f : 0.0f, m_Device.GetViewMatrix().Get(0, 3)) << c.flags;
    }
}

TEST_F(CommandBufferTest, ABlitWithAMaterialDrawsTheWholeTargetWhateverTheRecordsScale)
{
    m_Material->SetTexture(FastPropertyName("_MainTex"), PPtr<Texture>());
    RenderTexture& source = NewRenderTexture();
    RenderTexture& destination = NewRenderTexture();
    // Sources and destinations sit in separate lists, one filled by AddTexture and one by
    // AddRenderTexture, so both indices can be 0 and still mean different textures.
    const int32_t sourceIndex = m_Buffer->AddTexture(source.GetInstanceID());
    const int32_t destinationIndex = m_Buffer->AddRenderTexture(destination.GetInstanceID());
    const int32_t material = m_Buffer->AddMaterial(m_Material->GetInstanceID());
    // An entry with no instance ID still takes a place in the list. The index is valid but
    // resolves to no material, which is how a record asks for the built-in one.
    const int32_t none = m_Buffer->AddMaterial(kInstanceIDNone);
    rc::Blit blit = {ListedTarget(sourceIndex), ListedTarget(destinationIndex), material, -1, 2.0f, 2.0f, 0.5f, 0.5f, 0, 0};
    CommandStreamWriter(*m_Buffer).Write(kRenderCommandBlit, blit);
    m_Device.m_Calls.clear();
    Replay();
    // The record asks for scale 2 and offset 0.5, but with a material given the source is drawn
    // whole: scale 1, offset 0.
    EXPECT_EQ(std::vector<std::string>{"MainTexST(1, 1, 0, 0)"}, m_Device.Calls("MainTexST"));
    EXPECT_EQ(1, destination.GetUpdateCount());

    // An empty material entry blits with the built-in material and the record's scale and offset
    // (which needs the built-in blit shader; without it the blit logs and draws nothing).
    m_Buffer->Clear();
    // Clear dropped the lists along with the stream. Adding the same objects in the same order
    // gives the same indices, so the indices in blit and none are valid again.
    m_Buffer->AddTexture(source.GetInstanceID());
    m_Buffer->AddRenderTexture(destination.GetInstanceID());
    m_Buffer->AddMaterial(m_Material->GetInstanceID());
    m_Buffer->AddMaterial(kInstanceIDNone);
    blit.material = none;
    CommandStreamWriter(*m_Buffer).Write(kRenderCommandBlit, blit);
    m_Device.m_Calls.clear();
    MarkLog();
    Replay();
    EXPECT_TRUE(m_Device.Calls("MainTexST").empty());
    EXPECT_EQ(std::vector<std::string>{"Unable to blit. Shader is not yet initialized!"}, Messages());
    // The count goes from 1 to 2 although nothing was drawn: the destination counts as updated
    // even when the blit gives up for lack of a shader.
    EXPECT_EQ(2, destination.GetUpdateCount());
}

TEST_F(CommandBufferTest, TheCameraTargetWithoutACameraTargetIsTheBackBuffer)
{
    RenderingCommandBufferState* state = PrepareCommandBufferState(*m_Buffer, m_Queue, nullptr, nullptr);
    // Starts out non-null, so the null checked below must have been written by the lookup. A true
    // result with a null object stands for the back buffer.
    RenderTexture* object = &NewRenderTexture();
    EXPECT_TRUE(GetAndCheckRT(*state, kCommandTargetCameraTarget, -1, "SetRenderTarget", object));
    EXPECT_EQ(nullptr, object);
    // The depth texture the camera does not have fails, once per text.
    EXPECT_FALSE(GetAndCheckRT(*state, kCommandTargetDepth, -1, "Blit source", object));
    // The same failure again with the same caller text, so the list at the end of the test still
    // holds one message.
    EXPECT_FALSE(GetAndCheckRT(*state, kCommandTargetDepth, -1, "Blit source", object));
    // An override takes the camera target's place.
    RenderTexture& target = NewRenderTexture();
    // The override is fixed when the state is prepared, so testing it needs a new state, and the
    // old one is given back first.
    DestroyCommandBufferState(state);
    state = PrepareCommandBufferState(*m_Buffer, m_Queue, nullptr, &target);
    EXPECT_TRUE(GetAndCheckRT(*state, kCommandTargetCameraTarget, -1, "SetRenderTarget", object));
    EXPECT_EQ(&target, object);
    DestroyCommandBufferState(state);
    EXPECT_EQ(std::vector<std::string>{"CommandBuffer: built-in render texture type 3 not found while executing Buf (Blit source)"}, Messages());
}

TEST_F(CommandBufferTest, ATemporaryLookedUpBeforeItsGetTemporaryRTIsNotFound)
{
    const int32_t name = FastPropertyName("_Scratch").index;
    const rc::GetTemporaryRT get = TemporaryRecord(name);
    CommandStreamWriter writer(*m_Buffer);
    // The same lookup is written on both sides of the GetTemporaryRT, so the two differ in nothing
    // but their place in the stream.
    writer.Write(kRenderCommandSetRenderTarget, rc::SetRenderTarget{TemporaryTarget(name), 0, -1, 0, 0, 0, 0, 0});
    writer.Write(kRenderCommandGetTemporaryRT, get);
    writer.Write(kRenderCommandSetRenderTarget, rc::SetRenderTarget{TemporaryTarget(name), 0, -1, 0, 0, 0, 0, 0});
    RenderTexture::SetActive(nullptr);
    // State is kept so that the target set by the last command is still active after the replay
    // and can be examined.
    Replay(kCommandBufferExecuteKeepState);
    EXPECT_EQ(std::vector<std::string>{"CommandBuffer: temporary render texture _Scratch not found while executing Buf (SetRenderTarget)"},
              Messages());
    // The second SetRenderTarget found it; the replay's own temporary went back to the pool.
    RenderTexture* active = RenderTexture::GetActive(0);
    // ASSERT stops the test here on failure, because the next lines dereference the pointer.
    ASSERT_NE(nullptr, active);
    EXPECT_NE(nullptr, active->GetTemporaryEntry());
    // One free texture of this description means the replay returned its temporary at the end,
    // even though it is still the active target.
    EXPECT_EQ(1, GetRenderBufferManager().GetTextures().CountFree(active->GetRenderTextureDesc()));
    RenderTexture::SetActive(nullptr);
}

TEST_F(CommandBufferTest, TwoTemporariesOfOneNameAndOneReleaseFreeTheFirstTheSecondAtReplayEnd)
{
    const int32_t name = FastPropertyName("_Twice").index;
    const rc::GetTemporaryRT get = TemporaryRecord(name);
    CommandStreamWriter writer(*m_Buffer);
    writer.Write(kRenderCommandGetTemporaryRT, get);
    writer.Write(kRenderCommandGetTemporaryRT, get);
    writer.Write(kRenderCommandReleaseTemporaryRT, rc::NameOnly{name});
    // The replay is run in its separate steps, so the state can be looked at after the last
    // command and before DestroyCommandBufferState returns the temporaries still held.
    RenderingCommandBufferState* state = PrepareCommandBufferState(*m_Buffer, m_Queue, nullptr, nullptr);
    ExecuteCommandBufferCommands(*m_Buffer, m_Context, m_Queue, *state, 0, kCommandBufferGraphicsQueue);
    // Two were taken and one released by name, which leaves one entry for the end of the replay.
    ASSERT_EQ(1u, state->ownTempRTs.size());
    // The pointer is read while the state still owns the list. The texture outlasts the state
    // because it goes back to the pool and is not destroyed.
    RenderTexture* second = state->ownTempRTs[0].texture;
    RenderBufferManager::Textures& pool = GetRenderBufferManager().GetTextures();
    EXPECT_EQ(1, pool.CountFree(second->GetRenderTextureDesc())) << "the first went back at the release";
    // Two textures were created, so the second request did not get the first texture, which was
    // still in use under the same name.
    EXPECT_EQ(2, pool.GetCreatedCount());
    DestroyCommandBufferState(state);
    EXPECT_EQ(2, pool.CountFree(second->GetRenderTextureDesc())) << "the second at the replay's end";
}

TEST_F(CommandBufferTest, EventsRunTheirBuffersByMaskAndAttachment)
{
    CommandStreamWriter(*m_Buffer).Write(kRenderCommandSetViewport, Viewport(2));
    RenderingEvents events(kMemRenderer, kLightEventCount);
    ProfilerMarker* markers = GetLightEventMarkers();

    // No buffer: no debug group, no device call.
    m_Device.m_Calls.clear();
    // A mask of all ones lets any buffer with a non-zero mask through, so the silence comes from
    // the event having no buffer.
    events.Execute(kLightEventBeforeShadowMap, ~0u, m_Context, m_Queue, markers);
    EXPECT_TRUE(m_Device.m_Calls.empty());

    // Attached twice: runs twice in one firing, in one debug group.
    events.AddBuffer(kLightEventBeforeShadowMap, *m_Buffer);
    events.AddBuffer(kLightEventBeforeShadowMap, *m_Buffer);
    // The fixture's reference plus one for each attachment: 1 + 2 = 3.
    EXPECT_EQ(3, m_Buffer->GetRefCount());
    m_Device.m_Calls.clear();
    events.Execute(kLightEventBeforeShadowMap, ~0u, m_Context, m_Queue, markers);
    EXPECT_EQ(2u, m_Device.Calls("SetViewport(2").size());
    EXPECT_EQ(std::vector<std::string>{"PushDebugGroup(CommandBuffer.BeforeShadowMap)"}, m_Device.Calls("PushDebugGroup"));
    EXPECT_EQ(1u, m_Device.Calls("PopDebugGroup").size());

    // A per-pass buffer with mask 0 never runs; with bit 1 it runs only for pass 1.
    events.AddBuffer(kLightEventBeforeShadowMapPass, *m_Buffer, 0);
    m_Device.m_Calls.clear();
    // The masks passed are 1, 2, 4 and 8. The buffer's mask is ANDed with them, so a mask of 0
    // matches none.
    for (uint32_t pass = 0; pass < 4; ++pass)
        events.Execute(kLightEventBeforeShadowMapPass, 1u << pass, m_Context, m_Queue, markers);
    EXPECT_TRUE(m_Device.Calls("SetViewport(2").empty());
    // Mask 2 has bit 1 set, so of the four firings just pass 1, with 1 << 1 = 2, runs the buffer.
    events.AddBuffer(kLightEventAfterShadowMapPass, *m_Buffer, 2u);
    m_Device.m_Calls.clear();
    for (uint32_t pass = 0; pass < 4; ++pass)
        events.Execute(kLightEventAfterShadowMapPass, 1u << pass, m_Context, m_Queue, markers);
    EXPECT_EQ(1u, m_Device.Calls("SetViewport(2").size());
    // Attachments are counted, not distinct buffers: two before the shadow map, one before its
    // passes and one after them.
    EXPECT_EQ(4, events.CountBuffers());

    // A copy holds buffers of its own; releasing drops every reference.
    RenderingEvents copy(kMemRenderer, kLightEventCount);
    copy.CopyConstruct(events);
    EXPECT_EQ(4, copy.CountBuffers());
    EXPECT_NE(m_Buffer, copy.GetEvent(kLightEventBeforeShadowMap)[0]);
    // The fixture's reference plus the four attachments of the first set. The copy adds none,
    // since it holds buffers of its own.
    EXPECT_EQ(5, m_Buffer->GetRefCount());
    events.ReleaseAll();
    EXPECT_EQ(1, m_Buffer->GetRefCount());
    EXPECT_EQ(0, events.CountBuffers());
}

TEST_F(CommandBufferTest, AnAsyncQueueRunsUnsuitableCommandsAndReportsThemOnce)
{
    CommandStreamWriter writer(*m_Buffer);
    // This command is accepted on an async queue and not reported; it serves as the previous
    // command named in the message.
    writer.Write(kRenderCommandSetGlobalFloat, rc::SetGlobalFloat{FastPropertyName("_A").index, 1.0f});
    writer.Write(kRenderCommandSetViewport, Viewport(7));
    m_Buffer->SetExecutionFlags(kCommandBufferExecutionAsyncCompute);
    m_Device.m_Calls.clear();
    Replay(0, 1);
    // The second replay shows that the report is made once, while the commands and the queue
    // switches happen each time.
    Replay(0, 1);
    // An unsuitable command is reported but still executed, so the viewport changes.
    EXPECT_EQ(7, m_Device.GetViewport().x);
    EXPECT_EQ(std::vector<std::string>{"Command buffer Buf contains at least one command (command type: SetViewport) that is not suitable to be "
                                       "executed in async compute: (previous command: SetGlobalFloat)"},
              Messages());
    // Each replay switches to queue type 1 before its commands and to 3 afterwards, which makes
    // two pairs for two replays.
    EXPECT_EQ((std::vector<std::string>{"SetCommandQueueType(1)", "SetCommandQueueType(3)", "SetCommandQueueType(1)", "SetCommandQueueType(3)"}),
              m_Device.Calls("SetCommandQueueType"));
}

TEST_F(CommandBufferTest, HaloAndLensFlareEventsFireAfterTheTransparentStageBeforeTheFinalImageEffects)
{
    Camera& camera = NewCamera();
    for (int32_t event :
         {kCameraEventAfterForwardAlpha, kCameraEventBeforeHaloAndLensFlares, kCameraEventAfterHaloAndLensFlares, kCameraEventBeforeImageEffects})
        camera.GetRenderingEvents().AddBuffer(event, *m_Buffer);
    // Written after the buffer was attached. The events hold references to this same buffer, so
    // they run what it contains when they fire.
    CommandStreamWriter(*m_Buffer).Write(kRenderCommandSetViewport, Viewport(1));
    SharedRenderData* data = VZ_NEW(SharedRenderData, kMemRenderer)(kMemRenderer);
    CullResults cull;
    const auto fired = [&](uint32_t flags) {
        m_Device.m_Calls.clear();
        RenderCameraWithRenderLoop(camera, cull, *data, m_Context, flags);
        std::vector<std::string> groups;
        // "PushDebugGroup(" is 15 characters long, so the name starts at 15, and taking 16 off the
        // length also drops the closing bracket: "PushDebugGroup(Clear)" has 21 characters and
        // gives 5, "Clear". Groups of the render stages are filtered out and the command buffers'
        // groups remain.
        for (const std::string& call : m_Device.Calls("PushDebugGroup"))
            if (call.find("CommandBuffer.") != std::string::npos)
                groups.push_back(call.substr(15, call.size() - 16));
        return groups;
    };
    EXPECT_EQ((std::vector<std::string>{"CommandBuffer.AfterForwardAlpha",
                                        "CommandBuffer.BeforeHaloAndLensFlares",
                                        "CommandBuffer.AfterHaloAndLensFlares",
                                        "CommandBuffer.BeforeImageEffects"}),
              fired(0));
    // A replacement render draws no flares.
    EXPECT_EQ((std::vector<std::string>{"CommandBuffer.AfterForwardAlpha", "CommandBuffer.BeforeImageEffects"}), fired(kCameraRenderReplacement));
    data->Release();
    // The camera's four references are dropped here, so that the fixture's Release in TearDown is
    // the last one.
    camera.GetRenderingEvents().ReleaseAll();
}

TEST_F(CommandBufferTest, CameraEventsFireBetweenTheRenderLoopStages)
{
    Camera& camera = NewCamera();
    // Listed in firing order for the reader; the order of the expected groups comes from the
    // render loop, not from this array.
    const int32_t events[] = {kCameraEventBeforeForwardOpaque,
                              kCameraEventAfterForwardOpaque,
                              kCameraEventBeforeImageEffectsOpaque,
                              kCameraEventAfterImageEffectsOpaque,
                              kCameraEventBeforeForwardAlpha,
                              kCameraEventAfterForwardAlpha,
                              kCameraEventBeforeImageEffects,
                              kCameraEventAfterImageEffects};
    for (int32_t event : events)
        camera.GetRenderingEvents().AddBuffer(event, *m_Buffer);
    CommandStreamWriter(*m_Buffer).Write(kRenderCommandSetViewport, Viewport(1));
    SharedRenderData* data = VZ_NEW(SharedRenderData, kMemRenderer)(kMemRenderer);
    m_Device.m_Calls.clear();
    RenderLoop& loop = camera.GetRenderLoop();
    // The calls depend on this order: the context is created from the camera and shared data, the
    // loop runs, then the image filters, and the context is released before the shared data.
    CreateRenderLoopContext(camera, *data, m_Context, loop);
    DoRenderLoop(loop, 1);
    RenderImageFilters(loop, false);
    ReleaseRenderLoopContext(loop);
    data->Release();

    // Each firing in its own group, around the stage it belongs to.
    std::vector<std::string> groups;
    // Unlike in the previous test, all groups are kept, because the test is about where the
    // command buffers fire relative to the stages.
    for (const std::string& call : m_Device.Calls("PushDebugGroup"))
        groups.push_back(call.substr(15, call.size() - 16));
    EXPECT_EQ((std::vector<std::string>{"Render.OpaqueGeometry",
                                        "RenderForwardOpaque.Render",
                                        "Clear",
                                        "CommandBuffer.BeforeForwardOpaque",
                                        "CommandBuffer.AfterForwardOpaque",
                                        "Render.MotionVectors",
                                        "CommandBuffer.BeforeImageEffectsOpaque",
                                        "Camera.ImageEffects",
                                        "CommandBuffer.AfterImageEffectsOpaque",
                                        "Render.TransparentGeometry",
                                        "RenderForwardAlpha.Render",
                                        "CommandBuffer.BeforeForwardAlpha",
                                        "CommandBuffer.AfterForwardAlpha",
                                        "CommandBuffer.BeforeImageEffects",
                                        "Camera.ImageEffects",
                                        "CommandBuffer.AfterImageEffects"}),
              groups);
    // Each of the eight events runs the buffer once, so the single viewport command appears eight
    // times.
    EXPECT_EQ(8u, m_Device.Calls("SetViewport(1, 0, 8, 8)").size());
    // Teardown drops the camera's references.
    EXPECT_EQ(9, m_Buffer->GetRefCount());
    // Takes the count from 9, one for the fixture and eight for the events, back to 1.
    camera.GetRenderingEvents().ReleaseAll();
    EXPECT_EQ(1, m_Buffer->GetRefCount());
}

TEST_F(CommandBufferTest, ALightsBuffersAreReleasedWithItAndCopiedWithItsRecord)
{
    GameObject& gameObject = NewGameObject("Light");
    Light& light = AddComponent<Light>(gameObject);
    light.Reset();
    light.GetWritableSharedLightData().GetRenderingEvents().AddBuffer(kLightEventBeforeShadowMap, *m_Buffer);
    EXPECT_EQ(2, m_Buffer->GetRefCount());
    // A record copied for writing while another holder keeps the old one holds copies.
    SharedLightData& held = const_cast<SharedLightData&>(light.GetSharedLightData());
    // A second holder makes the record shared. The next request for a writable record then has to
    // copy it instead of changing what the other holder sees.
    held.AddRef();
    SharedLightData& copy = light.GetWritableSharedLightData();
    // Checked with ASSERT because the lines below mean something only if the light has really
    // moved to a new record.
    ASSERT_NE(&held, &copy);
    ASSERT_EQ(1, copy.GetRenderingEvents().CountBuffers());
    EXPECT_NE(m_Buffer, copy.GetRenderingEvents().GetEvent(kLightEventBeforeShadowMap)[0]);
    // The light has moved to its copy, so this was the old record's last reference. The record
    // goes, and its events with it, which takes the count from 2 to 1.
    held.Release();
    EXPECT_EQ(1, m_Buffer->GetRefCount());
    // The light is the sole holder again and its record is changed in place. The fixture's buffer
    // is attached directly this time, so its count rises to 2 and the light's teardown has to
    // bring it back to 1.
    light.GetWritableSharedLightData().GetRenderingEvents().AddBuffer(kLightEventAfterShadowMap, *m_Buffer);
    EXPECT_EQ(2, m_Buffer->GetRefCount());
    light.Teardown();
    EXPECT_EQ(1, m_Buffer->GetRefCount());
}

TEST_F(CommandBufferTest, PluginCommandsReachTheTestPluginWithTheirRequestRecords)
{
    s_PluginCalls.clear();
    int32_t payload = 77;
    RenderTexture& destination = NewRenderTexture();
    // The blit request passes on the destination's surface, so the texture has to have been
    // created; the expected entry says "surface".
    RenderTexture::EnsureCreated(&destination);
    CommandStreamWriter writer(*m_Buffer);
    writer.Write(kRenderCommandIssuePluginEvent, rc::IssuePluginEvent{&PluginEvent, 5});
    writer.Write(kRenderCommandIssuePluginEventAndData, rc::IssuePluginEventAndData{&PluginEventAndData, 6, &payload});
    rc::IssuePluginCustomBlit blit = {};
    blit.callback = reinterpret_cast<void*>(&PluginCustomBlit);
    blit.command = 3;
    // No built-in type, no temporary name and no object: the source resolves to nothing and
    // arrives as texture ID 0.
    blit.source = {kCommandTargetNone, -1, kInstanceIDNone};
    blit.destination = {kCommandTargetNone, -1, destination.GetInstanceID()};
    blit.commandParameter = 4;
    blit.commandFlags = 9;
    writer.Write(kRenderCommandIssuePluginCustomBlit, blit);
    // Layout 0 is issued before layout 1, so below the layout number is also the index into
    // m_TextureUpdates.
    for (uint8_t layout : {uint8_t(0), uint8_t(1)})
        writer.Write(kRenderCommandIssuePluginTextureUpdate,
                     rc::IssuePluginTextureUpdate{reinterpret_cast<void*>(&PluginTextureUpdate), 0x1111u, 0x2222u, layout});
    Replay();
    EXPECT_EQ((std::vector<std::string>{"event 5", "data 6 77", "blit 6 0 surface 3 4 9", "update", "update"}), s_PluginCalls);
    // Six 64-bit words: the layout, a zero word, then user value and texture ID at the layout's
    // offsets.
    ASSERT_EQ(2u, m_Device.m_TextureUpdates.size());
    struct Expected
    {
        uint8_t layout;
        // Byte offsets into the parameters. In layout 0 the user value at 16 and the texture ID at
        // 20 share the third 64-bit word; in layout 1 the texture ID at 16 and the user value at
        // 24 have a word each.
        size_t textureAt, userAt;
    };
    for (const Expected e : {Expected{0, 20, 16}, Expected{1, 16, 24}})
    {
        const uint8_t* words = reinterpret_cast<const uint8_t*>(&m_Device.m_TextureUpdates[e.layout]);
        uint32_t texture = 0, user = 0;
        // Copied byte by byte, because the parameters are looked at as raw bytes and reading them
        // through a pointer of another type would break the aliasing rules.
        std::memcpy(&texture, words + e.textureAt, 4);
        std::memcpy(&user, words + e.userAt, 4);
        EXPECT_EQ(e.layout, words[0]);
        EXPECT_EQ(0x1111u, texture) << int(e.layout);
        EXPECT_EQ(0x2222u, user) << int(e.layout);
        // Starts at 1 so that the 0 expected below has to come from the parameters.
        uint64_t second = 1;
        std::memcpy(&second, words + 8, 8);
        EXPECT_EQ(0u, second);
    }
}

TEST_F(CommandBufferTest, AnInstancedEntryWhoseMaterialLacksInstancingIsReportedOnceAndDrawsNothing)
{
    Mesh& mesh = NewMesh();
    m_Material->SetName("Plain");
    const int32_t material = m_Buffer->AddMaterial(m_Material->GetInstanceID());
    // The instanced flag marks the entry for DrawMeshInstanced. The material comes from a shader
    // without instancing and has not been enabled for it, which is the mismatch under test.
    const int32_t entry = m_Buffer->AddDrawEntry({kInstanceIDNone, mesh.GetInstanceID(), material, CommandBufferDrawEntry::kInstanced});
    ShaderPropertySheet* instances = VZ_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    const int32_t properties = m_Buffer->AddPropertySheet(instances);
    // The creator's reference is given up once the sheet is listed; from here on the buffer's list
    // is what keeps it for the replays.
    instances->Release();
    CommandStreamWriter(*m_Buffer).Write(kRenderCommandDrawMeshInstanced, rc::DrawMeshInstanced{material, 0, -1, properties, entry});
    m_Device.m_Calls.clear();
    Replay();
    Replay();
    EXPECT_TRUE(m_Device.Calls("SetShaders").empty());
    EXPECT_EQ(std::vector<std::string>{"CommandBuffer: material 'Plain' cannot be used with DrawMeshInstanced because it doesn't enable instancing."},
              Messages());
}

namespace
{

// A compute shader of one kernel "CSMain": a constant buffer "Params" holding "_Scale", a texture
// "_Input", a buffer it reads ("_Source") and one it writes ("_Result").
class CommandBufferComputeTest : public CommandBufferTest
{
protected:
    void SetUp() override
    {
        // The base has to run first: it saves the capabilities and creates the buffer and the
        // device state that the steps below change.
        CommandBufferTest::SetUp();
        m_SavedShaderCaps = GetGraphicsCaps().shaderCaps;
        GetGraphicsCaps().shaderCaps |= GraphicsCaps::kShaderCapsCompute;
        m_Device.m_Context = &m_Context;
        // Values go to the shader's constant-buffer block on a renderer without per-program values.
        m_SavedRenderer = m_Device.GetRenderer();
        // The variant below is made for this same renderer. The two have to agree for the shader
        // to pick the variant and have a kernel 0.
        m_Device.SetRenderer(kGfxRendererNull);
        ComputeShaderKernel kernel;
        kernel.name = FastPropertyName("CSMain");
        kernel.code = {1, 2, 3};
        kernel.cbs.push_back(Resource("Params", 0));
        kernel.textures.push_back(Resource("_Input", 0, 2));
        kernel.inBuffers.push_back(Resource("_Source", 0));
        // Bind point 1, yet the tests find it at uavBuffers[0]: the runtime arrays follow the
        // position in the kernel's list, not the bind point.
        kernel.outBuffers.push_back(Resource("_Result", 1));
        ComputeShaderCB cb;
        cb.name = FastPropertyName("Params");
        cb.byteSize = 16;
        ComputeShaderParam scale;
        scale.name = FastPropertyName("_Scale");
        cb.params = {scale};
        ComputeShaderVariant variant;
        variant.targetRenderer = kGfxRendererNull;
        variant.kernels = {kernel};
        variant.constantBuffers = {cb};
        variant.resourcesResolved = true;
        m_Compute = &MakeTestTexture<ComputeShader>(m_Objects);
        m_Compute->SetName("Tests");
        // The variant has to be in place before AwakeFromLoad, which turns it into the runtime
        // kernels that GetKernel returns.
        m_Compute->GetVariants().push_back(variant);
        m_Compute->AwakeFromLoad(kAwakeFromLoadDefault);
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests can use
        // the kernel without checking it again.
        ASSERT_NE(nullptr, m_Compute->GetKernel(0));
    }
    void TearDown() override
    {
        // The shader goes while the renderer and capabilities it was made under are still set. The
        // test with the destroyed shader has already made this call on the same list, so this can
        // be the second one.
        DestroyTestTextures(m_Objects);
        m_Device.SetRenderer(m_SavedRenderer);
        GetGraphicsCaps().shaderCaps = m_SavedShaderCaps;
        CommandBufferTest::TearDown();
    }
    static ComputeShaderResource Resource(const char* name, int32_t bindPoint, int32_t dimension = -1)
    {
        ComputeShaderResource r;
        r.name = FastPropertyName(name);
        r.bindPoint = bindPoint;
        r.texDimension = dimension;
        return r;
    }
    rc::SetComputeTextureParam TextureRecord(InstanceID texture, int32_t mip) const
    {
        // The target type and name are set to none, so the texture's instance ID alone decides
        // what is bound. Tests that want a target overwrite targetNameID.
        return {m_Compute->GetInstanceID(), 0, FastPropertyName("_Input").index, texture, kCommandTargetNone, -1, mip};
    }
    // The device buffer ID of a compute buffer's GPU buffer, as the device receives it.
    static std::string ID(const ComputeBuffer& buffer) { return std::to_string(buffer.GetBufferHandle()->GetBufferID()); }
    // Binds every input of the kernel: the two buffers and the texture.
    void WriteKernelInputs(CommandStreamWriter& writer, const ComputeBuffer& source, const ComputeBuffer& result, const RenderTexture& input)
    {
        writer.Write(kRenderCommandSetComputeBufferParam,
                     rc::SetComputeBufferParam{m_Compute->GetInstanceID(), 0, FastPropertyName("_Source").index, source.GetBufferID()});
        writer.Write(kRenderCommandSetComputeBufferParam,
                     rc::SetComputeBufferParam{m_Compute->GetInstanceID(), 0, FastPropertyName("_Result").index, result.GetBufferID()});
        // The dispatch tests bind everything the kernel declares, so that no message about an
        // unbound input gets in the way of the expected empty list.
        writer.Write(kRenderCommandSetComputeTextureParam, TextureRecord(input.GetInstanceID(), 0));
    }

    ComputeShader* m_Compute = nullptr;
    std::vector<InstanceID> m_Objects;
    uint32_t m_SavedShaderCaps = 0;
    GfxDeviceRenderer m_SavedRenderer = kGfxRendererNull;
};
} // namespace

TEST_F(CommandBufferComputeTest, ValuesBuffersAndTexturesReachTheKernelAndTheDispatchRuns)
{
    ComputeBuffer source(4, 4, 0, 0);
    ComputeBuffer result(4, 4, 0, 0);
    RenderTexture& input = NewRenderTexture();
    ASSERT_TRUE(input.Create());
    CommandStreamWriter writer(*m_Buffer);
    const float scale = 2.5f;
    // The header gives the payload size in bytes, 4 for one float, and the payload follows it in
    // the stream.
    writer.Write(kRenderCommandSetComputeParams,
                 rc::SetComputeParams{m_Compute->GetInstanceID(), FastPropertyName("_Scale").index, int32_t(sizeof(scale))},
                 &scale,
                 sizeof(scale));
    WriteKernelInputs(writer, source, result, input);
    // The last two fields are the arguments buffer and its offset. A buffer of 0 makes this a
    // direct dispatch with the group counts 2, 3, 4.
    writer.Write(kRenderCommandDispatchCompute, rc::DispatchCompute{m_Compute->GetInstanceID(), 0, 2, 3, 4, 0, 0});
    m_Device.m_Calls.clear();
    Replay();
    ASSERT_EQ(std::vector<std::string>{"DispatchComputeProgram(2, 3, 4)"}, m_Device.Calls("DispatchComputeProgram"));
    EXPECT_TRUE(Messages().empty());
    float stored = 0.0f;
    // The value is looked for at the start of the shader's first constant-buffer block, where the
    // only parameter of "Params" sits.
    std::memcpy(&stored, m_Compute->GetConstantBufferMemory() + m_Compute->GetConstantBufferOffset(0), sizeof(stored));
    EXPECT_EQ(scale, stored);
    const ComputeKernelRuntime* kernel = m_Compute->GetKernel(0);
    ASSERT_NE(nullptr, kernel);
    EXPECT_EQ(source.GetBufferHandle(), kernel->buffers[0]);
    EXPECT_EQ(result.GetBufferHandle(), kernel->uavBuffers[0]);
    EXPECT_EQ(input.GetTextureID().m_ID, kernel->textureIDs[0].m_ID);
}

TEST_F(CommandBufferComputeTest, AnIndirectDispatchTakesItsArgumentsBufferByHandleAndAGoneShaderDispatchesNothing)
{
    ComputeBuffer source(4, 4, 0, 0);
    ComputeBuffer result(4, 4, 0, 0);
    RenderTexture& input = NewRenderTexture();
    ASSERT_TRUE(input.Create());
    // Held by pointer so that the test can release the buffer halfway through and replay a stream
    // that still names it.
    auto arguments = std::make_unique<ComputeBuffer>(3, 4, 256, 0);
    CommandStreamWriter writer(*m_Buffer);
    WriteKernelInputs(writer, source, result, input);
    // With an arguments buffer given, the group counts 1, 1, 1 are not used; the device receives
    // the buffer and the offset 12.
    writer.Write(kRenderCommandDispatchCompute, rc::DispatchCompute{m_Compute->GetInstanceID(), 0, 1, 1, 1, arguments->GetBufferID(), 12});
    m_Device.m_Calls.clear();
    Replay();
    EXPECT_EQ(std::vector<std::string>{"DispatchComputeProgramIndirect(" + ID(*arguments) + ", 12)"}, m_Device.Calls("DispatchComputeProgram"));
    EXPECT_TRUE(Messages().empty());

    // A released arguments buffer and a destroyed shader: nothing is dispatched.
    arguments.reset();
    m_Device.m_Calls.clear();
    // This replay covers the released buffer: its handle no longer resolves, and the command does
    // not fall back to a direct dispatch of 1, 1, 1.
    Replay();
    // A direct dispatch is added so that the second replay has a command whose only obstacle is
    // the destroyed shader. The call log is not cleared in between, so the final check covers both
    // replays.
    writer.Write(kRenderCommandDispatchCompute, rc::DispatchCompute{m_Compute->GetInstanceID(), 0, 1, 1, 1, 0, 0});
    DestroyTestTextures(m_Objects);
    Replay();
    EXPECT_TRUE(m_Device.Calls("DispatchComputeProgram").empty());
}

TEST_F(CommandBufferComputeTest, ATextureMipOutsideItsLevelsIsReportedAndMipZeroBound)
{
    RenderTexture& input = NewRenderTexture();
    ASSERT_TRUE(input.Create());
    struct Case
    {
        int32_t mip;
        std::vector<std::string> messages;
    };
    const std::string id = std::to_string(input.GetTextureID().m_ID);
    // The texture has one level, so 0 is the only valid mip; 1 tests the upper bound and -1 the
    // lower.
    const Case cases[] = {
        {0, {}},
        {1, {"Attempting to bind MIP 1 of Texture ID " + id + " as an UAV, but the texture only has 1 MIP levels!"}},
        {-1, {"Attempting to bind MIP -1 of Texture ID " + id + " as an UAV, but the texture only has 1 MIP levels!"}},
    };
    for (const Case& c : cases)
    {
        m_Buffer->Clear();
        CommandStreamWriter(*m_Buffer).Write(kRenderCommandSetComputeTextureParam, TextureRecord(input.GetInstanceID(), c.mip));
        MarkLog();
        Replay();
        EXPECT_EQ(c.messages, Messages()) << c.mip;
        // The same texture is expected in all three cases: a bad mip is reported, but the binding
        // still happens with mip 0.
        EXPECT_EQ(input.GetTextureID().m_ID, m_Compute->GetKernel(0)->textureIDs[0].m_ID) << c.mip;
    }
}

TEST_F(CommandBufferComputeTest, ATextureParamWithoutATextureTakesTheTargetOrTheBlackTexture)
{
    // A temporary named by the record is created when needed and bound.
    const int32_t name = FastPropertyName("_Temp").index;
    CommandStreamWriter writer(*m_Buffer);
    writer.Write(kRenderCommandGetTemporaryRT, TemporaryRecord(name));
    rc::SetComputeTextureParam record = TextureRecord(kInstanceIDNone, 0);
    // With no texture ID in the record, the temporary's name is what the replay resolves, so the
    // GetTemporaryRT has to come earlier in the stream.
    record.targetNameID = name;
    writer.Write(kRenderCommandSetComputeTextureParam, record);
    // Taken before the built-in textures are made. Together with the last ID read after Create it
    // brackets the IDs they received, since the device hands IDs out in sequence.
    const int32_t firstBuiltinID = m_Device.m_LastID + 1;
    BuiltinTextures::Create();
    const int32_t lastBuiltinID = m_Device.m_LastID;
    ASSERT_NE(nullptr, BuiltinTextures::GetBlackTexture());
    Replay();
    const TextureID bound = m_Compute->GetKernel(0)->textureIDs[0];
    EXPECT_NE(0, bound.m_ID);
    // The built-in textures exist by now, so a failed lookup of the temporary would show up as the
    // black texture's ID here.
    EXPECT_NE(BuiltinTextures::GetBlackTextureID().m_ID, bound.m_ID);

    // No texture and no target: the built-in black texture.
    m_Buffer->Clear();
    CommandStreamWriter(*m_Buffer).Write(kRenderCommandSetComputeTextureParam, TextureRecord(kInstanceIDNone, 0));
    Replay();
    EXPECT_EQ(BuiltinTextures::GetBlackTextureID().m_ID, m_Compute->GetKernel(0)->textureIDs[0].m_ID);

    // Without built-in textures nothing is bound: the kernel keeps the black texture.
    const TextureID black = BuiltinTextures::GetBlackTextureID();
    BuiltinTextures::Release();
    // The same stream as before, now with nothing to fall back to. The replay leaves the kernel's
    // binding alone, so the ID saved before the release is still there.
    Replay();
    EXPECT_EQ(black.m_ID, m_Compute->GetKernel(0)->textureIDs[0].m_ID);

    // The released built-in textures stay with the registry: they go, so that no later test meets
    // them in the texture table.
    std::set<Texture*> builtins;
    // IDs in the range that no longer belong to a texture are skipped. The set makes sure that a
    // texture found under more than one ID is destroyed once.
    for (int32_t id = firstBuiltinID; id <= lastBuiltinID; ++id)
        if (Texture* texture = Texture::FindTextureWithID(TextureID(id)))
            builtins.insert(texture);
    for (Texture* texture : builtins)
        DestroySingleObject(texture);
}

TEST_F(CommandBufferComputeTest, IndirectDrawsTakeTheirArgumentsBufferByHandle)
{
    ComputeBuffer arguments(5, 4, 256, 0);
    Mesh& mesh = NewMesh();
    // Adds the material at index 0 as well, which is the material index the procedural draws below
    // use.
    const int32_t entry = AddMeshEntry(mesh.GetInstanceID());
    // The stream carries this handle, while the device logs the ID of the GPU buffer behind it, so
    // the test needs both numbers.
    const int32_t handle = arguments.GetBufferID();
    const std::string id = ID(arguments);
    CommandStreamWriter writer(*m_Buffer);
    writer.Write(kRenderCommandDrawProceduralIndirect, rc::DrawProceduralIndirect{kMatrix4x4Identity, 0, -1, 3, handle, 4, -1});
    // The index buffer is null, which the device logs as false; the draw is still issued.
    writer.Write(kRenderCommandDrawProceduralIndexedIndirect,
                 rc::DrawProceduralIndexedIndirect{nullptr, kMatrix4x4Identity, 0, -1, 3, handle, 8, -1});
    // Offsets 4, 8 and 16 differ between the three draws, so a mix-up between the commands would
    // show in the log.
    writer.Write(kRenderCommandDrawMeshInstancedIndirect, rc::DrawMeshInstancedIndirect{0, 0, -1, handle, 16, -1, entry});
    // A handle no live buffer has draws nothing.
    writer.Write(kRenderCommandDrawProceduralIndirect, rc::DrawProceduralIndirect{kMatrix4x4Identity, 0, -1, 3, handle + 1000, 0, -1});
    writer.Write(kRenderCommandDrawMeshInstancedIndirect, rc::DrawMeshInstancedIndirect{0, 0, -1, handle + 1000, 0, -1, entry});
    m_Device.m_Calls.clear();
    Replay();
    EXPECT_EQ(std::vector<std::string>{"DrawProceduralIndirect(3, " + id + ", 4)"}, m_Device.Calls("DrawProceduralIndirect"));
    EXPECT_EQ(std::vector<std::string>{"DrawProceduralIndexedIndirect(false, 3, " + id + ", 8)"}, m_Device.Calls("DrawProceduralIndexedIndirect"));
    // The final true shows that the keyword was on during the draw, and the check after it that it
    // was off again once the replay had ended.
    EXPECT_EQ(std::vector<std::string>{"DrawBuffersIndirect(0, " + id + ", 16, true)"}, m_Device.Calls("DrawBuffersIndirect"));
    EXPECT_FALSE(m_Context.keywords.IsEnabled(kKeywordProceduralInstancingOn)) << "the keyword is set for the command only";
}
