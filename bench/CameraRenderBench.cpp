// A frame of 100 screen cameras on the memory device: the render manager's walk (stacks, culling
// of an empty scene, set-up, viewport and clear of each camera) against the same count of plain
// viewport clears on the device, the floor of what a camera's clear costs.
#include <benchmark/benchmark.h>
#include <vector>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderTargetActions.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchEngineTypes.h"
#include "bench/BenchMain.h"
#include "bench/BenchRenderingEngine.h"
#include "bench/MemoryGfxDevice.h"

namespace
{
// Builds a rig of game objects with one camera each and times the render manager drawing them as
// one frame, then times a loop that makes viewport, scissor and clear calls on the device
// directly. Each benchmark installs a memory device of its own as the global one and unsets it at
// the end. Both count one item per camera, so their rates can be compared directly.
constexpr int32_t kCameraCount = 100;

bool ScreenSize(int32_t& width, int32_t& height)
{
    // The plain clears divide the same 256 pixels into columns, so the two sizes have to change
    // together.
    width = 256;
    height = 256;
    return true;
}

template<typename T>
T& Produce()
{
    return *static_cast<T*>(Object::Produce(nullptr, &T::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
}

// The cameras, each on a game object of its own, with its own viewport column.
struct CameraRig
{
    CameraRig()
    {
        for (int32_t i = 0; i < kCameraCount; ++i)
        {
            GameObject& gameObject = Produce<GameObject>();
            Transform& transform = Produce<Transform>();
            gameObject.AddComponentInternal(transform);
            Camera& camera = Produce<Camera>();
            gameObject.AddComponentInternal(camera);
            camera.Reset();
            camera.SetClearFlags(2);
            camera.SetHDR(false);
            camera.SetDepth(float(i));
            // Camera 25 covers 0.25 to 0.26 of the width, which is 2.56 pixels of 256.
            camera.SetNormalizedViewportRect(Rectf(float(i) / kCameraCount, 0.0f, 1.0f / kCameraCount, 1.0f));
            gameObject.Activate();
            m_GameObjects.push_back(&gameObject);
        }
    }
    ~CameraRig()
    {
        // The whole rig is deactivated before anything is destroyed, so no camera is still active
        // while another is torn down.
        for (GameObject* gameObject : m_GameObjects)
            gameObject->Deactivate(0);
        for (GameObject* gameObject : m_GameObjects)
        {
            // The pointers are copied first, so the loop that destroys the components does not
            // walk the object's own list at the same time. The game object goes last.
            std::vector<Vuzad::Component*> components;
            for (const ComponentPair& pair : gameObject->GetComponentPairs())
                components.push_back(pair.component);
            for (Vuzad::Component* component : components)
                DestroySingleObject(component);
            DestroySingleObject(gameObject);
        }
    }
    std::vector<GameObject*> m_GameObjects;
};

void BM_CameraFrame_RenderManager(benchmark::State& state)
{
    MemoryGfxDevice device;
    SetGfxDevice(&device);
    // Declared after the device, so the rig is destroyed before it.
    CameraRig rig;
    RenderManager& manager = GetRenderManager();
    for (auto _ : state)
    {
        // Each frame starts without an active render texture, whatever the previous one left
        // behind.
        RenderTexture::SetActive(nullptr);
        manager.RenderCameras(0);
    }
    state.SetItemsProcessed(state.iterations() * kCameraCount);
    SetGfxDevice(nullptr);
}

void BM_CameraFrame_PlainClears(benchmark::State& state)
{
    MemoryGfxDevice device;
    SetGfxDevice(&device);
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kCameraCount; ++i)
        {
            // Integer division makes every column 2 pixels wide: column 25 starts at 64 and column
            // 99 at 253, so the last one still ends inside the 256.
            const RectInt rect{i * 256 / kCameraCount, 0, 256 / kCameraCount, 256};
            device.SetViewport(rect);
            device.SetScissorRect(rect);
            ClearCurrentViewport(device, kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf(0, 0, 1, 1), 0, 1.0f);
            device.DisableScissor();
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCameraCount);
    SetGfxDevice(nullptr);
}
}

BENCHMARK(BM_CameraFrame_RenderManager);
BENCHMARK(BM_CameraFrame_PlainClears);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, [] {
        InitializeBenchRenderingEngine();
        SetScreenSizeQuery(&ScreenSize);
    });
}
