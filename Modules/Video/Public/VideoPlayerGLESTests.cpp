// The video player drawing on the OpenGL ES device, read back from llvmpipe, over the numbered
// test media decoded through the content's shaders: a render-texture target of the video's size
// receives the frames itself, another size is cleared and drawn into with the aspect rule; a
// camera plane draws the frame behind (far) or over (near) a sprite of the same camera, and a
// camera mode without a camera registers nothing; preparation completes in one update that makes
// the output texture.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Modules/UI/CanvasManager.h"
#include "Modules/UI/EngineCanvasServices.h"
#include "Modules/Video/Public/Base/VideoGLESTestSupport.h"
#include "Modules/Video/Public/Base/VideoPlayback.h"
#include "Modules/Video/Public/Base/VideoTestSupport.h"
#include "Modules/Video/Public/VideoManager.h"
#include "Modules/Video/Public/VideoPlayer.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Graphics/RendererTestSupport.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
// The engine's clock, which the tests move by hand, registered before the classes are numbered.
StaticInitCleanupRegistration s_TimeManagerClass([](void*) { TimeManager::RegisterClass(*FindClassRegistration("TimeManager")); }, nullptr, 1);

constexpr int32_t kScreen = TestContextHooks::kBackBufferSize;
constexpr uint32_t kVideoWidth = 64;
constexpr uint32_t kVideoHeight = 36;
// The frame the players start at: its grey is far from black, blue and red.
constexpr int64_t kFirstFrame = 150;
typedef std::vector<int32_t> Pixel;
const Pixel kBlue{0, 0, 255, 255};
const Pixel kRed{255, 0, 0, 255};

// The grey the CPU conversion gives a numbered frame (its chroma is neutral).
int32_t FrameGrey(int64_t frame)
{
    return std::clamp((74 * int32_t(NumberedFrameLuma(frame)) + 102 * 128 - 14240) >> 6, 0, 255);
}

class VideoPlayerGLESTest : public VideoGLESTest, public CameraTestObjects
{
protected:
    static void SetUpTestSuite() { EnsureVideoPlaybackServices(); }
    void SetUp() override
    {
        VideoGLESTest::SetUp();
        Begin();
        s_ScreenWidth = s_ScreenHeight = kScreen;
        if (GetRenderBufferManagerPtr() == nullptr)
        {
            RenderBufferManager::Create();
            m_MadeBuffers = true;
        }
        // The engine's clock, moved by the test.
        m_Time = static_cast<TimeManager*>(Object::Produce(nullptr, &TimeManager::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
        ASSERT_NE(nullptr, m_Time);
        m_PreviousTime = GetManagerPtrFromTable(kTimeManagerSlot);
        SetManagerPtrInTable(kTimeManagerSlot, m_Time);
        s_Now = 10.0;
        m_Time->SetRealTimeSource(&Now);
        m_Time->ResetTime(true);
        UI::InstallEngineCanvasServices();
        if (UI::GetCanvasManager() == nullptr)
        {
            UI::CanvasManager::Initialize();
            m_MadeCanvasManager = true;
        }
        AddContentShader("VideoDecode.json");
        AddContentShader("VideoComposite.json", true);
        NumberedVideoMedia::Next() = NumberedVideoMedia::Settings();
        NumberedVideoMedia::Next().width = kVideoWidth;
        NumberedVideoMedia::Next().height = kVideoHeight;
    }
    void TearDown() override
    {
        for (GameObject* object : m_Videos)
            DestroyObjectNow(object);
        m_Sprites.DestroyAll();
        for (Sprite* sprite : m_SpriteAssets)
            DestroySingleObject(sprite);
        EndVideoPlayback();
        if (m_MadeCanvasManager)
            UI::CanvasManager::Cleanup();
        UI::RemoveEngineCanvasServices();
        RenderTexture::SetActive(nullptr);
        End();
        if (m_MadeBuffers)
            RenderBufferManager::Destroy();
        SetManagerPtrInTable(kTimeManagerSlot, m_PreviousTime);
        DestroySingleObject(m_Time);
        VideoGLESTest::TearDown();
    }
    // A player of the numbered WebM media by URL, without sound, in the render mode, starting at
    // kFirstFrame once prepared.
    VideoPlayer& NewPlayer(int32_t renderMode, std::vector<const char*> names = {})
    {
        names.push_back("VideoPlayer");
        names.push_back(nullptr);
        TestConsoleCapture quiet;
        GameObject& object = CreateGameObjectWithComponents("Video", names.data());
        m_Videos.push_back(&object);
        VideoPlayer& player = *object.QueryComponent<VideoPlayer>();
        player.SetAudioOutputMode(VideoPlayer::kAudioNone);
        player.SetSource(VideoPlayer::kSourceURL);
        player.SetURL("clip.webm");
        player.SetRenderMode(renderMode);
        return player;
    }
    static double Now() { return s_Now; }
    // One video frame as the player loop runs it, with the main-thread ends of the background
    // jobs; the clock then moves on by a hundredth of a second.
    static void UpdateOnce()
    {
        // Without a managed runtime the player's events find no script methods to call.
        TestConsoleCapture noScripts;
        GetVideoManagerPtr()->Update();
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        s_Now += 0.01;
    }
    // Video frames until the condition holds, for at most five seconds of real time.
    static void UpdateUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 5000 && !done(); ++i)
        {
            UpdateOnce();
            Thread::Sleep(0.001);
        }
    }
    // Prepared, playing and presenting frames from kFirstFrame on.
    static void PlayToFirstFrame(VideoPlayer& player)
    {
        player.Prepare();
        player.Play(VideoPlayer::kConditionPlayRequested);
        UpdateUntil([&player] { return player.HasPresentedFirstFrame(); });
        ASSERT_TRUE(player.HasPresentedFirstFrame());
        player.SeekToFrame(kFirstFrame);
        UpdateUntil([&player] { return player.GetPlayback()->GetLastFrameIndex() >= kFirstFrame; });
        ASSERT_GE(player.GetPlayback()->GetLastFrameIndex(), kFirstFrame);
    }
    Texture2D* SolidTexture(int32_t size, const ColorRGBA32& colour)
    {
        Texture2D* texture = Keep(Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated));
        EXPECT_TRUE(texture->InitTexture(size, size, kTexFormatRGBA32, 0, 1, 1));
        const std::vector<ColorRGBA32> texels(size_t(size) * size, colour);
        EXPECT_TRUE(texture->SetPixels32(texels.data(), int32_t(texels.size()), 0));
        texture->Apply(false, false);
        return texture;
    }
    // A red sprite of 2 x 2 units at depth 5 in front of the camera, with the content's default
    // sprite shader: drawn with the transparent objects, blended, testing depth without writing
    // it.
    void AddSprite()
    {
        Shader* shader = AddContentShader("Sprites-Default.json", true);
        // The sprite program reads position, colour and the first texture coordinates.
        for (ShaderSubProgram* variant : shader->GetShaderImpl()->subShaders[0]->GetPass(0).GetProgram(kShaderStageVertex)->GetSubPrograms())
            variant->m_UsedVertexChannels = 0x19;
        // Untinted and unflipped, as the content's sprite shader declares them.
        for (const char* name : {"_Color", "_RendererColor", "_Flip"})
            shader->GetShaderImpl()->defaultProperties.SetVector(FastPropertyName(name).index, Vector4f(1, 1, 1, 1), 0);
        Material* material = Keep(Material::CreateMaterial(shader, 0));
        Sprite* sprite = Sprite::NewSprite(kAwakeFromLoadCreatedOrInstantiated);
        m_SpriteAssets.push_back(sprite);
        sprite->m_Rect = Rectf(0, 0, 4, 4);
        sprite->m_Pivot = Vector2f(0.5f, 0.5f);
        SpriteRenderData& data = sprite->GetRenderData();
        data.texture = SolidTexture(4, ColorRGBA32(255, 0, 0, 255));
        data.textureRect = sprite->m_Rect;
        data.GenerateFullRectMesh(sprite->m_Rect, Vector2f(0, 0), 2.0f);
        SpriteRenderer& renderer = m_Sprites.Add<SpriteRenderer>("Sprite", Vector3f(0, 0, 5));
        renderer.SetSprite(sprite->GetInstanceID());
        renderer.SetMaterial(material->GetInstanceID(), 0);
        renderer.UpdateTransformInfo();
    }
    // An 8-bit colour render texture of the size, not yet created.
    RenderTexture* NewTarget(int32_t width, int32_t height)
    {
        RenderTexture* target = Keep(RenderTexture::NewRenderTexture());
        target->SetWidth(width);
        target->SetHeight(height);
        target->SetColorFormat(8);
        return target;
    }
    // The frame's canvas geometry and callbacks for the display cameras, then their render into
    // the back buffer, as the player loop runs them.
    void RenderFrame()
    {
        RenderTexture::SetActive(nullptr);
        m_Device->DisableScissor();
        m_Device->Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
        UI::GetCanvasManager()->EmitGeometryForCameras(UI::CanvasManager::kEmitDisplayCameras, -1);
        GetRenderManager().RenderCameras(0);
        RenderTexture::SetActive(nullptr);
    }
    Pixel Read(RenderTexture* target, int32_t x, int32_t y)
    {
        RenderTexture::SetActive(target);
        uint8_t bytes[4] = {0xCD, 0xCD, 0xCD, 0xCD};
        EXPECT_TRUE(m_Device->ReadPixels(x, y, 1, 1, bytes, kFormatRGBA8_UNorm));
        return Pixel(bytes, bytes + 4);
    }
    // Whether the pixel is the grey of a frame at or after kFirstFrame (within the GPU
    // conversion's rounding), opaque.
    static bool IsVideoGrey(const Pixel& pixel)
    {
        return pixel[0] >= FrameGrey(kFirstFrame) - 2 && pixel[0] <= 255 && std::abs(pixel[0] - pixel[1]) <= 2 &&
               std::abs(pixel[0] - pixel[2]) <= 2 && pixel[3] == 255;
    }

    NumberedVideoMedia::Scope m_Media;
    std::vector<GameObject*> m_Videos;
    renderer_test::RendererObjects m_Sprites;
    std::vector<Sprite*> m_SpriteAssets;
    bool m_MadeBuffers = false;
    bool m_MadeCanvasManager = false;
    TimeManager* m_Time = nullptr;
    Object* m_PreviousTime = nullptr;
    static inline double s_Now = 10.0;
};

std::string Text(const Pixel& pixel)
{
    return std::to_string(pixel[0]) + "," + std::to_string(pixel[1]) + "," + std::to_string(pixel[2]) + "," + std::to_string(pixel[3]);
}
}

// The player polled once per update: not prepared and no texture before the update that first
// finds the playback ready, both from that update on; an update that starts with the playback
// ready ends prepared.
TEST_F(VideoPlayerGLESTest, PreparationCompletesInTheUpdateThatFindsThePlaybackReadyWithTheTexture)
{
    VideoPlayer& player = NewPlayer(VideoPlayer::kRenderAPIOnly);
    player.Prepare();
    ASSERT_NE(nullptr, player.GetPlayback());
    EXPECT_FALSE(player.IsPrepared());
    EXPECT_EQ(nullptr, player.GetTexture());
    int32_t preparedAt = -1;
    for (int32_t update = 0; update < 5000 && (preparedAt < 0 || update < preparedAt + 5); ++update)
    {
        const bool readyBefore = player.GetPlayback()->IsReady();
        UpdateOnce();
        if (readyBefore)
        {
            EXPECT_TRUE(player.IsPrepared()) << update;
        }
        if (preparedAt < 0 && player.IsPrepared())
            preparedAt = update;
        EXPECT_EQ(preparedAt >= 0, player.IsPrepared()) << update;
        Texture* texture = player.GetTexture();
        EXPECT_EQ(preparedAt >= 0, texture != nullptr) << update;
        if (texture != nullptr)
        {
            EXPECT_EQ(int32_t(kVideoWidth), texture->GetDataWidth());
            EXPECT_EQ(int32_t(kVideoHeight), texture->GetDataHeight());
        }
        Thread::Sleep(0.001);
    }
    ASSERT_GE(preparedAt, 0);
    player.Stop();
    EXPECT_FALSE(player.IsPrepared());
    EXPECT_EQ(nullptr, player.GetTexture());
}

// With the start not waiting for the first frame, Play right after Prepare starts the playback
// at once: the started event is queued before any update could complete the preparation.
TEST_F(VideoPlayerGLESTest, PlayRightAfterPrepareWithoutWaitingQueuesStartedFirst)
{
    VideoPlayer& player = NewPlayer(VideoPlayer::kRenderAPIOnly);
    player.SetWaitForFirstFrame(false);
    player.Prepare();
    player.Play(VideoPlayer::kConditionPlayRequested);
    ASSERT_EQ(1u, player.GetPendingEvents().size());
    EXPECT_EQ(VideoPlayer::kEventStarted, player.GetPendingEvents()[0].event);
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_FALSE(player.IsPrepared());
}

// A target of the video's own size is the output: the playback presents into it, and the
// video-texture step neither clears nor draws it.
TEST_F(VideoPlayerGLESTest, ARenderTextureOfTheVideosSizeReceivesTheFramesWithoutABlit)
{
    RenderTexture* target = NewTarget(int32_t(kVideoWidth), int32_t(kVideoHeight));
    ASSERT_TRUE(target->Create());
    VideoPlayer& player = NewPlayer(VideoPlayer::kRenderTexture);
    player.SetTargetTexture(target);
    PlayToFirstFrame(player);
    EXPECT_TRUE(player.IsOutputBorrowed());
    EXPECT_EQ(target, player.GetTexture());
    const int64_t frame = player.GetPlayback()->GetLastFrameIndex();
    EXPECT_GE(frame, kFirstFrame);

    const int32_t updates = target->GetUpdateCount();
    // Painted blue here: the video-texture step neither clears nor draws the target, nor counts
    // an update of it.
    RenderTexture::SetActive(target);
    m_Device->Clear(kGfxClearColor, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    GetVideoManagerPtr()->UpdateVideoTextures();
    EXPECT_EQ(updates, target->GetUpdateCount());
    EXPECT_EQ(kBlue, Read(target, 32, 18));
    // The next presented frame lands in the target itself.
    const int64_t before = player.GetPlayback()->GetLastFrameIndex();
    UpdateUntil([&] { return player.GetPlayback()->GetLastFrameIndex() != before; });
    ASSERT_NE(before, player.GetPlayback()->GetLastFrameIndex());
    const Pixel pixel = Read(target, 32, 18);
    EXPECT_NEAR(FrameGrey(player.GetPlayback()->GetLastFrameIndex()), pixel[0], 2) << Text(pixel);
    EXPECT_TRUE(IsVideoGrey(pixel)) << Text(pixel);
}

// A target of another size gets a temporary output; each video-texture step clears the target
// to transparent black and draws the frame fitted across its width: a 64 x 36 frame covers rows
// 28 to 99 of a 128 x 128 target.
TEST_F(VideoPlayerGLESTest, ARenderTextureOfAnotherSizeIsClearedAndDrawnFittedEachStep)
{
    RenderTexture* target = NewTarget(128, 128);
    ASSERT_TRUE(target->Create());
    VideoPlayer& player = NewPlayer(VideoPlayer::kRenderTexture);
    player.SetTargetTexture(target);
    PlayToFirstFrame(player);
    EXPECT_FALSE(player.IsOutputBorrowed());
    ASSERT_NE(nullptr, player.GetTexture());
    EXPECT_NE(target, player.GetTexture());
    RenderTexture::SetActive(target);
    m_Device->Clear(kGfxClearColor, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    const int32_t updates = target->GetUpdateCount();
    GetVideoManagerPtr()->UpdateVideoTextures();
    EXPECT_EQ(updates + 1, target->GetUpdateCount());
    for (int32_t y : {0, 27, 100, 127})
        EXPECT_EQ((Pixel{0, 0, 0, 0}), Read(target, 64, y)) << y;
    for (int32_t y : {29, 64, 98})
    {
        const Pixel pixel = Read(target, 64, y);
        EXPECT_TRUE(IsVideoGrey(pixel)) << y << ": " << Text(pixel);
    }
}

// The far-plane quad lies behind the sprite, which keeps the centre red while the frame fills
// the rest of its letterboxed band; the near-plane quad covers the sprite. Above and below the
// band the camera's blue shows.
TEST_F(VideoPlayerGLESTest, ACameraPlaneShowsTheFrameBehindOrOverTheCamerasSprite)
{
    Camera& camera = NewClearingCamera("Camera", ColorRGBAf(0, 0, 1, 1));
    AddSprite();
    RenderFrame();
    ASSERT_EQ(kRed, Read(nullptr, kScreen / 2, kScreen / 2));
    ASSERT_EQ(kBlue, Read(nullptr, 1, kScreen / 2));

    for (int32_t mode : {VideoPlayer::kRenderCameraFarPlane, VideoPlayer::kRenderCameraNearPlane})
    {
        VideoPlayer& player = NewPlayer(mode);
        player.SetTargetCamera(&camera);
        PlayToFirstFrame(player);
        RenderFrame();
        const Pixel centre = Read(nullptr, kScreen / 2, kScreen / 2);
        if (mode == VideoPlayer::kRenderCameraFarPlane)
        {
            EXPECT_EQ(kRed, centre) << Text(centre);
        }
        else
        {
            EXPECT_TRUE(IsVideoGrey(centre)) << Text(centre);
        }
        const Pixel side = Read(nullptr, 1, kScreen / 2);
        EXPECT_TRUE(IsVideoGrey(side)) << mode << ": " << Text(side);
        // A 64 x 36 frame fitted across 16 pixels spans rows 3.5 to 12.5.
        EXPECT_EQ(kBlue, Read(nullptr, 1, 1)) << mode;
        EXPECT_EQ(kBlue, Read(nullptr, 1, kScreen - 2)) << mode;
        EXPECT_NE(nullptr, player.GetCameraQuad());
        player.Stop();
        EXPECT_EQ(nullptr, player.GetCameraQuad());
        RenderFrame();
        EXPECT_EQ(kRed, Read(nullptr, kScreen / 2, kScreen / 2)) << mode;
        EXPECT_EQ(kBlue, Read(nullptr, 1, kScreen / 2)) << mode;
    }
}

// A camera render mode without a target camera registers no callback and draws nothing; giving
// it the camera and preparing again registers one.
TEST_F(VideoPlayerGLESTest, ACameraModeWithoutATargetCameraRegistersNothing)
{
    Camera& camera = NewClearingCamera("Camera", ColorRGBAf(0, 0, 1, 1));
    UI::CanvasManager::CameraCallbacks& callbacks = UI::GetCanvasManager()->GetCameraCallbacks();
    const uint32_t registered = callbacks.GetCount();
    VideoPlayer& player = NewPlayer(VideoPlayer::kRenderCameraFarPlane);
    PlayToFirstFrame(player);
    EXPECT_EQ(registered, callbacks.GetCount());
    RenderFrame();
    EXPECT_EQ(kBlue, Read(nullptr, 1, kScreen / 2));
    EXPECT_EQ(nullptr, player.GetCameraQuad());
    player.Stop();
    player.SetTargetCamera(&camera);
    PlayToFirstFrame(player);
    EXPECT_EQ(registered + 1, callbacks.GetCount());
    player.Stop();
    EXPECT_EQ(registered, callbacks.GetCount());
}

// A cube-map target is drawn face by face from the frame's cells, without a clear and without
// counting an update: every face shows the frame.
TEST_F(VideoPlayerGLESTest, ACubemapTargetReceivesTheFrameOnEveryFace)
{
    RenderTexture* target = NewTarget(8, 8);
    target->SetDimension(4);
    target->SetDepthFormat(0);
    ASSERT_TRUE(target->Create());
    VideoPlayer& player = NewPlayer(VideoPlayer::kRenderTexture);
    player.SetTargetTexture(target);
    PlayToFirstFrame(player);
    for (int32_t face = 0; face < 6; ++face)
    {
        RenderTexture::SetActive(target, 0, face);
        m_Device->Clear(kGfxClearColor, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    }
    const int32_t updates = target->GetUpdateCount();
    GetVideoManagerPtr()->UpdateVideoTextures();
    EXPECT_EQ(updates, target->GetUpdateCount());
    for (int32_t face = 0; face < 6; ++face)
    {
        RenderTexture::SetActive(target, 0, face);
        uint8_t bytes[4] = {0xCD, 0xCD, 0xCD, 0xCD};
        ASSERT_TRUE(m_Device->ReadPixels(3, 4, 1, 1, bytes, kFormatRGBA8_UNorm));
        const Pixel pixel(bytes, bytes + 4);
        EXPECT_TRUE(IsVideoGrey(pixel)) << face << ": " << Text(pixel);
    }
}

// The first presented frame puts the output texture into the renderer's own properties under
// "_MainTex"; a stop takes it out again. The renderer's materials are left alone.
TEST_F(VideoPlayerGLESTest, TheMaterialOverrideSetsTheOutputOnTheRenderersPropertiesUntilTheStop)
{
    VideoPlayer& player = NewPlayer(VideoPlayer::kRenderMaterialOverride, {"MeshFilter", "MeshRenderer"});
    ASSERT_EQ(VideoPlayer::kRenderMaterialOverride, player.GetRenderMode());
    Renderer* renderer = player.GetGameObject()->QueryComponent<Renderer>();
    ASSERT_NE(nullptr, renderer);
    const auto mainTexture = [renderer]() {
        const ShaderPropertySheet* sheet = renderer->GetCustomProperties();
        const int32_t index = sheet != nullptr ? sheet->FindPropertyIndex(FastPropertyName("_MainTex").index, kShaderPropertyTexture) : -1;
        return index >= 0 ? sheet->GetTextureByIndex(index).textureID : -1;
    };
    const std::vector<InstanceID> materials(renderer->GetMaterialCount() > 0 ? 1 : 0,
                                            renderer->GetMaterialCount() > 0 ? renderer->GetMaterial(0) : 0);
    EXPECT_EQ(-1, mainTexture());
    PlayToFirstFrame(player);
    ASSERT_NE(nullptr, player.GetTexture());
    EXPECT_EQ(renderer->GetInstanceID(), player.GetMaterialOverrideRenderer());
    EXPECT_EQ(int32_t(player.GetTexture()->GetTextureID().m_ID), mainTexture());
    EXPECT_NE(0, mainTexture());
    EXPECT_EQ(materials,
              std::vector<InstanceID>(renderer->GetMaterialCount() > 0 ? 1 : 0, renderer->GetMaterialCount() > 0 ? renderer->GetMaterial(0) : 0));
    player.Stop();
    EXPECT_EQ(0, mainTexture());
    EXPECT_EQ(kInstanceIDNone, player.GetMaterialOverrideRenderer());
}

// Without a target renderer and without a renderer on its game object the override does
// nothing and says nothing.
TEST_F(VideoPlayerGLESTest, TheMaterialOverrideWithoutARendererDoesNothing)
{
    VideoPlayer& player = NewPlayer(VideoPlayer::kRenderMaterialOverride);
    TestConsoleCapture console;
    PlayToFirstFrame(player);
    EXPECT_EQ(kInstanceIDNone, player.GetMaterialOverrideRenderer());
    EXPECT_EQ("", console.GetText());
}

// The manager's clock: 0 after its first update, then the real time that passed between
// updates.
TEST_F(VideoPlayerGLESTest, TheManagersClockStartsAtZeroAndThenFollowsTheRealTime)
{
    VideoManager::Destroy();
    VideoManager::Create();
    VideoManager& manager = *GetVideoManagerPtr();
    s_Now = 25.0;
    manager.Update();
    EXPECT_EQ(0.0, manager.GetClock().seconds);
    s_Now = 25.25;
    manager.Update();
    EXPECT_DOUBLE_EQ(0.25, manager.GetClock().seconds);
    s_Now = 26.0;
    manager.Update();
    EXPECT_DOUBLE_EQ(1.0, manager.GetClock().seconds);
}

// Which cells of the frame feed the cube's faces: by the frame's aspect, with the thresholds
// 11/24 and 11/3 in single precision.
TEST(VideoPlayerCubemap, TheFramesAspectChoosesTheLayoutAndItsCells)
{
    const struct
    {
        float aspect;
        int32_t layout;
    } layouts[] = {
        {4.0f / 3.0f, 1},
        {1.0f / 6.0f, 2},
        {0.75f, 0},
        {11.0f / 24.0f, 2},
        {0.46f, 0},
        {1.0f, 1},
        {11.0f / 3.0f, 3},
        {3.6f, 1},
        {6.0f, 3},
    };
    for (const auto& row : layouts)
        EXPECT_EQ(row.layout, VideoPlayer::GetCubemapLayout(row.aspect)) << row.aspect;

    // The 1 x 6 strip: face 0 from the bottom cell row 5, face 5 from row 0.
    const VideoPlayer::CubemapFaceSource strip0 = VideoPlayer::GetCubemapFaceSource(2, 0);
    EXPECT_EQ((std::vector<int32_t>{0, 5, 1, 6}), (std::vector<int32_t>{strip0.column, strip0.row, strip0.columns, strip0.rows}));
    EXPECT_EQ(0, VideoPlayer::GetCubemapFaceSource(2, 5).row);
    // The horizontal cross: faces at (2,1), (0,1), (1,2), (1,0), (1,1), (3,1) of 4 x 3.
    const int32_t cross[6][2] = {{2, 1}, {0, 1}, {1, 2}, {1, 0}, {1, 1}, {3, 1}};
    for (int32_t face = 0; face < 6; ++face)
    {
        const VideoPlayer::CubemapFaceSource source = VideoPlayer::GetCubemapFaceSource(1, face);
        EXPECT_EQ((std::vector<int32_t>{cross[face][0], cross[face][1], 4, 3}),
                  (std::vector<int32_t>{source.column, source.row, source.columns, source.rows}))
            << face;
        EXPECT_EQ((std::vector<float>{0, 1, 1, 0}), (std::vector<float>{source.x0, source.y0, source.x1, source.y1})) << face;
    }
    // Only the vertical cross turns a face: its face 5.
    const VideoPlayer::CubemapFaceSource turned = VideoPlayer::GetCubemapFaceSource(0, 5);
    EXPECT_EQ((std::vector<float>{1, 0, 0, 1}), (std::vector<float>{turned.x0, turned.y0, turned.x1, turned.y1}));
    EXPECT_EQ((std::vector<int32_t>{1, 0, 3, 4}), (std::vector<int32_t>{turned.column, turned.row, turned.columns, turned.rows}));
    const VideoPlayer::CubemapFaceSource upright = VideoPlayer::GetCubemapFaceSource(0, 4);
    EXPECT_EQ((std::vector<float>{0, 1, 1, 0}), (std::vector<float>{upright.x0, upright.y0, upright.x1, upright.y1}));
}
