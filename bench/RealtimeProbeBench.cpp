// One full realtime refresh of a 128-pixel reflection probe on OpenGL ES (its six faces rendered
// by the probe camera, the mip chain convolved and copied into the probe's realtime texture)
// against Camera::RenderToCubemap of the same, empty scene into a plain cube render texture, the
// floor of the face rendering alone. The cube shaders come from the player's built data.
#include <benchmark/benchmark.h>
#include <string>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ReflectionProbes/CubemapGPUUtility.h"
#include "Runtime/Camera/ReflectionProbes/RealtimeProbeRendering.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbe.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbes.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TransientGeometry.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Tools/DataBuilder/Library/BuilderEngine.h"
#include "bench/BenchMain.h"
#include "bench/GLESBenchSupport.h"
#include "VzTestPaths.h"

namespace
{
// Used for the probe and for the plain cube alike, so that both benchmarks render faces of equal
// size. SetUp also checks the refreshed texture's width against it.
constexpr int32_t kProbeSize = 128;

// SetUp fills these four before any benchmark runs, and they are not released here. The benchmarks
// and Finish use them without null checks.
GfxDeviceGLES* s_Device = nullptr;
ReflectionProbe* s_Probe = nullptr;
Camera* s_FloorCamera = nullptr;
RenderTexture* s_PlainCube = nullptr;

// The cast is sound because the object is produced from T's own class type. The result is
// dereferenced at once, so T must be a registered class that can be produced.
template<typename T>
T& Produce()
{
    return *static_cast<T*>(Object::Produce(nullptr, &T::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
}

// Returned before activation, so that the caller can add and set up its own component and then
// call Activate.
GameObject& NewGameObject(const char* name)
{
    GameObject& gameObject = Produce<GameObject>();
    gameObject.SetName(name);
    gameObject.AddComponentInternal(Produce<Transform>());
    return gameObject;
}

// Reset comes before the settings, so that its defaults cannot replace them, and activation comes
// last, so that the camera goes live fully set up. SetUp gives the probe the same clear flags and
// also no HDR, which keeps the two renders comparable.
Camera* NewCamera(const char* name)
{
    GameObject& gameObject = NewGameObject(name);
    Camera& camera = Produce<Camera>();
    gameObject.AddComponentInternal(camera);
    camera.Reset();
    camera.SetClearFlags(2);
    camera.SetHDR(false);
    gameObject.Activate();
    return &camera;
}

// Handed to the probe rendering as its camera factory. It goes through NewCamera like the floor
// camera, so both start from the same settings.
Camera* MakeProbeCamera()
{
    return NewCamera("Reflection Probes Camera");
}

// Waits for the device to finish the frame's work.
void Finish()
{
    // The pixel's value is thrown away; what counts is that a read into client memory has to wait
    // for the GPU. Without it an iteration could end with its draws still queued. Active goes back
    // to null first, so the read does not come from the cube face rendered last.
    uint8_t pixel[4];
    RenderTexture::SetActive(nullptr);
    s_Device->ReadPixels(0, 0, 1, 1, pixel, kFormatRGBA8_UNorm);
}

void BM_RealtimeProbeRefresh(benchmark::State& state)
{
    for (auto _ : state)
    {
        // The steps depend on each other: the faces must be rendered before they can be convolved,
        // and the refresh is finished only after the remaining convolution. SetUp runs the same
        // four calls once.
        RealtimeProbeRenderFaces(*s_Probe, kCubeAllFacesMask);
        RealtimeProbeConvolveFaces(*s_Probe, kCubeAllFacesMask);
        RealtimeProbeConvolveRemaining(*s_Probe);
        RealtimeProbeFinishRefresh(*s_Probe);
        Finish();
    }
}
// Wall time, because much of a refresh is spent waiting for the device, which the thread's CPU
// time may not show.
BENCHMARK(BM_RealtimeProbeRefresh)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RenderToCubemapFloor(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Same face mask and same Finish as the refresh, so the gap between the two results is the
        // cost of convolving, copying and the probe's bookkeeping.
        s_FloorCamera->RenderToCubemap(s_PlainCube, kCubeAllFacesMask);
        Finish();
    }
}
BENCHMARK(BM_RenderToCubemapFloor)->UseRealTime()->Unit(benchmark::kMillisecond);

// The built data's shaders (the cube utility's and the copy blit's), listed in a script mapper.
bool LoadShaders(const std::string& data)
{
    ScriptMapper& mapper = Produce<ScriptMapper>();
    // Path IDs are tried from 1 upward with no upper limit; the first that gives no object, or one
    // that is not a shader, ends the list. With shaders at 1, 2 and 3 and nothing at 4, three are
    // added. A gap would hide those behind it.
    for (int64_t pathID = 1;; ++pathID)
    {
        Object* object = PPtrBase::Resolve(
            GetPersistentManager()->GetInstanceIDFromPathAndFileID(core::string((data + "/Resources/vuzad_builtin_extra").c_str()), pathID));
        if (object == nullptr || !object->Is<Shader>())
            break;
        mapper.AddShader(*static_cast<Shader*>(object));
    }
    SetManagerPtrInTable(kScriptMapperSlot, &mapper);
    // All three are needed, so one missing name makes SetUp fail before anything is timed.
    return mapper.FindShader("Hidden/CubeBlend") != nullptr && mapper.FindShader("Hidden/CubeBlur") != nullptr &&
           mapper.FindShader("Hidden/CubeCopy") != nullptr;
}

// Each step builds on those before it: the file system and reader serve the shader loading, and
// the device must be current before textures are created. Any failure returns false at once.
bool SetUp()
{
    ExecuteStaticInitializations();
    CreateVirtualFileSystem();
    CreateAsyncReadManager();
    StartBuilderEngine();
    RegisterGLESDeviceFactories();
    // The 64 by 64 back buffer only serves the one-pixel read in Finish; the measured faces go to
    // textures of their own.
    s_Device = StartBenchDeviceGLES([](GfxDeviceGLES& device) { return CreateHeadlessBackBufferGLES(device, 64, 64); });
    if (s_Device == nullptr)
        return false;
    SetRealGfxDevice(s_Device);
    SetGfxDevice(s_Device);
    SetDynamicVBOFactory(&CreateTransientDynamicVBO);
    // The guarded steps create their object only when none exists yet, so a step that has already
    // made one is not doubled.
    if (!HasGlobalPassContext())
        CreateGlobalPassContext();
    BuiltinTextures::Create();
    InitializeJobSystem();
    if (GetRenderBufferManagerPtr() == nullptr)
        RenderBufferManager::Create();
    if (GetReflectionProbesPtr() == nullptr)
        CreateReflectionProbes();
    InstallRealtimeProbeRendering();
    // Has to be in place before the first refresh below, which needs a camera.
    SetProbeCameraFactory(&MakeProbeCamera);
    if (!LoadShaders(VZ_PLAYER_DATA_FOLDER))
        return false;

    GameObject& probeObject = NewGameObject("Probe");
    s_Probe = &Produce<ReflectionProbe>();
    probeObject.AddComponentInternal(*s_Probe);
    // Reset again precedes the fields, and Activate follows them, so the probe becomes active as a
    // realtime one. Refreshing via scripting leaves the timing of refreshes to the calls made
    // here.
    s_Probe->Reset();
    s_Probe->m_Mode = kReflectionProbeRealtime;
    s_Probe->m_RefreshMode = kReflectionProbeRefreshViaScripting;
    s_Probe->m_Resolution = kProbeSize;
    s_Probe->m_HDR = false;
    s_Probe->m_ClearFlags = 2;
    probeObject.Activate();

    s_FloorCamera = NewCamera("Floor");
    s_PlainCube = RenderTexture::NewRenderTexture();
    // Size, dimension and depth format are set before Create, which builds the texture from them.
    s_PlainCube->SetWidth(kProbeSize);
    s_PlainCube->SetHeight(kProbeSize);
    s_PlainCube->SetDimension(4);
    s_PlainCube->SetDepthFormat(0);
    if (!s_PlainCube->Create())
        return false;
    // One refresh must reach the probe's own texture.
    RealtimeProbeRenderFaces(*s_Probe, kCubeAllFacesMask);
    RealtimeProbeConvolveFaces(*s_Probe, kCubeAllFacesMask);
    RealtimeProbeConvolveRemaining(*s_Probe);
    RealtimeProbeFinishRefresh(*s_Probe);
    // The null test guards the width read. Having done one full refresh, the timed loop also
    // leaves out whatever is made only the first time.
    return s_Probe->m_RealtimeTexture != nullptr && s_Probe->m_RealtimeTexture->GetGLWidth() == kProbeSize;
}
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp, "the device, the built content's cube shaders or the probe's first refresh could not be set up");
}
