/*
 * Turns a renderer's settings and its meshes into the byte layout of particle vertices and the
 * mesh data of a geometry job. DescribeLayoutMesh summarises the first mesh for
 * BuildParticleVertexLayout, which stores the effective stream list and its sizes in the settings;
 * the channels it hands out become byte offsets in ParticleChannelsToLayout. The stream list walks
 * share one rule: stop at End or after 46 entries, and report and skip ids above End.
 * BuildParticleMeshInfo takes a reference on each mesh it lists and counts vertices through
 * ChooseParticleMesh; those references are held until ParticleMeshInfo::Release.
 */
#include "Modules/ParticleSystem/ParticleSystemVertexStreams.h"
#include <algorithm>
#include <cstring>
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemRendererSettings.h"
#include "Runtime/Core/Containers/HashFunctions.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// One less than kParticleStreamListLength, so a list with 46 streams still has room for End at
// index 46.
constexpr int32_t kMaxListedStreams = 46;

// Relies on the four UV ids being consecutive in the enum.
bool IsUVStream(uint8_t id)
{
    return id >= kStreamUV && id <= kStreamUV4;
}

// Streams of four floats. They fill a whole texture-coordinate channel, so the packing below never
// has to collect them piece by piece.
bool IsFullChannelStream(uint8_t id)
{
    return id == kStreamStableRandomXYZW || id == kStreamVaryingRandomXYZW || id == kStreamCustom1XYZW || id == kStreamCustom2XYZW;
}

void ReportUnexpectedStream(uint8_t id)
{
    ReportFormatted(VZ_REPORT_UNIT, __LINE__, kModeError, 0, "Unexpected Particle System vertex stream (%d)", int(id));
}

// A second call for the same channel replaces its format and dimension; the mask bit simply stays
// set.
void SetChannel(ParticleVertexChannels& channels, int32_t channel, uint8_t format, uint8_t dimension)
{
    channels.format[channel] = format;
    channels.dimension[channel] = dimension;
    channels.mask |= 1u << channel;
}
}

uint32_t ParticleStreamSize(uint8_t id)
{
    switch (id)
    {
        case kStreamPosition:
        case kStreamNormal:
        case kStreamCenter:
        case kStreamSizeXYZ:
        case kStreamRotation3D:
        case kStreamRotationSpeed3D:
        case kStreamVelocity:
        case kStreamStableRandomXYZ:
        case kStreamVaryingRandomXYZ:
        case kStreamCustom1XYZ:
        case kStreamCustom2XYZ:
        case kStreamNoiseSumXYZ:
        case kStreamNoiseImpulseXYZ: return 12;
        case kStreamTangent:
        case kStreamStableRandomXYZW:
        case kStreamVaryingRandomXYZW:
        case kStreamCustom1XYZW:
        case kStreamCustom2XYZW: return 16;
        case kStreamUV:
        case kStreamUV2:
        case kStreamUV3:
        case kStreamUV4:
        case kStreamSizeXY:
        case kStreamStableRandomXY:
        case kStreamVaryingRandomXY:
        case kStreamCustom1XY:
        case kStreamCustom2XY:
        case kStreamNoiseSumXY:
        case kStreamNoiseImpulseXY: return 8;
        // The remaining known streams are single floats, or the colour with its four bytes. A new
        // stream of another size needs its own case above, or strides and offsets will be wrong.
        default: return id < kStreamEnd ? 4 : 0;
    }
}

void ParticleChannelsToLayout(const ParticleVertexChannels& channels, VertexChannelsInfo& layout)
{
    layout = VertexChannelsInfo();
    uint32_t offset = 0;
    // Offsets follow the channel index, not the order of the stream list. Position, normal, colour
    // and a two-float texture coordinate land at 0, 12, 24 and 28. With 14 channels of at most 16
    // bytes, the offset stays within 8 bits.
    for (int32_t c = 0; c < ParticleVertexChannels::kChannels; ++c)
    {
        if ((channels.mask & (1u << c)) == 0)
            continue;
        VertexChannelsInfo::Channel& channel = layout.channels[c];
        channel.stream = 0;
        channel.offset = uint8_t(offset);
        channel.format = channels.format[c];
        channel.dimension = channels.dimension[c];
        offset += channels.dimension[c] * (channels.format[c] == kChannelFormatUNorm8 ? 1u : 4u);
    }
}

ParticleLayoutMesh DescribeLayoutMesh(const Mesh* mesh)
{
    ParticleLayoutMesh out;
    if (mesh == nullptr)
        return out;
    out.present = true;
    const uint32_t mask = mesh->GetChannelMask();
    out.hasNormals = (mask & (1u << kVertexAttrNormal)) != 0;
    out.hasTangents = (mask & (1u << kVertexAttrTangent)) != 0;
    // A gap still counts: channels 0 and 2 without 1 give uvCount 3.
    for (int32_t uv = 0; uv < 4; ++uv)
        if ((mask & (1u << (kVertexAttrTexCoord0 + uv))) != 0)
            out.uvCount = uv + 1;
    return out;
}

void BuildParticleVertexLayout(ParticleRendererSettings& settings, const ParticleLayoutMesh& firstMesh, bool instancing,
                               ParticleVertexChannels* outChannels)
{
    settings.vertexStride = 0;
    settings.texCoordBytes = 0;
    settings.uvChannelCount = 0;
    uint8_t* list = settings.effectiveStreams;
    // The layout hash covers the full 47 bytes, so the part behind End must be the same for equal
    // lists.
    std::memset(list, 0, kParticleStreamListLength);
    const bool meshMode = settings.renderMode == kParticleRenderMesh;
    int32_t n = 0;
    if (settings.useCustomVertexStreams)
    {
        // Unknown ids are copied too; the walk further down reports them and gives them no room.
        for (; n < kMaxListedStreams && settings.vertexStreams[n] != kStreamEnd; ++n)
            list[n] = settings.vertexStreams[n];
    }
    else if (meshMode && firstMesh.present)
    {
        if (instancing)
        {
            list[n++] = kStreamPosition;
            list[n++] = kStreamColor;
            list[n++] = kStreamAnimFrame;
            // This list has no UV stream that could raise the count in the walk, so it is taken
            // from the mesh directly.
            settings.uvChannelCount = uint16_t(firstMesh.uvCount);
        }
        else
        {
            // The second texture-coordinate channel is four floats wide below.
            if (firstMesh.uvCount > 1)
                settings.vertexStride = 8;
            list[n++] = kStreamPosition;
            if (firstMesh.hasNormals)
                list[n++] = kStreamNormal;
            if (firstMesh.hasTangents)
                list[n++] = kStreamTangent;
            list[n++] = kStreamColor;
            for (int32_t uv = 0; uv < firstMesh.uvCount; ++uv)
                list[n++] = uint8_t(kStreamUV + uv);
        }
    }
    else if (!meshMode)
    {
        list[n++] = kStreamPosition;
        list[n++] = kStreamNormal;
        list[n++] = kStreamColor;
        list[n++] = kStreamUV;
    }
    // n is at most 46 here, the last index of the list. A mesh renderer without a mesh or custom
    // streams ends up with End alone.
    list[n] = kStreamEnd;
    settings.usesNoiseSum = settings.usesNoiseImpulse = 0;

    ParticleVertexChannels channels;
    const bool instanced = meshMode && instancing;
    const bool custom = settings.useCustomVertexStreams;
    uint32_t stride = settings.vertexStride;
    uint32_t texBytes = 0;
    uint32_t pending = 0;
    int32_t k = 0;
    // Assigns the next texture-coordinate channel. There are eight of them, so from the eighth on
    // k maps to index 7.
    const auto emit = [&](uint32_t components, bool full) {
        const int32_t c = std::min(k, 7);
        const uint8_t dimension = uint8_t(full ? 4 : components);
        SetChannel(channels, kVertexAttrTexCoord0 + c, kChannelFormatFloat, dimension);
        ++k;
    };
    // Collects floats until a channel is full and carries the rest over. With custom streams, UV
    // (2) and Center (3) make 5: one channel of four is set and 1 float waits. Otherwise callers
    // pass 4, so each stream closes a channel at once, two floats wide or four for the second.
    const auto add = [&](uint32_t components) {
        pending += components;
        if (pending >= 4)
        {
            emit((custom || std::min(k, 7) == 1) ? 4 : 2, false);
            pending -= 4;
        }
    };
    for (int32_t i = 0; i < kMaxListedStreams && list[i] != kStreamEnd; ++i)
    {
        const uint8_t id = list[i];
        if (id > kStreamEnd)
        {
            ReportUnexpectedStream(id);
            continue;
        }
        switch (id)
        {
            case kStreamPosition:
            case kStreamNormal:
                stride += 12;
                SetChannel(channels, id == kStreamPosition ? kVertexAttrPosition : kVertexAttrNormal, kChannelFormatFloat, 3);
                continue;
            case kStreamTangent:
                stride += 16;
                SetChannel(channels, kVertexAttrTangent, kChannelFormatFloat, 4);
                continue;
            case kStreamColor:
                stride += 4;
                SetChannel(channels, kVertexAttrColor, kChannelFormatUNorm8, 4);
                continue;
            default: break;
        }
        if (IsUVStream(id))
        {
            texBytes += 8;
            settings.uvChannelCount = uint16_t(settings.uvChannelCount + 1);
            add(custom ? 2 : 4);
            continue;
        }
        // Both noise checks come before the instancing exit below, since instanced renderers need
        // the flags as well. They rely on the X, XY and XYZ ids being consecutive.
        if (id >= kStreamNoiseSumX && id <= kStreamNoiseSumXYZ)
            settings.usesNoiseSum = 1;
        if (id >= kStreamNoiseImpulseX && id <= kStreamNoiseImpulseXYZ)
            settings.usesNoiseImpulse = 1;
        // For instanced meshes these streams travel in the per-instance data, which
        // ParticleInstanceSize counts, and not in the vertex.
        if (instanced)
            continue;
        const uint32_t size = ParticleStreamSize(id);
        if (IsFullChannelStream(id))
        {
            texBytes += 16;
            // Floats already waiting stay as they are, because four more fill exactly one more
            // channel. UV followed by StableRandomXYZW is 6 floats: a channel of four, then the
            // remaining two from the final emit.
            emit(4, true);
            continue;
        }
        texBytes += size;
        add(custom ? size / 4 : 4);
    }
    // One to three floats can be left over and get a channel of just that width.
    if (pending > 0)
        emit(pending, false);
    settings.texCoordBytes = uint16_t(texBytes);
    // 46 entries of at most 16 bytes, plus the 8 from above, make 744, so 16 bits are enough.
    settings.vertexStride = uint16_t(stride + texBytes);
    settings.layoutHash = HashBytes(list, kParticleStreamListLength);
    if (outChannels != nullptr)
        *outChannels = channels;
}

// Position, Color and AnimFrame, the default instanced list, give 48 + 4 + 4 = 56 bytes, of which
// 4 are custom. The caller's customBytes is reset, not added to.
uint32_t ParticleInstanceSize(const uint8_t* streams, uint32_t& customBytes)
{
    uint32_t size = 48;
    customBytes = 0;
    for (int32_t i = 0; i < kMaxListedStreams && streams[i] != kStreamEnd; ++i)
    {
        const uint8_t id = streams[i];
        if (id > kStreamEnd)
        {
            ReportUnexpectedStream(id);
            continue;
        }
        if (id == kStreamColor)
            size += 4;
        else if (id != kStreamPosition && id != kStreamNormal && id != kStreamTangent && !IsUVStream(id))
        {
            size += ParticleStreamSize(id);
            customBytes += ParticleStreamSize(id);
        }
    }
    return size;
}

uint32_t ChooseParticleMesh(int32_t meshCount, const ParticleSystemParticles& particles, size_t index)
{
    // An index below -1 is clamped to 0 and not sent to the hash. The inner max keeps the clamp
    // range valid when there are no meshes.
    if (particles.m_UsesMeshIndex && particles.m_MeshIndex[index] != -1)
        return uint32_t(std::clamp(particles.m_MeshIndex[index], 0, std::max(meshCount - 1, 0)));
    // The unsigned arithmetic wraps by design. The result depends on the seed and meshCount alone,
    // so separate passes over the same particles pick the same mesh as long as both use the same
    // count.
    const uint32_t x = particles.m_RandomSeed[index] - 1135456673u;
    const uint32_t y = x * 1790253981u + 1900727103u;
    const uint32_t t = x ^ (x << 11);
    const uint32_t h = t ^ y ^ (t >> 8) ^ (y >> 19);
    return meshCount > 0 ? h % uint32_t(meshCount) : h;
}

void ParticleMeshInfo::Release()
{
    for (ParticleMeshEntry& entry : meshes)
    {
        if (entry.sharedMesh != nullptr)
            entry.sharedMesh->Release();
        // Clearing the pointer makes a second Release harmless. The loop visits all entries, not
        // just the first meshCount, so unused ones must stay null.
        entry.sharedMesh = nullptr;
    }
}

// The caller sets info.instanced beforehand. Old sharedMesh pointers are overwritten without being
// released, so info must hold no references on entry.
bool BuildParticleMeshInfo(const ParticleRendererSettings& settings, const dynamic_array<uint32_t>* indexCopies,
                           const ParticleSystemParticles& particles, bool supports32BitIndices, int32_t contextInstanceID, ParticleMeshInfo& info)
{
    info.meshCount = 0;
    for (int32_t i = 0; i < ParticleRendererSettings::kMaxMeshes; ++i)
    {
        Mesh* mesh = settings.cachedMeshes[i];
        // Stops at the first unusable mesh instead of skipping it, so entry i always belongs to
        // cachedMeshes[i]; the index loop below depends on that.
        if (mesh == nullptr || mesh->GetVertexData().GetDataPtr() == nullptr)
            break;
        ParticleMeshEntry& entry = info.meshes[info.meshCount++];
        entry.format = nullptr;
        entry.streams = DrawBufferList();
        if (info.instanced)
        {
            // Collecting may upload a pending change first, which gives the mesh a new block:
            // the reference below follows it.
            if (!mesh->CollectVertexStreams(entry.streams, nullptr))
                entry.streams = DrawBufferList();
            entry.format = mesh->GetVertexFormat();
        }
        entry.sharedMesh = mesh->AcquireSharedMeshData();
        entry.vertexCount = mesh->GetVertexCount();
        entry.instanceCount = 0;
    }
    info.outputIndexFormat = 0;
    // Instanced drawing copies no vertices, so the index fields and the totals keep the values
    // they had.
    if (info.instanced)
        return true;

    const size_t particleCount = particles.GetCount();
    for (int32_t i = 0; i < info.meshCount; ++i)
    {
        ParticleMeshEntry& entry = info.meshes[i];
        const Mesh* mesh = settings.cachedMeshes[i];
        const bool copied = indexCopies != nullptr && !indexCopies[i].empty();
        if (copied)
        {
            // The entry only borrows the index data: the copy, or the mesh's own buffer below,
            // must live as long as the entry is used. Copies hold 32-bit indices, whatever format
            // the mesh has.
            entry.indices = indexCopies[i].data();
            entry.indexCount = int32_t(indexCopies[i].size());
            entry.indexFormat = 1;
        }
        else
        {
            entry.indexFormat = mesh->GetIndexFormat() == kIndexFormat32 ? 1 : 0;
            entry.indices = mesh->GetIndexBuffer().data();
            entry.indexCount = int32_t(mesh->GetIndexBuffer().size() / (entry.indexFormat == 1 ? 4 : 2));
        }
        if (info.outputIndexFormat == 0)
        {
            info.outputIndexFormat = entry.indexFormat;
            // Tests each mesh as if every particle used it. For 24 vertices and 3000 particles,
            // 72000 is above 65535, so the output becomes 32-bit. The product is taken in 64 bits
            // so that it cannot wrap, and once the format is 1, later meshes do not change it.
            if ((supports32BitIndices && uint64_t(entry.vertexCount) * particleCount > 0xFFFFu) || copied)
                info.outputIndexFormat = 1;
        }
    }

    const uint64_t limit = supports32BitIndices ? 0xFFFFFFFFull : 0xFFFFull;
    uint64_t vertices = 0;
    uint64_t indices = 0;
    size_t fitted = 0;
    if (info.meshCount > 0)
    {
        for (; fitted < particleCount; ++fitted)
        {
            const uint32_t choice = info.meshCount == 1 ? 0u : ChooseParticleMesh(info.meshCount, particles, fitted);
            const ParticleMeshEntry& entry = info.meshes[choice];
            // The total stays below the limit. At 0xFFFF, a mesh of 24 vertices fits 2730 times
            // (65520), and the next one would reach 65544. Counting stops there even if a later
            // particle has a smaller mesh, so the particles that fit are an unbroken run from
            // index 0.
            if (vertices + entry.vertexCount >= limit)
                break;
            vertices += entry.vertexCount;
            indices += uint64_t(entry.indexCount);
        }
        if (fitted < particleCount && fitted > 0)
        {
            // An estimate that takes the first mesh for every particle. It is raised to at least
            // limit + 1, because with mixed meshes the product alone could fall below the limit.
            const uint64_t wanted = std::max<uint64_t>(limit + 1, uint64_t(info.meshes[0].vertexCount) * particleCount);
            ReportFormatted(VZ_REPORT_UNIT,
                            __LINE__,
                            kModeWarning,
                            contextInstanceID,
                            "Mesh particle system has too many vertices - some particles will be ignored (%zu exceeds limit of %d)",
                            size_t(wanted),
                            int32_t(limit));
        }
    }
    info.totalVertexCount = uint32_t(vertices);
    info.totalIndexCount = uint32_t(indices);
    // The mesh references taken above are held on a false result too, so the caller still has to
    // release them.
    return !(info.outputIndexFormat == 1 && !supports32BitIndices);
}
