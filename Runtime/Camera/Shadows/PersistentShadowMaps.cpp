/*
 * Makes, empties and destroys a camera's map of temporary shadow textures; destroying it returns
 * no texture to the pool, so ClearPersistentShadowMaps has to run first.
 */
#include "Runtime/Camera/Shadows/PersistentShadowMaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"

PersistentShadowMaps* CreatePersistentShadowMaps()
{
    return new (AllocateWithLabel(
        sizeof(PersistentShadowMaps), alignof(PersistentShadowMaps), kMemShadow, kAllocateOptionNone, "Runtime/Camera/PersistentShadowMaps", 16))
        PersistentShadowMaps();
}

void DestroyPersistentShadowMaps(PersistentShadowMaps* maps)
{
    VZ_DELETE(maps, kMemShadow);
}

void ClearPersistentShadowMaps(PersistentShadowMaps* maps)
{
    if (maps == nullptr)
        return;
    RenderBufferManager* manager = GetRenderBufferManagerPtr();
    for (const auto& element : maps->maps)
        if (element.second != nullptr && manager != nullptr)
            manager->GetTextures().ReleaseTempBuffer(element.second);
    // Done even without a manager, so no texture already returned can be found by its key.
    maps->maps.clear();
}
