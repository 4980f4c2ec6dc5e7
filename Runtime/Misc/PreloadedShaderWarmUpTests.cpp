// The warm-up of the graphics settings' preloaded shader collections when the first scene starts
// loading: each listed collection once, in order, without forcing.
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <string>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramManager.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
std::map<InstanceID, ShaderVariantCollection>* s_Collections = nullptr;

ShaderVariantCollection* FindCollection(InstanceID id)
{
    const auto found = s_Collections->find(id);
    return found != s_Collections->end() ? &found->second : nullptr;
}

// A collection whose warm-up shows on the device: one entry (its shader does not resolve, so
// nothing is drawn, but the warm-up brackets its work in a frame).
ShaderVariantCollection WithOneEntry()
{
    ShaderVariantCollection collection;
    collection.GetShaders()[PPtr<Shader>()].push_back(ShaderVariantCollection::Variant());
    return collection;
}

size_t Frames(const RecordingGfxDevice& device)
{
    return size_t(std::count(device.m_Calls.begin(), device.m_Calls.end(), std::string("BeginFrame()")));
}
} // namespace

TEST(PreloadedShaderWarmUp, EachListedCollectionWarmsUpOnceWhenTheFirstSceneStartsLoading)
{
    std::map<InstanceID, ShaderVariantCollection> collections;
    collections[11] = WithOneEntry();
    collections[12] = WithOneEntry();
    collections[13] = WithOneEntry();
    collections[13].WarmUp(false);
    s_Collections = &collections;
    GraphicsSettings::SetCollectionLookup(&FindCollection);

    RecordingGfxDevice device;
    SetGfxDevice(&device);
    GraphicsSettings* settings = static_cast<GraphicsSettings*>(
        Object::Produce(nullptr, &GraphicsSettings::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    Object* previous = GetManagerPtrFromTable(kGraphicsSettingsSlot);
    SetManagerPtrInTable(kGraphicsSettingsSlot, settings);
    // Listed twice, already warmed up, and a reference that resolves to nothing.
    for (InstanceID id : {11, 12, 11, 13, 99})
        settings->GetPreloadedShaders().push_back(PPtr<ShaderVariantCollection>(id));

    RegisterPreloadedShaderWarmUp();
    RegisterPreloadedShaderWarmUp();
    device.m_Calls.clear();
    EXPECT_FALSE(collections[11].IsWarmedUp()) << "nothing happens before the first scene load";
    GlobalCallbacks::beforeFirstSceneLoad.Invoke();
    EXPECT_TRUE(collections[11].IsWarmedUp());
    EXPECT_TRUE(collections[12].IsWarmedUp());
    EXPECT_EQ(2u, Frames(device)) << "one warm-up each for the two collections not yet warmed up, none forced again";

    SetManagerPtrInTable(kGraphicsSettingsSlot, previous);
    DestroySingleObject(settings);
    SetGfxDevice(nullptr);
    GraphicsSettings::SetCollectionLookup(nullptr);
    s_Collections = nullptr;
}
