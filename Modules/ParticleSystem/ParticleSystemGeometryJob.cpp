#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include <cmath>
#include "Modules/ParticleSystem/Modules/UVModule.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Modules/ParticleSystem/ParticleSystemSorting.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Misc/PlayerSettings.h"

Matrix4x4f ParticleAffineInverse(const Matrix4x4f& m)
{
    Matrix4x4f out;
    out.SetIdentity();
    const Vector3f columns[3] = {Vector3f(m[0], m[1], m[2]), Vector3f(m[4], m[5], m[6]), Vector3f(m[8], m[9], m[10])};
    const float meanSquare = (SqrMagnitude(columns[0]) + SqrMagnitude(columns[1]) + SqrMagnitude(columns[2])) / 3.0f;
    Matrix3x3f inverse{};
    if (meanSquare >= 1e-30f)
    {
        const float scale = std::sqrt(meanSquare);
        const float invScale = 1.0f / scale;
        Matrix3x3f basis;
        basis.SetBasisColumns(columns[0] * invScale, columns[1] * invScale, columns[2] * invScale);
        const float det = basis.Determinant();
        if (std::fabs(det) > 1e-6f)
        {
            // The adjugate over the determinant.
            const auto a = [&](int r, int c) { return basis.Get(r, c); };
            const float invDet = 1.0f / det;
            inverse.Get(0, 0) = (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) * invDet;
            inverse.Get(0, 1) = (a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2)) * invDet;
            inverse.Get(0, 2) = (a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1)) * invDet;
            inverse.Get(1, 0) = (a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2)) * invDet;
            inverse.Get(1, 1) = (a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0)) * invDet;
            inverse.Get(1, 2) = (a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2)) * invDet;
            inverse.Get(2, 0) = (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0)) * invDet;
            inverse.Get(2, 1) = (a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1)) * invDet;
            inverse.Get(2, 2) = (a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0)) * invDet;
        }
        else
        {
            inverse = basis;
            inverse.Invert();
        }
        for (float& value : inverse.m_Data)
            value *= invScale;
    }
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out.Get(r, c) = inverse.Get(r, c);
    const Vector3f position = inverse.MultiplyVector3(m.GetPosition());
    out.Get(0, 3) = -position.x;
    out.Get(1, 3) = -position.y;
    out.Get(2, 3) = -position.z;
    return out;
}

void ComputeQuadAxes(const Matrix4x4f& viewMatrix, uint16_t renderMode, Vector3f& axisA, Vector3f& axisB)
{
    if (renderMode == kParticleRenderVerticalBillboard)
    {
        const Vector3f c = viewMatrix.MultiplyVector3(Vector3f(0, 0, 1));
        const float length = c.x * c.x + c.z * c.z;
        if (length <= 1e-30f)
            axisA = Vector3f(0, 0, 0);
        else
        {
            const float inv = 1.0f / std::sqrt(length);
            axisA = viewMatrix.MultiplyVector3(Vector3f(c.z * inv, 0, -c.x * inv));
        }
        axisB = viewMatrix.MultiplyVector3(Vector3f(0, 1, 0));
        return;
    }
    axisA = viewMatrix.MultiplyVector3(Vector3f(-1, 0, 0));
    axisB = viewMatrix.MultiplyVector3(Vector3f(0, 0, 1));
}

float ComputeNormalBend(float normalDirection, uint16_t renderMode)
{
    return std::cos(normalDirection * 90.0f * 0.017453292f) * (renderMode == kParticleRenderBillboard ? 0.70710677f : 1.0f);
}

void ComputeSizeLimits(float minSize, float maxSize, float systemScaleX, const ParticleCullContext& context, float perspective[2],
                       float orthographic[2])
{
    const float k = std::fmax(systemScaleX, 1e-5f);
    const float a = minSize / k;
    const float b = maxSize / k;
    float* used = context.orthographic ? orthographic : perspective;
    float* unused = context.orthographic ? perspective : orthographic;
    const float factor = context.orthographic ? context.projectionWidth : -context.projectionWidth / context.farClip;
    used[0] = a * factor;
    used[1] = b * factor;
    unused[0] = unused[1] = 0.0f;
    if (!std::isfinite(used[0]))
        used[0] = 0.0f;
    if (!std::isfinite(used[1]))
        used[1] = -1.0f;
}

uint32_t TextureSheetGeometryFlags(bool enabled, bool spriteMode, int32_t tilesX, int32_t tilesY, uint32_t uvChannelMask)
{
    uint32_t flags = (uint32_t(tilesX) & kGeometryTilesXMask) | ((uint32_t(tilesY) & kGeometryTilesYMask) << kGeometryTilesYShift) |
                     ((uvChannelMask & kGeometryUVChannelMask) << kGeometryUVChannelShift);
    if (enabled && (uvChannelMask & kGeometryUVChannelMask) != 0 && (tilesX > 1 || tilesY > 1 || spriteMode))
        flags |= kGeometryTextureSheetActive;
    return flags;
}

void FillJobParams(const ParticleSystemRenderer& renderer, const ParticleSystem& system, const ParticleCullContext& context,
                   ParticleGeometryParams& params, ParticleRendererSettings& settings, bool forShadowCasters)
{
    const ParticleRendererSettings& stored = renderer.GetSettings();
    settings = stored;
    const ParticleSystemState& state = system.GetState();
    const ParticleSystemReadOnlyState& main = system.GetSettings();
    const ParticleSystemModules& modules = system.GetModules();

    // World-space systems simulate in world coordinates; the others in their transform's space.
    const bool worldSpace = main.m_MoveWithTransform == 1;
    if (worldSpace)
        params.simulationMatrix.SetIdentity();
    else
        params.simulationMatrix = state.localToWorld;
    Matrix4x4f simulationToCamera;
    MultiplyMatrices3x4(context.worldToCamera, params.simulationMatrix, simulationToCamera);
    for (int c = 0; c < 4; ++c)
        params.depthRow[c] = simulationToCamera.Get(2, c);

    params.viewMatrix = context.cullingMatrix;
    for (int c = 0; c < 4; ++c)
        params.viewMatrix.Get(3, c) = 0.0f;
    params.cameraRotation = context.cameraRotation;
    params.systemRotation = state.emitterWorldRotation;
    params.cameraMatrix = ParticleAffineInverse(params.viewMatrix);
    params.cameraVelocity = context.cameraVelocity;
    params.systemScale = state.emitterScale;
    params.nearClip = context.nearClip;

    uint32_t flags = 0;
    if (stored.applyActiveColorSpace && GetActiveColorSpace() == kLinearColorSpace)
        flags |= kGeometryLinearColors;
    if (context.orthographic)
        flags |= kGeometryOrthographic;
    ComputeSizeLimits(
        stored.minParticleSize, stored.maxParticleSize, params.systemScale.x, context, params.perspectiveSizeLimits, params.orthographicSizeLimits);
    if (forShadowCasters)
        flags |= kGeometryForShadowCasters;

    const UVModule& sheet = modules.uv;
    const bool spriteMode = sheet.m_Mode == UVModule::kSprites;
    flags |= TextureSheetGeometryFlags(sheet.GetEnabled(), spriteMode, sheet.m_TilesX, sheet.m_TilesY, uint32_t(sheet.m_UVChannelMask));
    params.frameCount = TextureSheetFrameCount(spriteMode, sheet.m_TilesX, sheet.m_TilesY, int32_t(sheet.m_Sprites.size()));
    if (modules.shape.GetEnabled() && modules.shape.alignToDirection)
        flags |= kGeometryShapeAlignsToDirection;
    if (stored.flip.x != 0.0f || stored.flip.y != 0.0f || stored.flip.z != 0.0f)
        flags |= kGeometryFlipped;
    if (main.m_MoveWithTransform == 0)
        flags |= kGeometryLocalSimulation;
    params.geometryFlags = flags;
}

void PrepareJobForWriting(const ParticleSystemParticles& particles, ParticleGeometryParams& params, const ParticleRendererSettings& settings,
                          ParticleSortPair* sortPairs)
{
    params.cameraVelocity = params.viewMatrix.MultiplyVector3(params.cameraVelocity);
    if (settings.sortMode != kParticleSortNone && sortPairs != nullptr)
        SortParticles(params, particles, settings.sortMode, sortPairs);
    ComputeQuadAxes(params.viewMatrix, settings.renderMode, params.axisA, params.axisB);
    params.normalBend = ComputeNormalBend(settings.normalDirection, settings.renderMode);
}
