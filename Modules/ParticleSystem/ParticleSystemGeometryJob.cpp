/*
 * Turns the particles of one system into vertices for one camera, as quads or as meshes. On the
 * main thread FillJobParams copies camera, transform and renderer settings into the job, so the
 * worker steps read those from the record. RunParticleGeometryJob then takes scratch memory,
 * finishes the parameters, sorts, fills colours and frames, picks a writer and runs it.
 * ReleaseJobRecord comes last, because the particles and modules are held by a reference count
 * that the writers still depend on. The parameters are finished in place, so a filled record is
 * good for one run.
 */
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Modules/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Modules/ParticleSystem/Modules/UVModule.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemBillboardWriters.h"
#include "Modules/ParticleSystem/ParticleSystemGeometryJobScheduling.h"
#include "Modules/ParticleSystem/ParticleSystemMeshWriters.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Modules/ParticleSystem/ParticleSystemSorting.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Threads/Mutex.h"

// Inverts the upper three rows of an affine matrix; the bottom row is not read and comes out as 0,
// 0, 0, 1. The basis is first divided by the root mean square length of its columns, so that the
// determinant test judges its shape and not its scale. A uniform scale of 0.001 has a determinant
// of 1e-9, which would fail the 1e-6 test, but after the division it is 1.
Matrix4x4f ParticleAffineInverse(const Matrix4x4f& m)
{
    Matrix4x4f out;
    out.SetIdentity();
    const Vector3f columns[3] = {Vector3f(m[0], m[1], m[2]), Vector3f(m[4], m[5], m[6]), Vector3f(m[8], m[9], m[10])};
    const float meanSquare = (SqrMagnitude(columns[0]) + SqrMagnitude(columns[1]) + SqrMagnitude(columns[2])) / 3.0f;
    Matrix3x3f inverse{};
    // A basis this close to zero has no inverse: the 3x3 part stays zero, and so does the
    // translation computed from it below.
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
            // A nearly flat basis would make 1 / det blow up, so it is left to the general Invert.
            inverse = basis;
            inverse.Invert();
        }
        // The inverse of s * B is the inverse of B divided by s, so the scale taken out above is
        // applied here once more as a division.
        for (float& value : inverse.m_Data)
            value *= invScale;
    }
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out.Get(r, c) = inverse.Get(r, c);
    // The inverse of x -> Mx + t is x -> M'x - M't, with M' the inverse of M. With a uniform scale
    // of 2 and a position of (2, 0, 0), M' scales by 0.5 and the new position is (-1, 0, 0).
    const Vector3f position = inverse.MultiplyVector3(m.GetPosition());
    out.Get(0, 3) = -position.x;
    out.Get(1, 3) = -position.y;
    out.Get(2, 3) = -position.z;
    return out;
}

// ---------------------------------------------------------------------------------------------
// Main thread: the parameters of one system's job

void ComputeSizeLimits(float minSize, float maxSize, float systemScaleX, const ParticleCullContext& context, float perspective[2],
                       float orthographic[2])
{
    // The floor keeps a zero or negative scale from dividing by zero or flipping the limits; fmax
    // also replaces a NaN scale by 1e-5.
    const float k = std::fmax(systemScaleX, 1e-5f);
    const float a = minSize / k;
    const float b = maxSize / k;
    float* used = context.orthographic ? orthographic : perspective;
    float* unused = context.orthographic ? perspective : orthographic;
    // With a maximum of 0.5, a scale of 2 and a projection width of 10, an orthographic camera
    // gets 0.25 * 10 = 2.5. A perspective camera with width 2 and far clip 1000 gets 0.25 * -0.002
    // = -0.0005, so perspective limits are negative for positive sizes.
    const float factor = context.orthographic ? context.projectionWidth : -context.projectionWidth / context.farClip;
    used[0] = a * factor;
    used[1] = b * factor;
    unused[0] = unused[1] = 0.0f;
    // An infinite or NaN limit, as from an infinite size or a far clip of 0, is replaced: the
    // minimum by 0, the maximum by -1.
    if (!std::isfinite(used[0]))
        used[0] = 0.0f;
    if (!std::isfinite(used[1]))
        used[1] = -1.0f;
}

uint32_t TextureSheetGeometryFlags(bool enabled, bool spriteMode, int32_t tilesX, int32_t tilesY, uint32_t uvChannelMask)
{
    // The tile counts and the channel mask are packed even when the sheet is disabled; only the
    // active flag below depends on that. Counts too large for their mask lose their high bits.
    uint32_t flags = (uint32_t(tilesX) & kGeometryTilesXMask) | ((uint32_t(tilesY) & kGeometryTilesYMask) << kGeometryTilesYShift) |
                     ((uvChannelMask & kGeometryUVChannelMask) << kGeometryUVChannelShift);
    // A 1 x 1 grid shows the whole texture and needs no sheet, unless sprites supply the
    // rectangles. An empty channel mask also leaves the flag off.
    if (enabled && (uvChannelMask & kGeometryUVChannelMask) != 0 && (tilesX > 1 || tilesY > 1 || spriteMode))
        flags |= kGeometryTextureSheetActive;
    return flags;
}

void FillJobParams(const ParticleSystemRenderer& renderer, const ParticleSystem& system, const ParticleCullContext& context,
                   ParticleGeometryParams& params, ParticleRendererSettings& settings, bool forShadowCasters)
{
    const ParticleRendererSettings& stored = renderer.GetSettings();
    // A full copy, so that later changes to the renderer do not reach a job already filled.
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
    // Only the third row is kept: its dot product with (x, y, z, 1) is the camera-space z of a
    // simulated position, without transforming the whole point.
    Matrix4x4f simulationToCamera;
    MultiplyMatrices3x4(context.worldToCamera, params.simulationMatrix, simulationToCamera);
    for (int c = 0; c < 4; ++c)
        params.depthRow[c] = simulationToCamera.Get(2, c);

    params.viewMatrix = context.cullingMatrix;
    for (int c = 0; c < 4; ++c)
        params.viewMatrix.Get(3, c) = 0.0f;
    params.cameraRotation = context.cameraRotation;
    params.systemRotation = state.emitterWorldRotation;
    // Clearing the bottom row above does not affect this inverse, which reads the upper three rows
    // only.
    params.cameraMatrix = ParticleAffineInverse(params.viewMatrix);
    // Still as the context gives it; PrepareJobForWriting turns it by viewMatrix on the worker.
    params.cameraVelocity = context.cameraVelocity;
    params.systemScale = state.emitterScale;
    params.nearClip = context.nearClip;

    uint32_t flags = 0;
    if (stored.applyActiveColorSpace && GetActiveColorSpace() == kLinearColorSpace)
        flags |= kGeometryLinearColors;
    if (context.orthographic)
        flags |= kGeometryOrthographic;
    // Reads systemScale, so it has to come after that is set. Only the x scale counts towards the
    // limits.
    ComputeSizeLimits(
        stored.minParticleSize, stored.maxParticleSize, params.systemScale.x, context, params.perspectiveSizeLimits, params.orthographicSizeLimits);
    if (forShadowCasters)
        flags |= kGeometryForShadowCasters;

    const UVModule& sheet = modules.uv;
    const bool spriteMode = sheet.m_Mode == UVModule::kSprites;
    flags |= TextureSheetGeometryFlags(sheet.GetEnabled(), spriteMode, sheet.m_TilesX, sheet.m_TilesY, uint32_t(sheet.m_UVChannelMask));
    // Unlike the test in RunParticleGeometryJob, spriteMode here does not look at whether the
    // sheet is enabled; the flags get that separately.
    params.frameCount = TextureSheetFrameCount(spriteMode, sheet.m_TilesX, sheet.m_TilesY, int32_t(sheet.m_Sprites.size()));
    if (modules.shape.GetEnabled() && modules.shape.alignToDirection)
        flags |= kGeometryShapeAlignsToDirection;
    if (stored.flip.x != 0.0f || stored.flip.y != 0.0f || stored.flip.z != 0.0f)
        flags |= kGeometryFlipped;
    // Not simply the opposite of worldSpace: a value other than 0 or 1 uses the localToWorld
    // matrix but does not set this flag.
    if (main.m_MoveWithTransform == 0)
        flags |= kGeometryLocalSimulation;
    params.geometryFlags = flags;
}

// ---------------------------------------------------------------------------------------------
// Worker: the job's steps in the order they run

// 1. The scratch arrays, with frames where the texture sheet's frames are used.
bool UsesTextureSheetFrames(const ParticleSystemModules& modules)
{
    // The channel mask is not tested here, so frames can be computed although
    // TextureSheetGeometryFlags leaves the sheet inactive.
    const UVModule& uv = modules.uv;
    return uv.GetEnabled() && (uv.m_TilesX > 1 || uv.m_TilesY > 1 || uv.m_Mode == UVModule::kSprites);
}

// The size of the single block that Acquire splits up, with the count rounded up to a multiple of
// 4. For 5 particles with frames and sorting, m is 8 and the block is 12 * 8 + 8 * 8 = 160 bytes.
// A change to the layout in Acquire has to be matched here.
size_t ParticleScratch::Bytes(size_t count, bool withFrames, bool withSorting)
{
    const size_t m = RoundUpToMultiple(count, 4);
    return (withFrames ? 12 : 8) * m + (withSorting ? 8 * m : 0);
}

void ParticleScratch::Acquire(size_t count, bool withFrames, bool withSorting)
{
    rounded = RoundUpToMultiple(count, 4);
    const size_t bytes = Bytes(count, withFrames, withSorting);
    // With no particles there is no block and the array pointers below stay null too, so users of
    // the arrays check the count or the pointer first.
    block = bytes == 0 ? nullptr : VZ_MALLOC_ALIGNED(kMemTempJobAlloc, bytes, 16);
    uint8_t* cursor = static_cast<uint8_t*>(block);
    colors = reinterpret_cast<ColorRGBA32*>(cursor);
    // For 5 particles, rounded to 8, colours start at byte 0, frames at 32 and sort pairs at 64,
    // or at 32 when there are no frames.
    cursor += 4 * rounded;
    frames = withFrames ? reinterpret_cast<float*>(cursor) : nullptr;
    cursor += withFrames ? 4 * rounded : 0;
    sortPairs = withSorting ? reinterpret_cast<ParticleSortPair*>(cursor) : nullptr;
}

void ParticleScratch::Release()
{
    // The three arrays lie inside this block, so one free covers them. Resetting the object
    // afterwards makes a second Release do nothing.
    if (block != nullptr)
        VZ_FREE(kMemTempJobAlloc, block);
    *this = ParticleScratch();
}

// 2. The parameters finished: camera velocity, sorting, quad axes, normal bend.
void ComputeQuadAxes(const Matrix4x4f& viewMatrix, uint16_t renderMode, Vector3f& axisA, Vector3f& axisB)
{
    // Vertical billboards stand upright: axisB is the world y axis in view space, and axisA is
    // built from a horizontal vector at right angles to c. With an identity view matrix c is (0,
    // 0, 1), axisA is (1, 0, 0) and axisB is (0, 1, 0).
    if (renderMode == kParticleRenderVerticalBillboard)
    {
        const Vector3f c = viewMatrix.MultiplyVector3(Vector3f(0, 0, 1));
        const float length = c.x * c.x + c.z * c.z;
        // length is a squared length. It vanishes when c points straight along y, where no
        // horizontal direction is defined; a zero axis then replaces the division by zero.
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
    // Every other render mode gets axes in the world's xz plane, turned into view space.
    axisA = viewMatrix.MultiplyVector3(Vector3f(-1, 0, 0));
    axisB = viewMatrix.MultiplyVector3(Vector3f(0, 0, 1));
}

float ComputeNormalBend(float normalDirection, uint16_t renderMode)
{
    // A normalDirection of 0 to 1 is an angle of 0 to 90 degrees, with 0.017453292 converting
    // degrees to radians. A value of 0 gives 1 and a value of 1 gives about 0; at 0.5 the cosine
    // is 0.707, which the billboard factor, the square root of one half, lowers to 0.5.
    return std::cos(normalDirection * 90.0f * 0.017453292f) * (renderMode == kParticleRenderBillboard ? 0.70710677f : 1.0f);
}

void PrepareJobForWriting(const ParticleSystemParticles& particles, ParticleGeometryParams& params, const ParticleRendererSettings& settings,
                          ParticleSortPair* sortPairs)
{
    // Overwrites its own input, so a second call on the same parameters would turn the velocity
    // twice.
    params.cameraVelocity = params.viewMatrix.MultiplyVector3(params.cameraVelocity);
    // The pairs are null for an empty system even when a sort mode is set, hence the second test.
    if (settings.sortMode != kParticleSortNone && sortPairs != nullptr)
        SortParticles(params, particles, settings.sortMode, sortPairs);
    ComputeQuadAxes(params.viewMatrix, settings.renderMode, params.axisA, params.axisB);
    params.normalBend = ComputeNormalBend(settings.normalDirection, settings.renderMode);
}

// 3. The colours and 4. the texture-sheet frames.
namespace
{
// Colours from the start colours through the colour modules, to linear when asked.
void FillColors(const ParticleSystemModules& modules, const ParticleSystemParticles& particles, bool linear, ColorRGBA32* colors, size_t rounded)
{
    const size_t n = particles.GetCount();
    if (n == 0)
        return;
    // Copies the padding up to the rounded count as well, but not past what the array has
    // allocated: 5 particles copy 8 colours if the capacity is at least 8.
    std::memcpy(colors, particles.m_StartColor.data(), std::min(rounded, particles.m_StartColor.capacity()) * sizeof(ColorRGBA32));
    if (modules.color.GetEnabled())
        modules.color.Update(particles, colors);
    if (modules.colorBySpeed.GetEnabled())
        modules.colorBySpeed.Update(particles, colors);
    if (!linear)
        return;
    // Runs after both colour modules, so they work on the unconverted values. Only real particles
    // are converted, not the padding, and alpha is kept as it is.
    for (size_t i = 0; i < n; ++i)
    {
        ColorRGBA32& c = colors[i];
        const auto convert = [](uint8_t v) { return uint8_t(std::lround(GammaToLinearSpace(float(v) / 255.0f) * 255.0f)); };
        c = ColorRGBA32(convert(c.r), convert(c.g), convert(c.b), c.a);
    }
}

// The texture-sheet frame of every particle. The sheet's curves keep caches that one thread at a
// time may fill; jobs of one system for several cameras run at once.
void WriteSheetFrames(const ParticleSystemModules& modules, const ParticleSystemParticles& particles, float* frames, int32_t meshCount)
{
    // One lock for the whole process, not one per system, so jobs of unrelated systems also wait
    // for each other here. An early return added before Unlock would block them for good.
    static Mutex s_SheetLock;
    s_SheetLock.Lock();
    modules.uv.WriteSheetPositions(particles, frames, meshCount);
    s_SheetLock.Unlock();
}
} // namespace

// 5. The writer, called by the job after steps 1 to 4.
bool NeedsGeneralQuads(const Vector3f& pivot, bool uses3DSize, bool spriteSheet)
{
    // Compares the squared pivot length, so the threshold is a length of about 0.0032: a pivot of
    // 0.003 on one axis gives 9e-6 and counts as none, one of 0.01 gives 1e-4 and needs the
    // general writer.
    return pivot.x * pivot.x + pivot.y * pivot.y + pivot.z * pivot.z > 1e-5f || uses3DSize || spriteSheet;
}

// Chooses the writer from the mesh count first, then the render mode, then the alignment. With at
// least one mesh the render mode, the 3D rotation and general are not looked at. The simple
// variants are chosen only when NeedsGeneralQuads found no pivot, 3D size or sprites.
ParticleWriter SelectParticleWriter(const ParticleRendererSettings& settings, int32_t meshCount, bool uses3DRotation, bool general,
                                    uint32_t geometryFlags)
{
    const bool shadows = (geometryFlags & kGeometryForShadowCasters) != 0;
    const int32_t alignment = settings.renderAlignment;
    const auto pick = [general](ParticleWriter full, ParticleWriter simple) { return general ? full : simple; };
    if (meshCount >= 1)
    {
        const bool multi = meshCount > 1;
        switch (alignment)
        {
            case kParticleAlignWorld: return multi ? kWriteMultiMeshParticlesWorld : kWriteMeshParticlesWorld;
            case kParticleAlignLocal: return multi ? kWriteMultiMeshParticlesLocal : kWriteMeshParticlesLocal;
            case kParticleAlignVelocity: return multi ? kWriteMultiMeshParticlesVelocity : kWriteMeshParticlesVelocity;
            case kParticleAlignFacing:
                // Facing is not used for shadow casters; they fall through to the view-aligned
                // writer, as do alignments not listed here.
                if (!shadows)
                    return multi ? kWriteMultiMeshParticlesFacing : kWriteMeshParticlesFacing;
                [[fallthrough]];
            default: return multi ? kWriteMultiMeshParticlesView : kWriteMeshParticlesView;
        }
    }
    switch (settings.renderMode)
    {
        case kParticleRenderBillboard:
            if (alignment == kParticleAlignVelocity)
                return uses3DRotation ? pick(kWriteVelocityBillboardQuads3D, kWriteVelocityBillboardQuads3DSimple)
                                      : pick(kWriteVelocityBillboardQuads, kWriteVelocityBillboardQuadsSimple);
            // In a shadow pass a facing billboard drops to the plain billboard writers below, like
            // the meshes above.
            if (alignment == kParticleAlignFacing && !shadows)
                return uses3DRotation ? pick(kWriteFacingBillboardQuads3D, kWriteFacingBillboardQuads3DSimple)
                                      : pick(kWriteFacingBillboardQuads, kWriteFacingBillboardQuadsSimple);
            return uses3DRotation ? pick(kWriteBillboardQuads3D, kWriteBillboardQuads3DSimple)
                                  : pick(kWriteBillboardQuads, kWriteBillboardQuadsSimple);
        // These three modes ignore both alignment and 3D rotation.
        case kParticleRenderStretched: return pick(kWriteStretchedQuads, kWriteStretchedQuadsSimple);
        case kParticleRenderHorizontalBillboard: return pick(kWriteHorizontalQuads, kWriteHorizontalQuadsSimple);
        case kParticleRenderVerticalBillboard: return pick(kWriteVerticalQuads, kWriteVerticalQuadsSimple);
        // Reached by a render mode not listed above when there are no meshes; the job then fills
        // the vertices with zeros.
        default: return kParticleWriterNone;
    }
}

// Maps a writer to its quad kind. kQuadWriterKindCount means "not a quad writer" and covers the
// mesh writers and kParticleWriterNone. A new quad writer needs a case here, or the job would send
// it to the mesh path or clear the vertices instead.
QuadWriterKind QuadWriterKindOf(ParticleWriter writer)
{
    switch (writer)
    {
        case kWriteBillboardQuads3D: return kQuadBillboard3D;
        case kWriteBillboardQuads3DSimple: return kQuadBillboard3DSimple;
        case kWriteFacingBillboardQuads3D: return kQuadFacing3D;
        case kWriteFacingBillboardQuads3DSimple: return kQuadFacing3DSimple;
        case kWriteVelocityBillboardQuads3D: return kQuadVelocity3D;
        case kWriteVelocityBillboardQuads3DSimple: return kQuadVelocity3DSimple;
        case kWriteBillboardQuads: return kQuadBillboard;
        case kWriteBillboardQuadsSimple: return kQuadBillboardSimple;
        case kWriteFacingBillboardQuads: return kQuadFacing;
        case kWriteFacingBillboardQuadsSimple: return kQuadFacingSimple;
        case kWriteVelocityBillboardQuads: return kQuadVelocity;
        case kWriteVelocityBillboardQuadsSimple: return kQuadVelocitySimple;
        case kWriteStretchedQuads: return kQuadStretched;
        case kWriteStretchedQuadsSimple: return kQuadStretchedSimple;
        case kWriteHorizontalQuads: return kQuadHorizontal;
        case kWriteHorizontalQuadsSimple: return kQuadHorizontalSimple;
        case kWriteVerticalQuads: return kQuadVertical;
        case kWriteVerticalQuadsSimple: return kQuadVerticalSimple;
        default: return kQuadWriterKindCount;
    }
}

void RunParticleGeometryJob(ParticleGeometryJob& job, uint8_t* vertices, uint8_t* indices)
{
    // Leaves without touching the record; dropping its references is up to the caller, which does
    // so whether or not anything was written.
    if (job.particles == nullptr || vertices == nullptr)
        return;
    const ParticleSystemParticles& particles = *job.particles;
    const ParticleSystemModules& modules = *job.modules;
    const bool frames = UsesTextureSheetFrames(modules);
    ParticleScratch scratch;
    scratch.Acquire(particles.GetCount(), frames, job.settings.sortMode != 0);

    // Comes before the writers, which take the axes, the normal bend and the turned velocity from
    // job.params.
    PrepareJobForWriting(particles, job.params, job.settings, scratch.sortPairs);
    FillColors(modules, particles, (job.params.geometryFlags & kGeometryLinearColors) != 0, scratch.colors, scratch.rounded);
    // Null when the sheet is not in use, and also when there are no particles.
    if (scratch.frames != nullptr)
        WriteSheetFrames(modules, particles, scratch.frames, job.meshInfo.meshCount);

    // The enabled test matters: a disabled sheet may still have sprite mode stored, and must not
    // force the general quad writers.
    const bool spriteMode = modules.uv.GetEnabled() && modules.uv.m_Mode == UVModule::kSprites;
    const bool general = NeedsGeneralQuads(job.settings.pivot, particles.m_Uses3DSize, spriteMode);
    const ParticleWriter writer =
        SelectParticleWriter(job.settings, job.meshInfo.meshCount, particles.m_Uses3DRotation, general, job.params.geometryFlags);
    // Four vertices per particle, with the count rounded up to 4: 5 particles at a stride of 24
    // give 4 * 8 * 24 = 768 bytes. When no writer is found the destination must have room for the
    // padding too.
    const size_t vertexBytes = 4 * RoundUpToMultiple(particles.GetCount(), 4) * job.settings.vertexStride;
    const QuadWriterKind kind = QuadWriterKindOf(writer);
    if (kind != kQuadWriterKindCount)
        WriteQuads(kind, QuadWriterArgs{vertices, job.params, job.settings, particles, scratch, job.sprites, job.spriteCount, spriteMode});
    else if (job.meshInfo.meshCount >= 1)
    {
        const MeshSheetInputs sheet{job.params.frameCount, job.params.geometryFlags, scratch.frames, spriteMode, job.sprites, job.spriteCount};
        WriteMeshParticles(
            job.meshInfo, job.params, particles, scratch, job.settings, sheet, vertices, indices, GetGraphicsCaps().has32BitIndexBuffer);
    }
    else
        std::memset(vertices, 0, vertexBytes); // no writer: quads collapse to the origin, never unwritten memory
    scratch.Release();
}

// 6. The references dropped.
void DropParticleReference(ParticleSystemParticles*& particles, ParticleSystemModules*& modules, MemLabelId label)
{
    // Release returns true for the last reference. The modules have no count of their own here and
    // are deleted together with the particles, so the two must be handed over as a pair.
    if (particles != nullptr && particles->Release())
    {
        VZ_DELETE(particles, label);
        VZ_DELETE(modules, label);
    }
    particles = nullptr;
    modules = nullptr;
}

void ReleaseJobRecord(ParticleGeometryJob& job)
{
    // A null particle pointer marks a record that is empty or already released, which makes a
    // second call harmless. Mesh data or sprites in a record without particles would not be freed
    // here.
    if (job.particles == nullptr)
        return;
    job.meshInfo.Release();
    if (job.sprites != nullptr)
        VZ_FREE(kMemTempJobAlloc, job.sprites);
    job.sprites = nullptr;
    // Comes last because it nulls the pointer that the test at the top relies on.
    DropParticleReference(job.particles, job.modules, job.memLabel);
}

// ---------------------------------------------------------------------------------------------
// The elements of a job group: the shared quad index list or one record; the instancing job.

void WriteSharedQuadIndices(uint16_t* indices, uint32_t quads)
{
    for (uint32_t k = 0; k < quads; ++k)
    {
        // Each quad uses four vertices and two triangles that share the diagonal: quad 1 has b = 4
        // and writes 4, 5, 6 and 4, 6, 7. The 16-bit indices reach up to 16384 quads, whose last
        // vertex is 65535.
        const uint16_t b = uint16_t(4 * k);
        uint16_t* out = indices + 6 * k;
        out[0] = b, out[1] = uint16_t(b + 1), out[2] = uint16_t(b + 2);
        out[3] = b, out[4] = uint16_t(b + 2), out[5] = uint16_t(b + 3);
    }
}

void RunGeometryJobElement(ParticleGeometryJob& job, uint8_t* vertices, uint8_t* indices, uint32_t indexCount)
{
    // The pointers tell the kind of element: indices without vertices mean the shared list, where
    // 12 indices make 2 quads, and vertices mean a particle record, with or without its own
    // indices.
    if (indices != nullptr && vertices == nullptr)
        WriteSharedQuadIndices(reinterpret_cast<uint16_t*>(indices), indexCount / 6);
    else if (vertices != nullptr)
        RunParticleGeometryJob(job, vertices, indices);
    // Runs for each kind of element, even with no destination at all, so references are dropped
    // when nothing is drawn.
    ReleaseJobRecord(job);
}

void RunInstancingJob(void* data)
{
    ParticleInstancingJob* instancing = static_cast<ParticleInstancingJob*>(data);
    // Passes no index destination; only vertex data is written for instancing.
    RunParticleGeometryJob(instancing->job, static_cast<uint8_t*>(instancing->destination), nullptr);
    ReleaseJobRecord(instancing->job);
    // This function owns the block behind data. The record is released first, while it still
    // exists; then the destructor is called by hand, since VZ_FREE only returns the memory. The
    // pointer is dead after this.
    instancing->~ParticleInstancingJob();
    VZ_FREE(kMemTempJobAlloc, instancing);
}
