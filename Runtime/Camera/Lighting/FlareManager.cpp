#include "Runtime/Camera/Lighting/FlareManager.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Lighting/TrackedTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"

namespace
{
FlareManager* s_FlareManager = nullptr;
int32_t s_HierarchySystems[2] = {-1, -1};

// Rays towards directional flares are this long.
constexpr float kDirectionalRayLength = 10000.0f;
}

VZ_DEFINE_OBJECT_CLASS(FlareLayer)

void FlareLayer::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<FlareLayer>(row, false));
}

void FlareLayer::AddToManager()
{
    Camera* camera = GetGameObject() != nullptr ? GetGameObject()->QueryComponent<Camera>() : nullptr;
    if (camera != nullptr && s_FlareManager != nullptr)
        s_FlareManager->AddCamera(*camera);
}

void FlareLayer::RemoveFromManager()
{
    Camera* camera = GetGameObject() != nullptr ? GetGameObject()->QueryComponent<Camera>() : nullptr;
    if (camera != nullptr && s_FlareManager != nullptr)
        s_FlareManager->RemoveCamera(*camera);
}

void UpdateFlareBrightness(const FlareVisibility& flare, const Vector3f& cameraPosition, float farClip, int32_t scene, float dt)
{
    const Vector3f& p = flare.viewportPoint;
    const bool candidate = p.x > 0.0f && p.x < 1.0f && p.y > 0.0f && p.y < 1.0f && (flare.directional || p.z < farClip);
    float target = candidate ? 1.0f : 0.0f;
    IRaycast* raycast = GetIRaycast();
    if (candidate && raycast != nullptr)
    {
        Vector3f direction;
        float distance;
        if (flare.directional)
        {
            direction = -flare.position;
            distance = kDirectionalRayLength;
        }
        else
        {
            const Vector3f toFlare = flare.position - cameraPosition;
            distance = Magnitude(toFlare);
            direction = distance > 0.0f ? toFlare / distance : Vector3f(0.0f, 0.0f, 1.0f);
        }
        if (raycast->Raycast(scene, cameraPosition, direction, distance, ~flare.ignoredLayers))
            target = 0.0f;
    }
    float& b = *flare.brightness;
    if (target > b)
        b = std::min(b + flare.fadeSpeed * dt, 1.0f);
    else if (target < b)
        b = std::max(b - 0.5f * flare.fadeSpeed * dt, 0.0f);
}

void FlareImageRect(int32_t image, int32_t layout, float tx, float ty, float rect[4])
{
    float& umin = rect[0];
    float& vmin = rect[1];
    float& umax = rect[2];
    float& vmax = rect[3];
    if (layout >= 2)
    {
        // An N x N grid, rows counted from the top.
        const int32_t n = layout - 1;
        const float col = float(image % n), row = float(image / n), size = float(n);
        umin = col / size + tx;
        umax = (col + 1.0f) / size - tx;
        vmax = 1.0f - (row / size + ty);
        vmin = 1.0f - ((row + 1.0f) / size - ty);
        return;
    }
    if (image == 0)
    {
        // The top half: with layout 1 without insets at its outer edges.
        umin = layout == 0 ? tx : 0.0f;
        umax = 1.0f - tx;
        vmin = 0.5f + ty;
        vmax = layout == 0 ? 1.0f - ty : 1.0f;
        return;
    }
    if (layout == 0)
    {
        // Images 1-4: the bottom half's quarters, odd images left, images 1-2 in the upper row.
        const float left = (image & 1) != 0 ? 0.0f : 0.5f;
        const float top = image <= 2 ? 0.5f : 0.25f;
        umin = left + tx;
        umax = left + 0.5f - tx;
        vmax = top - ty;
        vmin = top - 0.25f + ty;
        return;
    }
    if (image <= 2)
    {
        umin = 0.0f;
        umax = 0.5f - tx;
        vmin = image == 1 ? 0.25f + ty : ty;
        vmax = image == 1 ? 0.5f : 0.25f;
        return;
    }
    // Images 3 on: a two-wide grid of 0.25 x 0.125 cells in the right half of the bottom half.
    const float left = (image & 1) != 0 ? 0.5f : 0.75f;
    const float top = 0.5f - 0.125f * float((image - 3) / 2);
    umin = left + tx;
    umax = left + 0.25f - tx;
    vmax = top - ty;
    vmin = top - 0.125f + ty;
}

FlareManager::~FlareManager()
{
    for (FlareEntry& entry : m_Entries)
        SetTransform(entry, nullptr);
}

void FlareManager::SetTransform(FlareEntry& entry, Transform* transform)
{
    SetTrackedTransform(entry.transform, transform, s_HierarchySystems[entry.hierarchySystem & 1]);
}

int32_t FlareManager::AddFlare(int32_t hierarchySystem)
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (!m_Entries[i].used)
        {
            m_Entries[i].used = true;
            for (auto& camera : m_CameraBrightness)
                camera.second[i] = 0.0f;
            return int32_t(i);
        }
    FlareEntry entry;
    entry.hierarchySystem = hierarchySystem;
    m_Entries.push_back(entry);
    for (auto& camera : m_CameraBrightness)
        camera.second.push_back(0.0f);
    return int32_t(m_Entries.size() - 1);
}

void FlareManager::UpdateFlare(int32_t index, Object& flare, Transform& transform, bool directional, const ColorRGBAf& color, uint32_t layerMask,
                               uint32_t ignoredLayers, float brightness, float fadeSpeed)
{
    if (index < 0 || size_t(index) >= m_Entries.size())
        return;
    FlareEntry& entry = m_Entries[index];
    entry.used = true;
    SetTransform(entry, &transform);
    entry.flare = flare.GetInstanceID();
    entry.directional = directional;
    entry.color = color;
    entry.layerMask = layerMask;
    entry.ignoredLayers = ignoredLayers;
    entry.brightness = brightness;
    entry.fadeSpeed = fadeSpeed;
}

void FlareManager::FreeFlare(int32_t index)
{
    if (index < 0 || size_t(index) >= m_Entries.size())
        return;
    SetTransform(m_Entries[index], nullptr);
    m_Entries[index].used = false;
}

void FlareManager::AddCamera(Camera& camera)
{
    dynamic_array<float>& brightness = m_CameraBrightness.insert_or_assign(&camera, dynamic_array<float>(kMemRenderer)).first->second;
    brightness.resize_initialized(m_Entries.size(), 0.0f);
}

void FlareManager::RemoveCamera(Camera& camera)
{
    m_CameraBrightness.erase(&camera);
}

const dynamic_array<float>* FlareManager::GetCameraBrightness(const Camera& camera) const
{
    const auto found = m_CameraBrightness.find(&camera);
    return found != m_CameraBrightness.end() ? &found->second : nullptr;
}

void FlareManager::UpdateVisibility(Camera& camera, float dt)
{
    const auto found = m_CameraBrightness.find(&camera);
    if (found == m_CameraBrightness.end())
        return;
    dynamic_array<float>& brightness = found->second;
    const Vector3f cameraPosition = camera.GetPosition();
    const float farClip = camera.GetFar();
    const int32_t scene = camera.GetGameObject() != nullptr ? camera.GetGameObject()->GetSceneHandle() : -1;
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        FlareEntry& entry = m_Entries[i];
        if (!entry.used || entry.transform == nullptr)
            continue;
        entry.position = entry.directional ? entry.transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)) : entry.transform->GetPosition();
        const Vector3f point = entry.directional ? cameraPosition + entry.position : entry.position;
        const FlareVisibility visibility{
            &brightness[i], camera.WorldToViewportPoint(point), entry.position, entry.fadeSpeed, entry.ignoredLayers, entry.directional};
        UpdateFlareBrightness(visibility, cameraPosition, farClip, scene, dt);
    }
}

FlareManager* GetFlareManagerPtr()
{
    return s_FlareManager;
}

void InitializeFlareManager()
{
    if (s_FlareManager != nullptr)
        return;
    s_FlareManager = VZ_NEW(FlareManager, kMemRenderer)();
    RegisterTransformReplacementSystems("s_HierarchySystemFlareTransformReplacement%d", &FlareManager::OnTransformsReplaced, s_HierarchySystems);
    SetLightFlareRegistry(s_FlareManager);
}

void CleanupFlareManager()
{
    if (s_FlareManager == nullptr)
        return;
    SetLightFlareRegistry(nullptr);
    VZ_DELETE(s_FlareManager, kMemRenderer);
    s_FlareManager = nullptr;
    UnregisterTransformReplacementSystems(s_HierarchySystems);
}

void FlareManager::OnTransformsReplaced(const TransformAccess* transforms, size_t count)
{
    if (s_FlareManager == nullptr)
        return;
    for (size_t i = 0; i < count; ++i)
    {
        Transform* transform = GetTransformFromAccess(transforms[i]);
        GameObject* gameObject = transform != nullptr ? transform->GetGameObject() : nullptr;
        const Light* light = gameObject != nullptr ? gameObject->QueryComponent<Light>() : nullptr;
        if (light == nullptr || light->GetFlareHandle() < 0 || size_t(light->GetFlareHandle()) >= s_FlareManager->m_Entries.size())
            continue;
        s_FlareManager->m_Entries[light->GetFlareHandle()].transform = transform;
    }
}
