/*
 * Draws a material's passes onto a cube around the camera or, through DrawSkyboxPasses, around the
 * origin. PlanSkyboxDraws turns the active sub-shader into a list of vertex ranges; both draw
 * functions start from that list, fetch the shared cube buffer and return before touching device
 * state if either is absent. They then set a world matrix and, for each range, bind the pass and
 * draw. DrawSkybox also sets the light values and, outside one stereo case, replaces the
 * projection. The buffer stays in a static until ReleaseSkyboxResources clears it.
 */
#include "Runtime/Camera/Skybox.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Lighting/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RenderUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/MeshVertexFormat.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
constexpr int32_t kFaceCount = 6;
constexpr uint32_t kVerticesPerFace = 6;
ProfilerMarker s_SkyboxMarker(kProfilerCategoryRender, "Camera.RenderSkybox");
StaticVertexFormat s_PositionFormat(0x1);
// Shared by both draw functions and not keyed by device, so it has to be released before a
// different device draws the skybox.
GfxBuffer* s_CubeBuffer = nullptr;

// Two triangles per face of the +-1 cube, faces in the order +z, -z, +y, -y, +x, -x.
void FillCube(float (*out)[3])
{
    // Corners run in the same sense on every face: the cross product of the first two edges points
    // out of the cube. For +z the edges (2, 0, 0) and (0, 2, 0) give (0, 0, 4). A face listed the
    // other way round would be culled differently from the rest.
    static const float kFaces[kFaceCount][4][3] = {
        {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
        {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
        {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},
        {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
        {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}},
        {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
    };
    // The triangles 0-1-2 and 0-2-3 share a diagonal. The draws use no index buffer, so corners 0
    // and 2 are stored twice, which makes six vertices out of four corners.
    static const int32_t kCorners[kVerticesPerFace] = {0, 1, 2, 0, 2, 3};
    for (int32_t face = 0; face < kFaceCount; ++face)
        for (uint32_t v = 0; v < kVerticesPerFace; ++v)
            for (int32_t axis = 0; axis < 3; ++axis)
                out[face * kVerticesPerFace + v][axis] = kFaces[face][kCorners[v]][axis];
}

GfxBuffer* GetCubeBuffer(GfxDevice& device)
{
    if (s_CubeBuffer != nullptr)
        return s_CubeBuffer;
    float positions[kFaceCount * kVerticesPerFace][3];
    FillCube(positions);
    GfxBufferDesc desc;
    // 36 positions of three floats, 12 bytes each, make 432 bytes. Both draw functions pass the
    // stride 12 as a literal, so a change of vertex layout has to reach them too.
    desc.size = sizeof(positions);
    desc.stride = sizeof(positions[0]);
    desc.usage = kGfxBufferTargetVertex;
    s_CubeBuffer = device.CreateBuffer(desc);
    // A failed creation leaves the static null: the caller skips its draw and the next call tries
    // again.
    if (s_CubeBuffer != nullptr)
        device.InitializeBuffer(s_CubeBuffer, positions, 0);
    return s_CubeBuffer;
}

SubShader* ActiveSubShader(const Material& material)
{
    Shader* shader = material.GetShader();
    ShaderImpl* impl = shader != nullptr ? shader->GetShaderImpl() : nullptr;
    // An index outside the list, negative ones included, gives null, which PlanSkyboxDraws turns
    // into zero draws.
    if (impl == nullptr || impl->activeSubShader < 0 || size_t(impl->activeSubShader) >= impl->subShaders.size())
        return nullptr;
    return impl->subShaders[size_t(impl->activeSubShader)];
}

// The sun of the render settings for the skybox passes: the direction towards it and its colour;
// without a sun the direction (0, 0, -1) and no light.
void SetSkyboxLight(ShaderPassContext& context)
{
    static const FastPropertyName kLightPosition("_WorldSpaceLightPos0"), kLightColor("_LightColor0");
    const RenderSettings* settings = GetRenderSettingsPtr();
    const Light* sun = settings != nullptr ? settings->m_Sun.Get() : nullptr;
    Vector4f direction(0.0f, 0.0f, -1.0f, 0.0f);
    Vector4f colour(0.0f, 0.0f, 0.0f, 0.0f);
    if (sun != nullptr)
    {
        const SharedLightData& light = sun->GetSharedLightData();
        const Vector3f forward = light.GetWorldForward();
        // The light's forward axis is the way its rays travel, so it is negated to point at the
        // sun: a sun shining straight down, (0, -1, 0), gives (0, 1, 0, 0).
        direction = Vector4f(-forward.x, -forward.y, -forward.z, 0.0f);
        colour = Vector4f(light.m_FinalColor.r, light.m_FinalColor.g, light.m_FinalColor.b, light.m_FinalColor.a);
    }
    // Both values are written with or without a sun, so the shared pass context does not keep
    // those of an earlier draw.
    context.properties.SetVector(kLightPosition.index, direction, 0);
    context.properties.SetVector(kLightColor.index, colour, 0);
}

// The camera's projection with the near plane pulled in and the far plane at infinity.
// The projection's depth rows made infinite.
Matrix4x4f MakeInfinite(Matrix4x4f projection, float nearPlane)
{
    // With a usual perspective matrix, a point at view depth d gets clip z = (1 - e)d + (e - 2)n
    // and w = d. At d = n the ratio is -1; as d grows it approaches 1 - e, so even very distant
    // points stay just inside the depth limit of 1.
    const float e = 0.000001f;
    projection.Get(2, 2) = e - 1.0f;
    projection.Get(2, 3) = nearPlane * (e - 2.0f);
    projection.Get(3, 2) = -1.0f;
    return projection;
}

Matrix4x4f InfiniteProjection(const Camera& camera, float nearPlane)
{
    Matrix4x4f projection;
    // An orthographic camera starts from the identity, so its own view size has no influence on
    // the sky; the -1 that MakeInfinite writes into the last row still makes w grow with depth.
    if (camera.GetOrthographic())
        projection = kMatrix4x4Identity;
    else
        camera.GetNonJitteredProjectionWithNear(projection, nearPlane);
    return MakeInfinite(projection, nearPlane);
}

// The skybox's world matrix: a uniform scale at the camera's position.
Matrix4x4f SkyboxWorld(const Camera& camera, float scale)
{
    Matrix4x4f world;
    world.SetScale(Vector3f(scale, scale, scale));
    const Vector3f position = camera.GetPosition();
    // The translation goes into the fourth column after the scale, so the cube stays centred on
    // the camera wherever it moves.
    world.Get(0, 3) = position.x;
    world.Get(1, 3) = position.y;
    world.Get(2, 3) = position.z;
    return world;
}
}

int32_t PlanSkyboxDraws(const Material& material, SkyboxDraw* draws, int32_t capacity)
{
    const SubShader* subShader = ActiveSubShader(material);
    if (subShader == nullptr)
        return 0;
    const int32_t passCount = subShader->GetPassCount();
    int32_t count = 0;
    // Planning stops when the array is full; with the 16 entries both callers supply, later passes
    // are not drawn.
    for (int32_t pass = 0; pass < passCount && count < capacity; ++pass)
    {
        // Exactly six passes means one per face, whatever their light modes: pass 2 gets vertices
        // 12 to 17, the +y face. The pass order therefore has to match the face order of FillCube.
        if (passCount == kFaceCount)
            draws[count++] = {pass, uint32_t(pass) * kVerticesPerFace, kVerticesPerFace};
        else
        {
            const int32_t type = subShader->GetPass(pass).m_LightMode;
            if (type == 0 || type == 1 || type == 4)
                draws[count++] = {pass, 0, kFaceCount * kVerticesPerFace};
        }
    }
    return count;
}

void DrawSkyboxPasses(Material& material, int32_t pass, float scale)
{
    GfxDevice& device = *GetGfxDevice();
    SkyboxDraw draws[16];
    const int32_t drawCount = PlanSkyboxDraws(material, draws, 16);
    GfxBuffer* cube = GetCubeBuffer(device);
    const MeshVertexFormat* format = s_PositionFormat.GetFormat();
    // An empty plan ends the call even when the caller names a pass, because the plan also shows
    // whether the material has an active sub-shader.
    if (drawCount == 0 || cube == nullptr || format == nullptr)
        return;
    const Matrix4x4f saved = device.GetWorldMatrix();
    Matrix4x4f world;
    world.SetScale(Vector3f(scale, scale, scale));
    device.SetWorldMatrix(world);
    ShaderPassContext& context = GetGlobalPassContext();
    VertexDeclaration* declaration = format->GetVertexDeclaration(device, 0x1);
    const uint32_t stride = 12;
    // One pass covers the whole cube; without one, each planned draw.
    const SkyboxDraw whole{pass, 0, kFaceCount * kVerticesPerFace};
    // A named pass bypasses the plan, so it covers all 36 vertices even in a six-pass shader.
    const SkyboxDraw* list = pass >= 0 ? &whole : draws;
    const int32_t count = pass >= 0 ? 1 : drawCount;
    for (int32_t i = 0; i < count; ++i)
    {
        // A negative result means the pass was not set up; only that draw is dropped and the loop
        // goes on.
        if (material.SetPass(list[i].pass, context, -1, 0) < 0)
            continue;
        DrawBuffersRange range;
        range.topology = kPrimitiveTriangles;
        range.firstVertex = list[i].firstVertex;
        range.vertexCount = list[i].vertexCount;
        device.DrawBuffersStereoAware(nullptr, 0, &cube, &stride, 1, &range, 1, declaration);
    }
    device.SetWorldMatrix(saved);
}

void DrawSkybox(Material& material, Camera& camera)
{
    GfxDevice& device = *GetGfxDevice();
    SkyboxDraw draws[16];
    const int32_t drawCount = PlanSkyboxDraws(material, draws, 16);
    GfxBuffer* cube = GetCubeBuffer(device);
    const MeshVertexFormat* format = s_PositionFormat.GetFormat();
    if (drawCount == 0 || cube == nullptr || format == nullptr)
        return;
    // Sampling starts after the early return, so each BeginSample and PushDebugGroup meets its
    // counterpart at the end.
    s_SkyboxMarker.BeginSample();
    device.PushDebugGroup(s_SkyboxMarker);
    {
        // The inner block bounds this object's lifetime around all the matrix changes; the
        // function has no other step that puts the matrices back.
        DeviceMVPMatricesState saved(device);
        const float far = camera.GetFar();
        const IVRDevice* xr = GetIVRDevice();
        if (xr != nullptr && camera.GetStereoEnabled() && !xr->GetDrawsSkybox())
        {
            // Inside the far plane in every direction: the eyes keep their finite projections.
            device.SetWorldMatrix(SkyboxWorld(camera, far * 0.99f * 0.57735026f));
        }
        else
        {
            // The same reduced near distance must go into the camera's projection and into
            // MakeInfinite, or the depth terms would not fit the rest of the matrix. A near plane
            // of 0.3 becomes 0.003.
            const float nearPlane = camera.GetNear() * 0.01f;
            if (device.GetState().stereoMode == 0)
            {
                // The view-projection is made when the view is set: the projection goes first.
                const Matrix4x4f view = device.GetViewMatrix();
                device.SetProjectionMatrix(InfiniteProjection(camera, nearPlane));
                device.SetViewMatrix(view);
            }
            else
            {
                for (int32_t eye = 0; eye < 2; ++eye)
                {
                    // The identity stands in for an orthographic camera, as in InfiniteProjection;
                    // each eye otherwise uses its own projection.
                    Matrix4x4f projection = kMatrix4x4Identity;
                    if (!camera.GetOrthographic())
                        camera.GetStereoProjectionWithNear(eye, projection, nearPlane);
                    SetStereoEyeMatrix(device, eye, "glstate_matrix_projection", MakeInfinite(projection, nearPlane));
                    SetStereoEyeMatrix(device, eye, "vuzad_MatrixV", camera.GetStereoViewMatrix(eye));
                }
            }
            // With a far plane of 1000 the faces are 10000 away, which works only because this
            // branch has made the projections infinite.
            device.SetWorldMatrix(SkyboxWorld(camera, far * 10.0f));
        }
        ShaderPassContext& context = GetGlobalPassContext();
        SetSkyboxLight(context);
        VertexDeclaration* declaration = format->GetVertexDeclaration(device, 0x1);
        const uint32_t stride = 12;
        for (int32_t i = 0; i < drawCount; ++i)
        {
            if (material.SetPass(draws[i].pass, context, -1, 0) < 0)
                continue;
            DrawBuffersRange range;
            range.topology = kPrimitiveTriangles;
            range.firstVertex = draws[i].firstVertex;
            range.vertexCount = draws[i].vertexCount;
            device.DrawBuffersStereoAware(nullptr, 0, &cube, &stride, 1, &range, 1, declaration);
        }
    }
    device.PopDebugGroup();
    s_SkyboxMarker.EndSample();
}

void ReleaseSkyboxResources(GfxDevice& device)
{
    if (s_CubeBuffer != nullptr)
        device.DeleteBuffer(s_CubeBuffer);
    // Clearing the pointer makes a second release harmless and lets GetCubeBuffer build a new
    // buffer instead of returning the deleted one.
    s_CubeBuffer = nullptr;
}
