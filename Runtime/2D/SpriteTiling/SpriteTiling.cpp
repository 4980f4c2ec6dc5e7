/*
 * Builds the quads of a sliced or tiled sprite in two phases that must agree on their tile counts.
 * Generate cuts the area into sections, counts their tiles, sizes the mesh and fills the job data,
 * or writes a single quad when the count is zero or too large. ScheduleJob then copies that data
 * to the heap and hands it to a job, where GenerateTilingGeometry fills the buffers. SectionCounts
 * and WholeTiles serve both phases, so a change to either moves the allocation and the writing
 * together. The mesh reference passes from Generate to the job, which releases it.
 */
#include "Runtime/2D/SpriteTiling/SpriteTiling.h"

#include <cmath>
#include <cstring>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Source and destination sizes of one axis's three parts (before and after the middle: the
// borders, shrunk together when the area is smaller than both).
void AxisParts(float border0, float border1, float spriteSize, float areaSize, float (&source)[3], float (&destination)[3])
{
    // A negative size is laid out by its magnitude; ComputeTilingSections moves the result to the
    // negative side.
    const float size = std::fabs(areaSize);
    const float sum = border0 + border1;
    // Borders of 0.4 and 0.4 over a size of 0.5 give 0.5 / 0.8 = 0.625, so each is drawn 0.25
    // wide. With no borders the sum is 0, the comparison fails and nothing is divided by it.
    const float scale = size < sum ? size / sum : 1.0f;
    source[0] = border0;
    source[1] = spriteSize - sum;
    source[2] = border1;
    destination[0] = border0 * scale;
    // Goes negative when the borders were shrunk (0.5 - 0.8 = -0.3), which is how the caller knows
    // to drop the middle.
    destination[1] = size - sum;
    destination[2] = border1 * scale;
}

// Tiles of one axis of a tiled section; continuous counts may be fractional.
float TileCount(float destination, float source, bool adaptive, float threshold)
{
    const float ratio = destination / source;
    if (!adaptive)
        return ratio;
    float count = std::floor(ratio);
    if (ratio - count > source * threshold)
        count += 1.0f;
    // At least one tile keeps a narrow section visible, and keeps GenerateTilingGeometry from
    // dividing by zero when it stretches adaptive tiles.
    return count < 1.0f ? 1.0f : count;
}

void SectionCounts(const SpriteTilingSection& section, int32_t drawMode, bool adaptive, float threshold, float& countX, float& countY)
{
    countX = countY = 1.0f;
    if (drawMode != 2)
        return;
    // Corners take this path too: unshrunk, their source and destination sizes are equal, so the
    // ratio is exactly 1 and they are drawn once.
    countX = TileCount(section.destinationSize.x, section.sourceSize.x, adaptive, threshold);
    countY = TileCount(section.destinationSize.y, section.sourceSize.y, adaptive, threshold);
}

uint32_t WholeTiles(float count)
{
    // A cut last tile needs a full quad of its own, so 2.5 tiles take 3. This matches the loops of
    // GenerateTilingGeometry, which run while the tile number is below the count.
    return uint32_t(std::ceil(count));
}

void WriteVertex(const VertexData& vertices, uint32_t index, float x, float y, float u, float v)
{
    const Vector3f position(x, y, 0.0f);
    const Vector2f uv(u, v);
    // Written through the channel pointer of each vertex, so no layout or stride is assumed here.
    std::memcpy(vertices.GetChannelPointer(kVertexAttrPosition, index), &position, sizeof(position));
    std::memcpy(vertices.GetChannelPointer(kVertexAttrTexCoord0, index), &uv, sizeof(uv));
}

void SetSingleSubMesh(SharedMeshData& mesh, uint32_t indexCount, uint32_t vertexCount)
{
    SubMesh subMesh;
    subMesh.indexCount = indexCount;
    subMesh.vertexCount = vertexCount;
    mesh.m_SubMeshes.resize_uninitialized(1);
    mesh.m_SubMeshes[0] = subMesh;
}

void RunSpriteTilingJob(void* userData)
{
    SpriteTilingJobData* record = static_cast<SpriteTilingJobData*>(userData);
    SpriteTiling::GenerateTilingGeometry(*record);
    // The order matters: the mesh pointer is read from the record, so the reference is dropped
    // before the record is freed, and both only after the geometry is written.
    record->mesh->Release();
    VZ_FREE(kMemTempJobAlloc, record);
}
}

int32_t SpriteTiling::ComputeTilingSections(const Sprite& sprite, const Vector2f& size, const Vector2f& origin, SpriteTilingSection (&sections)[9])
{
    const float ppu = sprite.m_PixelsToUnits;
    // Pixels become units here; x and z are the left and right borders, y and w the bottom and
    // top.
    const Vector4f border(sprite.m_Border.x / ppu, sprite.m_Border.y / ppu, sprite.m_Border.z / ppu, sprite.m_Border.w / ppu);
    float sourceX[3], destX[3], sourceY[3], destY[3];
    AxisParts(border.x, border.z, sprite.m_Rect.width / ppu, size.x, sourceX, destX);
    AxisParts(border.y, border.w, sprite.m_Rect.height / ppu, size.y, sourceY, destY);
    // For pivot x 0.25 and width -2 the origin is 0.5, and the shift of -2 makes the area run from
    // -1.5 to 0.5.
    const float shiftX = size.x < 0 ? size.x : 0.0f, shiftY = size.y < 0 ? size.y : 0.0f;
    int32_t count = 0;
    float sourceOffsetY = 0, destOffsetY = 0;
    for (int32_t row = 0; row < 3; ++row)
    {
        // A part dropped on screen still takes its place in the source, so the parts after it
        // show their own texels.
        if (!(sourceY[row] > 0) || !(destY[row] > 0))
        {
            sourceOffsetY += sourceY[row] > 0 ? sourceY[row] : 0.0f;
            continue;
        }
        float sourceOffsetX = 0, destOffsetX = 0;
        for (int32_t column = 0; column < 3; ++column)
        {
            // Written as a negated comparison so that a NaN size is dropped as well. Only the
            // source offset advances; the destination offset stays, so the next part closes the
            // gap.
            if (!(sourceX[column] > 0) || !(destX[column] > 0))
            {
                sourceOffsetX += sourceX[column] > 0 ? sourceX[column] : 0.0f;
                continue;
            }
            SpriteTilingSection& section = sections[count++];
            // Sections are packed without holes, so the grid position is kept here: left and right
            // borders alone give indices 3 and 5 in slots 0 and 1.
            section.index = row * 3 + column;
            section.sourceOffset = Vector2f(sourceOffsetX, sourceOffsetY);
            section.sourceSize = Vector2f(sourceX[column], sourceY[row]);
            section.destinationSize = Vector2f(destX[column], destY[row]);
            section.destinationPosition = Vector2f(origin.x + destOffsetX + shiftX, origin.y + destOffsetY + shiftY);
            sourceOffsetX += sourceX[column];
            destOffsetX += destX[column];
        }
        sourceOffsetY += sourceY[row];
        destOffsetY += destY[row];
    }
    return count;
}

void SpriteTiling::CountTilingGeometry(const SpriteTilingSection* sections, int32_t count, int32_t drawMode, bool adaptive, float threshold,
                                       uint32_t& vertices, uint32_t& indices)
{
    uint64_t tiles = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        float countX, countY;
        SectionCounts(sections[i], drawMode, adaptive, threshold, countX, countY);
        // The cast makes the product 64-bit, which holds any product of two 32-bit counts.
        tiles += uint64_t(WholeTiles(countX)) * WholeTiles(countY);
    }
    // Saturated: a count past the limits is refused either way.
    vertices = uint32_t(std::min<uint64_t>(tiles * 4, UINT32_MAX));
    indices = uint32_t(std::min<uint64_t>(tiles * 6, UINT32_MAX));
}

int32_t SpriteTiling::Generate(SharedMeshData* mesh, const Vector2f& size, int32_t drawMode, bool adaptive, const Sprite& sprite,
                               SpriteTilingJobData& jobData, float threshold)
{
    const float ppu = sprite.m_PixelsToUnits;
    const Vector2f pivot = sprite.m_Pivot;
    const Vector2f spriteSize(sprite.m_Rect.width / ppu, sprite.m_Rect.height / ppu);
    // Places the pivot at local zero: a width of 2 with pivot x 0.5 starts at -1.
    const Vector2f origin(-(pivot.x * size.x), -(pivot.y * size.y));
    const int32_t sectionCount = ComputeTilingSections(sprite, size, origin, jobData.sections);
    uint32_t vertexCount, indexCount;
    CountTilingGeometry(jobData.sections, sectionCount, drawMode, adaptive, threshold, vertexCount, indexCount);

    // The UVs of the corners of the sprite's whole rectangle.
    const SpriteRenderData& rd = sprite.GetRenderData();
    // Without a texture the UVs span the full 0 to 1 range.
    Vector2f uvMin(0, 0), uvMax(1, 1);
    if (const Texture2D* texture = rd.LookupTexture())
    {
        uvMin = rd.MapPositionToUV(-pivot.x * spriteSize.x, -pivot.y * spriteSize.y, *texture, pivot, sprite.m_Rect);
        uvMax = rd.MapPositionToUV((1 - pivot.x) * spriteSize.x, (1 - pivot.y) * spriteSize.y, *texture, pivot, sprite.m_Rect);
    }

    // Vertices are the limit that bites: 65534 allows 16383 tiles, whose 98298 indices are well
    // below the index limit. It also keeps every vertex number within 16 bits.
    if (vertexCount == 0 || vertexCount > kMaxVertices || indexCount == 0 || indexCount > kMaxIndices)
    {
        // An area without sections takes the quad silently; only an excessive count is reported.
        if (vertexCount != 0 && indexCount != 0)
            VZ_REPORT(kModeError,
                      "Cannot generate 9 slice most likely because the size is too big. Requires %d vertices and %d indices",
                      int(vertexCount),
                      int(indexCount));
        SpriteRenderData::SetVertexCount(*mesh, 4);
        SpriteRenderData::SetIndexCount(*mesh, 6);
        const VertexData& vertices = mesh->m_VertexData;
        WriteVertex(vertices, 0, origin.x, origin.y, uvMin.x, uvMin.y);
        WriteVertex(vertices, 1, origin.x, origin.y + size.y, uvMin.x, uvMax.y);
        WriteVertex(vertices, 2, origin.x + size.x, origin.y + size.y, uvMax.x, uvMax.y);
        WriteVertex(vertices, 3, origin.x + size.x, origin.y, uvMax.x, uvMin.y);
        // The quad's corners run bottom-left, top-left, top-right, bottom-right, unlike a tile's,
        // so it has its own index list with the same clockwise winding.
        const uint16_t indices[6] = {0, 1, 3, 1, 2, 3};
        std::memcpy(mesh->m_IndexBuffer.data(), indices, sizeof(indices));
        SetSingleSubMesh(*mesh, 6, 4);
        mesh->Release();
        return 0;
    }

    jobData.uvRect[0] = uvMin.x;
    jobData.uvRect[1] = uvMin.y;
    jobData.uvRect[2] = uvMax.x;
    jobData.uvRect[3] = uvMax.y;
    jobData.spriteSize = spriteSize;
    for (float& t : jobData.threshold)
        t = threshold;
    jobData.adaptive = adaptive;
    jobData.sectionCount = sectionCount;
    // The reference now belongs to jobData. drawMode is not stored here: ScheduleJob sets it, and
    // a caller running GenerateTilingGeometry directly must set it to the mode counted above.
    jobData.mesh = mesh;
    SpriteRenderData::SetVertexCount(*mesh, vertexCount);
    SpriteRenderData::SetIndexCount(*mesh, indexCount);
    return 1;
}

int32_t SpriteTiling::ScheduleJob(JobFence& fence, int32_t drawMode, const SpriteTilingJobData& jobData)
{
    SpriteTilingJobData* record = static_cast<SpriteTilingJobData*>(VZ_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(SpriteTilingJobData), 16));
    // The job gets its own copy, so the caller's jobData may go out of scope once this returns.
    new (record) SpriteTilingJobData(jobData);
    record->drawMode = drawMode;
    SharedMeshData& mesh = *record->mesh;
    // Set before scheduling, from the sizes Generate allocated, so the sub-mesh is complete
    // without waiting for the job. Indices are two bytes each.
    SetSingleSubMesh(mesh, uint32_t(mesh.m_IndexBuffer.size() / 2), mesh.m_VertexData.GetVertexCount());
    // From here the record belongs to the job, which frees it, so it must not be touched
    // afterwards.
    ScheduleSingleJob(fence, &RunSpriteTilingJob, record);
    return 1;
}

void SpriteTiling::GenerateTilingGeometry(const SpriteTilingJobData& job)
{
    SharedMeshData& mesh = *job.mesh;
    const VertexData& vertices = mesh.m_VertexData;
    const uint32_t vertexCapacity = vertices.GetVertexCount();
    const uint32_t indexCapacity = uint32_t(mesh.m_IndexBuffer.size() / 2);
    uint16_t* indices = reinterpret_cast<uint16_t*>(mesh.m_IndexBuffer.data());
    const bool tiled = job.drawMode == 2;
    // The next free vertex and index; both run on across sections.
    uint32_t m = 0, i = 0;
    for (int32_t s = 0; s < job.sectionCount; ++s)
    {
        const SpriteTilingSection& section = job.sections[s];
        float countX, countY;
        SectionCounts(section, job.drawMode, job.adaptive, job.threshold[0], countX, countY);
        Vector2f tile = section.destinationSize;
        if (tiled)
            tile = job.adaptive ? Vector2f(section.destinationSize.x / countX, section.destinationSize.y / countY) : section.sourceSize;
        // Checked for a whole section before any of it is written, so a mismatch ends the job with
        // the earlier sections intact and nothing written past the buffers.
        const uint32_t tiles = WholeTiles(countX) * WholeTiles(countY);
        if (m + 4 * tiles > vertexCapacity || i + 6 * tiles > indexCapacity)
        {
            VZ_REPORT(kModeError,
                      "Only allocated %d,%d but needs %d, %d for Sprite tiling generation",
                      int(vertexCapacity),
                      int(indexCapacity),
                      int(m + 4 * tiles),
                      int(i + 6 * tiles));
            return;
        }
        const auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
        // Source offsets become fractions of the sprite, then points in its UV rectangle: an
        // offset of 0.6 in a one-unit sprite over UVs 0 to 1 gives 0.6.
        const float uA = lerp(job.uvRect[0], job.uvRect[2], section.sourceOffset.x / job.spriteSize.x);
        const float vA = lerp(job.uvRect[1], job.uvRect[3], section.sourceOffset.y / job.spriteSize.y);
        const float uB = lerp(job.uvRect[0], job.uvRect[2], (section.sourceOffset.x + section.sourceSize.x) / job.spriteSize.x);
        const float vB = lerp(job.uvRect[1], job.uvRect[3], (section.sourceOffset.y + section.sourceSize.y) / job.spriteSize.y);
        const Vector2f d = section.destinationPosition;
        // Only continuous tiling leaves a fractional tile; adaptive tiles are stretched to fit and
        // sliced sections are single.
        const bool cut = tiled && !job.adaptive;
        for (int32_t y = 0; float(y) < countY; ++y)
        {
            // The last row keeps what is left: of 2.5 tiles, row 2 gets 0.5, while of exactly 3 it
            // gets 1.
            const float fy = cut && countY - float(y) <= 1.0f ? countY - float(y) : 1.0f;
            for (int32_t x = 0; float(x) < countX; ++x)
            {
                const float fx = cut && countX - float(x) <= 1.0f ? countX - float(x) : 1.0f;
                const float x0 = d.x + tile.x * float(x), x1 = d.x + tile.x * (float(x) + fx);
                const float y0 = d.y + tile.y * float(y), y1 = d.y + tile.y * (float(y) + fy);
                // The UV range is shortened by the same fraction as the position, so a cut tile
                // shows part of the image instead of squeezing all of it.
                const float u1 = uA + (uB - uA) * fx, v1 = vA + (vB - vA) * fy;
                WriteVertex(vertices, m + 0, x0, y0, uA, vA);
                WriteVertex(vertices, m + 1, x1, y0, u1, vA);
                WriteVertex(vertices, m + 2, x1, y1, u1, v1);
                WriteVertex(vertices, m + 3, x0, y1, uA, v1);
                const uint16_t base = uint16_t(m);
                const uint16_t quad[6] = {base, uint16_t(base + 2), uint16_t(base + 1), base, uint16_t(base + 3), uint16_t(base + 2)};
                std::memcpy(indices + i, quad, sizeof(quad));
                m += 4;
                i += 6;
            }
        }
    }
}
