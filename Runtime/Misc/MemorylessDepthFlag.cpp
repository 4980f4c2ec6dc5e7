#include "Runtime/Misc/MemorylessDepthFlag.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// Created by the start-up's init pass (order 0) and destroyed by the cleanup pass.
RuntimeStatic<MemorylessDepthFlag> s_MemorylessDepthFlag(kMemDefault, 16, "", "", true, 0);

int32_t MemorylessMode()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->framebufferDepthMemorylessMode : kMemorylessDepthUnused;
}
}

MemorylessDepthFlag::MemorylessDepthFlag()
    : m_Value(1)
{
    GlobalCallbacks::sceneUnloaded.Register(&MemorylessDepthFlag::OnSceneUnloaded);
}

MemorylessDepthFlag::~MemorylessDepthFlag()
{
    GlobalCallbacks::sceneUnloaded.Unregister(&MemorylessDepthFlag::OnSceneUnloaded);
}

void MemorylessDepthFlag::OnSceneUnloaded(int32_t)
{
    if (MemorylessDepthFlag* flag = GetMemorylessDepthFlag())
        flag->Set(1);
}

MemorylessDepthFlag* GetMemorylessDepthFlag()
{
    return s_MemorylessDepthFlag.GetIfCreated();
}

bool IsFramebufferDepthMemorylessWanted(const MemorylessDepthFlag& flag)
{
    const int32_t mode = MemorylessMode();
    return mode == kMemorylessDepthAlways || (mode == kMemorylessDepthWhenRequested && flag.Get() != 0);
}

bool IsFramebufferDepthAlwaysMemoryless()
{
    return MemorylessMode() == kMemorylessDepthAlways;
}

void RefuseFramebufferGrabWithMemorylessDepth(MemorylessDepthFlag& flag)
{
    if (IsFramebufferDepthAlwaysMemoryless())
        WarningString("Metal: Cannot grab pixels into RenderTexture if current render target is framebuffer with memoryless depth, because this "
                      "would require depth store (In PlayerSettings change Memoryless Depth to 'Unused' or 'Automatic')");
    flag.Set(0);
}
