#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/RenderPassSetup.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/MeshVertexFormat.h"
#include "Runtime/Graphics/RenderTargetActions.h"
#include "Runtime/Graphics/TransientGeometry.h"
#include "Runtime/Testing/TestConsoleCapture.h"

TEST(RenderTargetActions, MemorylessSurfacesNeitherLoadNorStoreAndSayItOnce)
{
    RenderSurfaceBase memoryless, kept;
    memoryless.flags = 0x2000;
    TestConsoleCapture capture;
    for (int pass = 0; pass < 2; ++pass)
    {
        GfxRenderTargetSetup setup;
        setup.colorCount = 2;
        setup.color[0] = &memoryless;
        setup.color[1] = &kept;
        setup.depth = &memoryless;
        ValidateMemorylessActions(setup);
        EXPECT_EQ(kGfxLoadActionDontCare, setup.colorLoadAction[0]);
        EXPECT_EQ(kGfxStoreActionDontCare, setup.colorStoreAction[0]);
        EXPECT_EQ(kGfxLoadActionLoad, setup.colorLoadAction[1]);
        EXPECT_EQ(kGfxStoreActionStore, setup.colorStoreAction[1]);
        EXPECT_EQ(kGfxLoadActionDontCare, setup.depthLoadAction);
        EXPECT_EQ(kGfxStoreActionDontCare, setup.depthStoreAction);
    }
    const std::string& text = capture.GetText();
    const std::string load = "Ignoring color surface load action as it is memoryless";
    const size_t first = text.find(load);
    ASSERT_NE(std::string::npos, first);
    EXPECT_EQ(std::string::npos, text.find(load, first + 1));
    EXPECT_NE(std::string::npos, text.find("Ignoring depth surface store action as it is memoryless"));
}

TEST(RenderTargetActions, BlitQuadCoversTheUnitSquareWithTheTextureRectangle)
{
    GetGraphicsCaps() = GraphicsCaps();
    SetDynamicVBOFactory(&CreateTransientDynamicVBO);
    ResolveStaticVertexFormats();
    {
        ObservingGfxDevice device;
        ASSERT_TRUE(FillBlitQuad(device, true, Rectf(0.25f, 0.5f, 0.5f, 0.25f)));
        const TransientDynamicVBO& vbo = *static_cast<TransientDynamicVBO*>(device.GetDynamicVBO());
        EXPECT_EQ(4u, vbo.GetChunkDesc().vertexCount);
        EXPECT_EQ(6u, vbo.GetChunkDesc().indexCount);
        GeometryBufferRef ringRef;
        ringRef.kind = kGeometryBufferVertex;
        const auto* ring = static_cast<const RecordingGfxBuffer*>(ResolveTransientBuffer(ringRef).buffer);
        ASSERT_NE(nullptr, ring);
        float vertices[4][5];
        std::memcpy(vertices, ring->m_Bytes.data(), sizeof(vertices));
        const float expected[4][5] = {{0, 0, 0.1f, 0.25f, 0.75f}, {0, 1, 0.1f, 0.25f, 0.5f}, {1, 1, 0.1f, 0.75f, 0.5f}, {1, 0, 0.1f, 0.75f, 0.75f}};
        EXPECT_EQ(0, std::memcmp(expected, vertices, sizeof(expected)));

        device.m_Calls.clear();
        DrawBlitQuad(device, 0x11);
        ASSERT_FALSE(device.m_Declarations.empty());
        const VertexChannelsInfo& layout = device.m_Declarations.back()->m_Layout;
        EXPECT_EQ(3, layout.channels[kVertexAttrPosition].dimension);
        EXPECT_EQ(12, layout.channels[kVertexAttrTexCoord0].offset);
        ASSERT_FALSE(device.m_Calls.empty());
        EXPECT_EQ(0u, device.m_Calls.back().find("DrawBuffersStereoAware(buffer"));
    }
    ClearStaticVertexFormats();
    SetDynamicVBOFactory(nullptr);
}
