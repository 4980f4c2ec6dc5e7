#pragma once
// What the UI reads of the textures, meshes and shaders other subsystems own, and of the active
// render pipeline: the small face those subsystems install once they exist. Until one is installed
// no object reads as a texture or a mesh, no shader is found by name and there is no render
// pipeline. Main thread.
#include <cstdint>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Object;
class Material;
class Shader;
class SharedMeshData;

namespace UI
{
// The values a canvas renderer takes from its main texture.
struct CanvasTextureInfo
{
    TextureID textureID;
    // Pixel size of the texture's data.
    int32_t width = 0;
    int32_t height = 0;
    // 1 / width and 1 / height (1, 1 for a texture without size).
    float texelWidth = 1.0f;
    float texelHeight = 1.0f;
    // A 2D texture of format Alpha8 (one byte per pixel).
    bool alphaOnly = false;
};

class CanvasAssetServices
{
public:
    virtual ~CanvasAssetServices() = default;

    // False when the object is not a texture.
    virtual bool GetTextureInfo(Object& texture, CanvasTextureInfo& out) = 0;

    // Meshes: false from IsMesh for any other object; the other queries take a mesh.
    virtual bool IsMesh(Object& object) = 0;
    virtual bool IsMeshReadable(Object& mesh) = 0;
    virtual int32_t GetSubMeshCount(Object& mesh) = 0;
    // The mesh's local box (centre, extent).
    virtual AABB GetMeshLocalBounds(Object& mesh) = 0;
    // The mesh's shared geometry with one more reference, which the caller owns.
    virtual SharedMeshData* AcquireSharedMeshData(Object& mesh) = 0;

    // The build's shader of that name, trying the name's alias too; null when there is none.
    virtual Shader* FindShader(const core::string& name) = 0;
    // The active render pipeline's default material of that kind; null without a pipeline.
    virtual Material* GetRenderPipelineDefaultMaterial(int32_t kind) = 0;
};

// Null until installed; installing null removes the services.
CanvasAssetServices* GetCanvasAssetServices();
void SetCanvasAssetServices(CanvasAssetServices* services);
}
