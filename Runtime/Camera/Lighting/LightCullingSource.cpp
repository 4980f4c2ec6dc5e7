/*
 * Copies the light manager's lights into flat records for culling, and a light's shared data into
 * the record that shader constants are built from. Culling pulls the lights through an installed
 * query, which first lets go of the previous result, then updates moved lights, then copies. Each
 * culling record also holds a reference to the light's shared data, so that data stays alive and
 * unchanged until the next query or the removal of the source.
 */
#include "Runtime/Camera/Lighting/LightCullingSource.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/LightShaderConstants.h"
#include "Runtime/Camera/Lighting/Light.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
// Rebuilt by each query; culling reads it until its jobs are done, and the render loops read the
// shared records until the next query (each held by one reference meanwhile).
RuntimeStatic<dynamic_array<CullingLight>> s_CullingLights(kMemRenderer, 16, "Lights", "CullingLights");

// Gives back the one reference per record that FillCullingLight took. The cast is needed because
// the records point to const data while the count changes. Clearing the list afterwards keeps a
// reference from being released twice.
void ReleaseHeldRecords()
{
    for (const CullingLight& light : *s_CullingLights)
        if (light.sharedLight != nullptr)
            const_cast<SharedLightData*>(light.sharedLight)->Release();
    s_CullingLights->clear();
}

void FillCullingLight(const Light& light, CullingLight& record)
{
    const SharedLightData& data = light.GetSharedLightData();
    record.type = data.m_Type;
    record.intensity = data.m_Intensity;
    record.color = data.m_Color;
    record.range = data.m_Range;
    record.spotAngle = data.m_SpotAngle;
    record.spotBoundingFactor = data.m_InvCosHalfSpotAngle;
    record.areaRange = data.m_AreaRange;
    record.cullingMask = data.m_CullingMask.m_Bits;
    record.bakedOnly = GetLightBakeState(data) == 2;
    record.baked = data.m_BakingOutput.isBaked;
    record.bakeType = data.m_BakingOutput.lightmapBakeMode.lightmapBakeType;
    record.renderMode = data.m_RenderMode;
    record.hasShadows = data.m_Shadows.m_Type != 0;
    record.shadowStrength = data.m_Shadows.m_Strength;
    record.matrix = data.m_WorldMatrix;
    record.hasCustomBoundingSphere = data.m_UseBoundingSphereOverride;
    const Vector4f& sphere = data.m_BoundingSphereOverride;
    // The override packs the centre into x, y and z and the radius into w.
    record.customBoundingSphere = Sphere(Vector3f(sphere.x, sphere.y, sphere.z), sphere.w);
    record.instanceID = light.GetInstanceID();
    record.hasCookie = data.m_HasCookie;
    // With this reference held, a setter called on the light later works on a private copy, and
    // the record seen by culling keeps its values.
    const_cast<SharedLightData&>(data).AddRef();
    record.sharedLight = &data;
}

// The returned pointer and the records' shared data hold only until the next query. Without a
// manager the result is an empty list.
void QueryLights(const CullingLight*& lights, int32_t& count)
{
    LightManager* manager = GetLightManagerPtr();
    ReleaseHeldRecords();
    if (manager != nullptr)
    {
        // Must come before the copy, or the matrices of lights that moved would be out of date.
        manager->UpdateChangedLights();
        manager->ForEachLight([](Light& light) { FillCullingLight(light, s_CullingLights->emplace_back()); });
    }
    // Read after the loop, because adding records may move the array's storage.
    lights = s_CullingLights->data();
    count = int32_t(s_CullingLights->size());
}
}

void InstallLightCullingSource()
{
    SetCullingLightsQuery(&QueryLights);
}

void RemoveLightCullingSource()
{
    // The query goes first, so that nothing can refill the list while its references and storage
    // are given up.
    SetCullingLightsQuery(nullptr);
    ReleaseHeldRecords();
    s_CullingLights->free_storage();
}

void FillLightShaderData(const SharedLightData& light, LightShaderData& record)
{
    record.type = light.m_Type;
    // Both ranges are passed on as stored; the choice that SharedLightData::GetRange makes for
    // area lights is not applied here.
    record.range = light.m_Range;
    record.areaRange = light.m_AreaRange;
    record.spotAngle = light.m_SpotAngle;
    record.cotanHalfSpotAngle = light.m_CotanHalfSpotAngle;
    record.cookieSize = light.m_CookieSize;
    // m_CookieInfo is consulted only while the light has a cookie; otherwise a default texture ID
    // is passed.
    record.cookie = light.m_HasCookie ? light.m_CookieInfo.textureID : TextureID();
    record.finalColor = light.m_FinalColor;
    record.worldPosition = light.GetWorldPosition();
    record.worldForward = light.GetWorldForward();
    record.worldToLocal = light.m_WorldToLightMatrix;
    record.shadowType = light.m_Shadows.m_Type;
    const LightBakingOutput& baking = light.m_BakingOutput;
    record.bakingOutput.occlusionMaskChannel = baking.occlusionMaskChannel;
    record.bakingOutput.lightmapBakeType = baking.lightmapBakeMode.lightmapBakeType;
    record.bakingOutput.mixedLightingMode = baking.lightmapBakeMode.mixedLightingMode;
    record.bakingOutput.isBaked = baking.isBaked;
}
