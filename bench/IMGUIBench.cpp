// Immediate-mode GUI repaint: 1,000 labels in a grid over a 1,280 x 800 target, each drawn
// through a label style (a white background behind its black text "Label <n>", Liberation Sans
// at 12 points) in one Repaint of display 0's GUI state, on OpenGL ES (llvmpipe) with the
// content's GUI shaders; against 1,000 DrawGUITexture calls of the same rectangles with the same
// background and material, into a render texture. Each repaint opens the clip state for the Repaint event (projection,
// viewport, clip matrix), draws, closes it and waits for the device. Counter: labels per second.
// Before measuring, the set-up checks that a label lays out its text and that the first label's
// background reaches the target; the program fails otherwise.
// Run once: IMGUIBench
#include <string>
#include <vector>
#include "Modules/IMGUI/GUIContent.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyleDrawing.h"
#include "Modules/IMGUI/IMGUIModuleRegistration.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/TextRenderingModule.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TransientGeometry.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Tools/DataBuilder/Library/BuilderEngine.h"
#include "bench/BenchMain.h"
#include "bench/GLESBenchSupport.h"
#include "VzTestPaths.h"

namespace
{
constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 800;
constexpr int32_t kLabels = 1000;
constexpr int32_t kColumns = 20;
constexpr float kLabelWidth = 64.0f;
constexpr float kLabelHeight = 16.0f;
// The built-in resources' row of the default font ("Arial.ttf", Liberation Sans here).
constexpr int64_t kDefaultFontRow = 10102;

GfxDeviceGLES* s_Device = nullptr;
Texture2D* s_Background = nullptr;
GUIStyle s_Label;
std::vector<Rectf> s_Rects;
std::vector<GUIContent> s_Contents;

template<typename T>
T* LoadedObject(const std::string& path, int64_t pathID)
{
    Object* object = PPtrBase::Resolve(GetPersistentManager()->GetInstanceIDFromPathAndFileID(core::string(path.c_str()), pathID));
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

// One repaint of display 0 per iteration, drawing every label with the given call.
template<typename Draw>
void Repaint(benchmark::State& state, Draw draw)
{
    GUIState& gui = GetGUIStateForDisplay(0);
    InputEvent& event = gui.GetEvent();
    for (auto _ : state)
    {
        event.type = InputEvent::kRepaint;
        gui.GetClipState().BeginOnGUI(event);
        for (int32_t i = 0; i < kLabels; ++i)
            draw(gui, i);
        gui.GetClipState().EndOnGUI(event);
        s_Device->FinishRendering();
    }
    state.counters["labels/s"] = benchmark::Counter(double(state.iterations()) * kLabels, benchmark::Counter::kIsRate);
}

void DrawStyledLabel(GUIState& gui, int32_t i)
{
    DrawGUIStyle(s_Label, gui, s_Rects[size_t(i)], s_Contents[size_t(i)], false, false, false, false);
}

void DrawRectangle(GUIState&, int32_t i)
{
    DrawGUITexture(s_Rects[size_t(i)],
                   s_Background,
                   Rectf(0.0f, 0.0f, 1.0f, 1.0f),
                   0,
                   0,
                   0,
                   0,
                   ColorRGBA32(255, 255, 255, 255),
                   Vector4f(0.0f, 0.0f, 0.0f, 0.0f),
                   Vector4f(0.0f, 0.0f, 0.0f, 0.0f),
                   GetGUIBlendMaterial(),
                   -1);
}

void StyledLabels(benchmark::State& state)
{
    Repaint(state, &DrawStyledLabel);
}
BENCHMARK(StyledLabels)->UseRealTime()->Unit(benchmark::kMillisecond);

void GUITextureRectangles(benchmark::State& state)
{
    Repaint(state, &DrawRectangle);
}
BENCHMARK(GUITextureRectangles)->UseRealTime()->Unit(benchmark::kMillisecond);

// The content's shaders from the built data beside the player, listed in a script mapper.
bool LoadShaders(const std::string& data)
{
    ScriptMapper& mapper =
        *static_cast<ScriptMapper*>(Object::Produce(nullptr, &ScriptMapper::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    for (int64_t pathID = 1; Shader* shader = LoadedObject<Shader>(data + "/Resources/vuzad_builtin_extra", pathID); ++pathID)
        mapper.AddShader(*shader);
    SetManagerPtrInTable(kScriptMapperSlot, &mapper);
    return GetGUIBlendMaterial() != nullptr && GetGUITextMaterial() != nullptr;
}

// The first label's background colours its top-left pixel on the target (rows read from the
// bottom).
bool FirstLabelReachesTheTarget()
{
    s_Device->Clear(kGfxClearColor, ColorRGBAf{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    GUIState& gui = GetGUIStateForDisplay(0);
    InputEvent& event = gui.GetEvent();
    event.type = InputEvent::kRepaint;
    gui.GetClipState().BeginOnGUI(event);
    DrawStyledLabel(gui, 0);
    gui.GetClipState().EndOnGUI(event);
    uint8_t pixel[4] = {};
    return s_Device->ReadPixels(1, kHeight - 2, 1, 1, pixel, kFormatRGBA8_UNorm) && pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255;
}

bool SetUp()
{
    ExecuteStaticInitializations();
    CreateVirtualFileSystem();
    CreateAsyncReadManager();
    StartBuilderEngine();
    // The device's GLSL programs come with its factories.
    RegisterGLESDeviceFactories();
    s_Device = StartBenchDeviceGLES([](GfxDeviceGLES& device) { return CreateHeadlessBackBufferGLES(device, kWidth, kHeight); });
    if (s_Device == nullptr)
        return false;
    SetRealGfxDevice(s_Device);
    SetGfxDevice(s_Device);
    SetDynamicVBOFactory(&CreateTransientDynamicVBO);
    if (!HasGlobalPassContext())
        CreateGlobalPassContext();
    BuiltinTextures::Create();
    TextRendering::InitializeTextRenderingModule(nullptr);
    InitializeIMGUIModule();
    if (!LoadShaders(VZ_PLAYER_DATA_FOLDER))
        return false;
    TextRendering::Font* font = LoadedObject<TextRendering::Font>(std::string(VZ_PLAYER_DATA_FOLDER) + "/vuzad default resources", kDefaultFontRow);
    if (font == nullptr)
        return false;

    s_Background = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
    if (!s_Background->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 1))
        return false;
    const std::vector<ColorRGBA32> white(16, ColorRGBA32(255, 255, 255, 255));
    s_Background->SetPixels32(white.data(), 16, 0);
    s_Background->Apply(false, false);
    s_Label.m_Normal.m_Background = s_Background;
    s_Label.m_Normal.m_TextColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    s_Label.m_Font = PPtr<Font>(font->GetInstanceID());
    s_Label.m_FontSize = 12;
    s_Label.m_Padding = RectOffset{2, 2, 1, 1};
    s_Label.m_Alignment = 3;
    for (int32_t i = 0; i < kLabels; ++i)
    {
        s_Rects.emplace_back(float(i % kColumns) * kLabelWidth, float(i / kColumns) * kLabelHeight, kLabelWidth, kLabelHeight);
        GUIContent content;
        const std::string text = "Label " + std::to_string(i);
        content.text.assign(text.begin(), text.end());
        s_Contents.push_back(content);
    }
    // The GUI draws into the active render texture, whose size the Repaint set-up takes.
    RenderTexture* target = RenderTexture::NewRenderTexture();
    target->SetWidth(kWidth);
    target->SetHeight(kHeight);
    RenderTexture::SetActive(target);
    GUIState& gui = GetGUIStateForDisplay(0);
    const GUIStyleDrawPlan plan = PlanGUIStyleDraw(s_Label, gui, s_Rects[0], s_Contents[0], false, false, false, false);
    return plan.text != nullptr && plan.background == s_Background && FirstLabelReachesTheTarget();
}
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp, "the device, the built content's GUI shaders or default font, or a label's drawing could not be set up");
}
