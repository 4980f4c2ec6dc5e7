#pragma once
// The meshes of the sliced and tiled draw modes: the sprite's rectangle cut by its 9-slice border
// into up to nine sections mapped onto the renderer's area; sliced sections stretch, tiled edges
// and centre repeat (continuous: whole tiles at source size and a cut last one; adaptive: whole
// tiles stretched to fill). Counts are taken and the mesh sized on the main thread; a job writes
// the vertices and indices.
#include <cstdint>
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/Vector2.h"

class SharedMeshData;
class Sprite;

struct SpriteTilingSection
{
    int32_t index; // row (0 bottom border, 1 middle, 2 top border) * 3 + column
    Vector2f sourceOffset;
    Vector2f sourceSize;
    Vector2f destinationPosition;
    Vector2f destinationSize;
};

struct SpriteTilingJobData
{
    SharedMeshData* mesh = nullptr; // one counted reference, consumed by the job
    SpriteTilingSection sections[9];
    float uvRect[4] = {}; // u min, v min, u max, v max of the sprite's whole rectangle
    Vector2f spriteSize{0, 0};
    float threshold[4] = {};
    int32_t drawMode = 0;
    int32_t sectionCount = 0;
    bool adaptive = false;
};

namespace SpriteTiling
{
constexpr uint32_t kMaxVertices = 65534;
constexpr uint32_t kMaxIndices = 196604;

// Sections of the sprite's border over an area of size whose lower-left corner is origin; the
// count of valid ones, written first.
int32_t ComputeTilingSections(const Sprite& sprite, const Vector2f& size, const Vector2f& origin, SpriteTilingSection (&sections)[9]);
// Vertices and indices the sections need in the draw mode (1 sliced, 2 tiled).
void CountTilingGeometry(const SpriteTilingSection* sections, int32_t count, int32_t drawMode, bool adaptive, float threshold, uint32_t& vertices,
                         uint32_t& indices);
// Takes the counted writable mesh reference. 1: the mesh is sized and jobData holds the reference
// for the job to fill it; 0: the mesh is complete (one quad over the area) and the reference is
// released.
int32_t Generate(SharedMeshData* mesh, const Vector2f& size, int32_t drawMode, bool adaptive, const Sprite& sprite, SpriteTilingJobData& jobData,
                 float threshold);
// Gives the mesh its one sub-mesh and schedules the job over a copy of jobData on the fence.
int32_t ScheduleJob(JobFence& fence, int32_t drawMode, const SpriteTilingJobData& jobData);
// The job's body: positions and first texture coordinates of every tile, and their indices.
void GenerateTilingGeometry(const SpriteTilingJobData& job);
}
