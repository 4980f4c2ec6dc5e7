/*
 * Turns a canvas's flat instruction list into draw order, then into batches, sub-batches and one
 * draw item per instruction. SortUIInstructions runs first: it finds each instruction's depth
 * through a grid of cells, where only earlier instructions that overlap it matter, and sorts by
 * that depth. GenerateCanvasBatches then walks the sorted array once, cutting it into runs of one
 * material and, inside those, runs of one draw state. Both stages compare render state, the first
 * through GetBatchBreakReason to let overlapping instructions share a depth, the second through
 * BreaksSubBatch to end a run, so a change to one usually concerns the other.
 */
#include "Modules/UI/BatchGenerator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>
#include "Modules/UI/UIStructs.h"
#include "Runtime/Allocator/MemLabelAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace UI
{
namespace
{
constexpr float kClipRectTolerance = 1e-6f;

// The sort moves these keys instead of the larger instructions, which are then copied once each
// into their final place.
struct CanvasSortKey
{
    int32_t index;
    int32_t depth;
    int32_t materialID;
    uint32_t textureID;
    Vector4f texelSize;
};

bool operator<(const CanvasSortKey& a, const CanvasSortKey& b)
{
    if (a.depth != b.depth)
        return a.depth < b.depth;
    if (a.materialID != b.materialID)
        return a.materialID < b.materialID;
    if (a.textureID != b.textureID)
        return a.textureID < b.textureID;
    // Ending on the list position keeps hierarchy order among equal keys and makes the result
    // repeatable, although std::sort is not stable.
    return a.index < b.index;
}

bool Overlaps(const UIInstruction& a, const Vector4f& bMin)
{
    // The comparison is strict, so rectangles that only touch do not overlap: with a spanning x 0
    // to 10 and b 10 to 20, the first test is 10 > 10 and fails.
    return a.rectMax.x > bMin.x && a.rectMax.y > bMin.y && a.rectMax.z > bMin.z && a.rectMax.w > bMin.w;
}

bool ClipRectsDiffer(const Vector4f& a, const Vector4f& b)
{
    for (int32_t i = 0; i < 4; ++i)
    {
        // A NaN difference fails the comparison, so it differs too.
        const float difference = std::fabs(a[i] - b[i]);
        // Two equal infinities also count as different, because their difference is NaN.
        if (!(difference <= kClipRectTolerance))
            return true;
    }
    return false;
}

// The instructions placed in one grid cell: their rectangles and keys, with the depth given.
struct CanvasDepthCell
{
    // Parallel to depths, entry by entry. The pointers lead into the caller's instruction array,
    // which must stay in place while the cell is in use.
    dynamic_array<UIInstruction const*> entries{kMemTempAlloc};
    dynamic_array<int32_t> depths{kMemTempAlloc};

    // Returns the depth this cell asks for: 0 with no overlap, else the highest overlapped depth
    // if every overlapped entry at that depth can share a batch, else one more. Overlapping
    // entries at depths 0 and 2 give 2 when the one at 2 is compatible and 3 when it is not; the
    // one at 0 has no say.
    int32_t ComputeDepth(const UIInstruction& instruction) const
    {
        int32_t highest = -1;
        bool joinable = true;
        for (size_t i = 0; i < entries.size(); ++i)
        {
            if (!Overlaps(instruction, entries[i]->rectMin))
                continue;
            if (depths[i] > highest)
            {
                highest = depths[i];
                // A new highest depth makes the verdicts on lower entries irrelevant, so the flag
                // starts afresh before this entry is judged below.
                joinable = true;
            }
            if (depths[i] == highest && GetBatchBreakReason(*entries[i], instruction) != kBatchBreakNone)
                joinable = false;
        }
        if (highest < 0)
            return 0;
        return joinable ? highest : highest + 1;
    }
    void Add(const UIInstruction& instruction, int32_t depth)
    {
        entries.push_back(&instruction);
        depths.push_back(depth);
    }
};

typedef std::pair<int32_t, int32_t> CellCoordinate;
typedef std::map<CellCoordinate, CanvasDepthCell, std::less<CellCoordinate>,
                 MemLabelAllocator<std::pair<const CellCoordinate, CanvasDepthCell>, kMemTempAllocId>>
    CellMap;

// Cell coordinates are kept within this many cells of the origin: a rectangle read from damaged
// data (or simply huge) then covers a bounded number of cells, and its quotients by the bucket
// size never leave the range of an int. Clamping both ends of every range into the same window
// keeps each overlapping pair of rectangles in a shared cell (the window's edge cells take what
// lies beyond them), and the depths come from the rectangles' own overlap tests, so they are the
// ones the unbounded grid gives.
constexpr float kCellCoordinateLimit = 32.0f;

int32_t ClampedCellCoordinate(float cell)
{
    // A NaN coordinate fails both tests and takes the lower edge.
    if (!(cell >= -kCellCoordinateLimit))
        return -int32_t(kCellCoordinateLimit);
    if (!(cell <= kCellCoordinateLimit))
        return int32_t(kCellCoordinateLimit);
    return int32_t(cell);
}

int32_t AssignInstructionDepth(CellMap& cells, const UIInstruction& instruction, float bucketSize)
{
    // ceil(max / B) - 1 as -floor(-max / B) - 1; rectMin.z and .w hold -xMax and -yMax.
    const float xFirstCell = std::floor(instruction.rectMin.x / bucketSize);
    const float yFirstCell = std::floor(instruction.rectMin.y / bucketSize);
    // With cells of 100, x from 50 to 250 gives first cell 0 and last cell -floor(-2.5) - 1 = 2. A
    // right edge exactly at 200 gives 1, so a rectangle does not enter the cell it merely touches.
    const float xLastCell = -std::floor(instruction.rectMin.z / bucketSize) - 1.0f;
    const float yLastCell = -std::floor(instruction.rectMin.w / bucketSize) - 1.0f;
    // A rectangle that covers no cell (of zero width or height on a cell's edge) stays out of
    // every cell, wherever it lies.
    if (xFirstCell > xLastCell || yFirstCell > yLastCell)
        return 0;
    const int32_t xFirst = ClampedCellCoordinate(xFirstCell);
    const int32_t yFirst = ClampedCellCoordinate(yFirstCell);
    const int32_t xLast = ClampedCellCoordinate(xLastCell);
    const int32_t yLast = ClampedCellCoordinate(yLastCell);
    int32_t depth = 0;
    // The cells may disagree, as each sees only its own entries; the largest answer satisfies them
    // all.
    for (int32_t x = xFirst; x <= xLast; ++x)
        for (int32_t y = yFirst; y <= yLast; ++y)
            depth = std::max(depth, cells[CellCoordinate(x, y)].ComputeDepth(instruction));
    // Adding waits for a second pass because every cell must record the same final depth, which is
    // known only after the last cell has been asked.
    for (int32_t x = xFirst; x <= xLast; ++x)
        for (int32_t y = yFirst; y <= yLast; ++y)
            cells[CellCoordinate(x, y)].Add(instruction, depth);
    return depth;
}

struct BatchPropertyNames
{
    FastPropertyName mainTex{"_MainTex"};
    FastPropertyName mainTexTexelSize{"_MainTex_TexelSize"};
    FastPropertyName alphaTex{"_AlphaTex"};
    FastPropertyName textureSampleAdd{"_TextureSampleAdd"};
    FastPropertyName useClipRect{"_UseClipRect"};
    FastPropertyName clipRect{"_ClipRect"};
};
BatchPropertyNames s_Names;

// True when instruction k cannot share the sub-batch started by first.
bool BreaksSubBatch(const UIInstruction& first, const UIInstruction& k)
{
    // Coplanarity is not compared here: it has already shaped the sorted order, and neighbours in
    // that order may share a draw if their state matches.
    if (k.isNestedCanvas || k.materialID != first.materialID || k.clipEnabled != first.clipEnabled || k.textureID != first.textureID ||
        k.textureIsAlphaOnly != first.textureIsAlphaOnly)
        return true;
    return first.clipEnabled && k.clipEnabled && ClipRectsDiffer(first.clipRect, k.clipRect);
}

void FillSubBatchProperties(CanvasSubBatch& subBatch, const UIInstruction& first)
{
    ShaderPropertySheet* sheet = subBatch.properties;
    // A sheet with a second holder must keep its contents, so this record gives up its own
    // reference and takes a new sheet. A sheet held only here is cleared and reused.
    if (sheet == nullptr || sheet->GetRefCount() >= 2)
    {
        if (sheet != nullptr)
            sheet->Release();
        sheet = VZ_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
        subBatch.properties = sheet;
    }
    sheet->Clear(true);
    sheet->ReserveProperties(6);
    sheet->SetTextureByID(s_Names.mainTex.index, TextureID(first.textureID), 2, 0);
    sheet->SetVector(s_Names.mainTexTexelSize.index, first.texelSize, 0);
    sheet->SetTextureByID(s_Names.alphaTex.index, TextureID(first.alphaTextureID), 2, 0);
    const float add = first.textureIsAlphaOnly ? 1.0f : 0.0f;
    sheet->SetVector(s_Names.textureSampleAdd.index, Vector4f(add, add, add, 0.0f), 0);
    sheet->SetFloat(s_Names.useClipRect.index, 0, first.clipEnabled ? 1.0f : 0.0f);
    const float inf = std::numeric_limits<float>::infinity();
    const Vector4f& r = first.clipRect;
    // Width and height become a far corner: (10, 20, 100, 50) is stored as (10, 20, 110, 70).
    // Without clipping the rectangle is infinite, so it excludes nothing.
    sheet->SetVector(s_Names.clipRect.index, first.clipEnabled ? Vector4f(r.x, r.y, r.x + r.z, r.y + r.w) : Vector4f(-inf, -inf, inf, inf), 0);
}

void FillItem(CanvasDrawItem& item, const UIInstruction& instruction, uint32_t baseVertex, bool linear)
{
    // The pointer moves over without a new reference being taken, so the valid item now answers
    // for the instruction's one.
    item.meshSnapshot = instruction.meshSnapshot;
    item.firstVertex = instruction.subMesh.firstVertex;
    item.vertexCount = instruction.subMesh.vertexCount;
    item.firstIndexByte = instruction.subMesh.firstByte;
    item.indexCount = instruction.subMesh.indexCount;
    item.transform = instruction.transform;
    const Vector4f& c = instruction.color;
    item.color = linear ? Vector4f(GammaToLinearSpace(c.x), GammaToLinearSpace(c.y), GammaToLinearSpace(c.z), c.w * instruction.inheritedAlpha)
                        : Vector4f(c.x, c.y, c.z, c.w * instruction.inheritedAlpha);
    item.subBatchBaseVertex = baseVertex;
    item.valid = 1;
}

}

void GrowBounds(MinMaxAABB& bounds, const MinMaxAABB& box)
{
    bounds.m_Min = Vector3f(std::min(bounds.m_Min.x, box.m_Min.x), std::min(bounds.m_Min.y, box.m_Min.y), std::min(bounds.m_Min.z, box.m_Min.z));
    bounds.m_Max = Vector3f(std::max(bounds.m_Max.x, box.m_Max.x), std::max(bounds.m_Max.y, box.m_Max.y), std::max(bounds.m_Max.z, box.m_Max.z));
}

UIBatchBreakReason GetBatchBreakReason(const UIInstruction& a, const UIInstruction& b)
{
    if (&a == &b)
        return kBatchBreakNone;
    // This and the nested canvas test look at b alone. In the grid that is enough, since
    // SortUIInstructions never puts a barrier into a cell as a possible a.
    if (!b.isCoplanar)
        return kBatchBreakNotCoplanar;
    if (b.isNestedCanvas)
        return kBatchBreakNestedCanvas;
    if (a.materialID != b.materialID)
        return kBatchBreakMaterial;
    if (a.clipEnabled != b.clipEnabled)
        return kBatchBreakClipEnabled;
    if (a.textureID != b.textureID)
        return kBatchBreakTexture;
    if (a.textureIsAlphaOnly != b.textureIsAlphaOnly)
        return kBatchBreakAlphaOnly;
    if (a.clipEnabled && ClipRectsDiffer(a.clipRect, b.clipRect))
        return kBatchBreakClipRect;
    return kBatchBreakNone;
}

// Each instruction's index must equal its position in the input array, because the sorted keys use
// it to fetch the instruction back.
void SortUIInstructions(const UIInstruction* instructions, int32_t count, UIInstruction* sorted, int32_t bucketSize)
{
    CanvasSortKey* keys = static_cast<CanvasSortKey*>(VZ_MALLOC_ALIGNED(kMemTempAlloc, sizeof(CanvasSortKey) * size_t(std::max(count, 1)), 16));
    CellMap cells;
    int32_t depthBase = 0;
    int32_t highest = 0;
    bool afterBarrier = false;
    for (int32_t i = 0; i < count; ++i)
    {
        const UIInstruction& instruction = instructions[i];
        int32_t depth;
        if (!instruction.isCoplanar || instruction.isNestedCanvas)
        {
            // A barrier gets a depth above everything so far and shares it with nothing, so the
            // sort cannot carry an instruction across it.
            depth = ++highest;
            afterBarrier = true;
        }
        else
        {
            if (afterBarrier)
            {
                cells.clear();
                // Depths restart above the barrier, and the emptied grid forgets what lies before
                // it. Two overlapping incompatible elements, a nested canvas and one more element
                // get depths 0, 1, 2 and 3.
                depthBase = highest + 1;
                afterBarrier = false;
            }
            depth = depthBase + AssignInstructionDepth(cells, instruction, float(bucketSize));
            highest = std::max(highest, depth);
        }
        keys[i] = CanvasSortKey{instruction.index, depth, instruction.materialID, instruction.textureID, instruction.texelSize};
    }
    std::sort(keys, keys + count);
    for (int32_t k = 0; k < count; ++k)
        sorted[k] = instructions[keys[k].index];
    VZ_FREE(kMemTempAlloc, keys);
}

void GenerateCanvasBatches(CanvasBatchData& data, const UIInstruction* sorted, CanvasDrawItem* items, int32_t count)
{
    const bool linear = GetQueriedActiveColorSpace() == kLinearColorSpace;
    uint32_t vertexTotal = 0;
    uint32_t indexTotal = 0;
    MinMaxAABB bounds;
    int32_t p = 0;
    while (p < count)
    {
        data.batches.push_back(CanvasBatch{0, 0, 0, 0});
        CanvasBatch& batch = data.batches.back();
        if (sorted[p].isNestedCanvas)
        {
            batch.isNestedCanvas = 1;
            items[p].valid = 0;
            ++p;
            continue;
        }
        batch.materialID = sorted[p].materialID;
        // Sub-batch records are taken from subBatchesInUse onward and batches are appended;
        // neither is reset here.
        batch.firstSubBatch = data.subBatchesInUse;
        int32_t q = p;
        while (q < count && (q == p || (!sorted[q].isNestedCanvas && sorted[q].materialID == batch.materialID)))
        {
            if (size_t(data.subBatchesInUse) == data.subBatches.size())
                data.subBatches.emplace_back();
            // Taken only after the array has grown, since growth may move the records and leave an
            // earlier reference dangling.
            CanvasSubBatch& subBatch = data.subBatches[size_t(data.subBatchesInUse++)];
            const UIInstruction& first = sorted[q];
            FillSubBatchProperties(subBatch, first);
            DrawBuffersRange& range = subBatch.range;
            range = DrawBuffersRange();
            // Indices are 16 bits wide, hence two bytes each: after 60 indices the range starts at
            // byte 120.
            range.firstIndexByte = 2 * indexTotal;
            range.baseVertex = vertexTotal;
            uint32_t sum = 0;
            int32_t k = q;
            for (; k < count; ++k)
            {
                const UIInstruction& instruction = sorted[k];
                // The first instruction is not compared with itself. A NaN in its clip rectangle
                // would make it differ, and the walk would never advance.
                if (k > q && BreaksSubBatch(first, instruction))
                    break;
                // An invisible instruction can still open a sub-batch and supply its state, but
                // adds no vertices, so a range may end up empty.
                if (!instruction.visible)
                {
                    items[k].valid = 0;
                    continue;
                }
                const uint32_t vertices = instruction.subMesh.vertexCount;
                if (sum + vertices > kMaxSubBatchVertices && sum == 0)
                {
                    // Alone it would overflow 16-bit indices: it is not drawn.
                    VZ_REPORT(kModeWarning, "A UI element with %u vertices exceeds the 65535 vertices of one draw and is skipped", vertices);
                    // An invalid item owns no mesh, so the reference is dropped here, where its
                    // last user gives up on it.
                    instruction.meshSnapshot->Release();
                    items[k].valid = 0;
                    continue;
                }
                // With 60000 vertices placed, 6000 more would make 66000, so the instruction opens
                // the next sub-batch, where the sum is 0 again and it fits.
                if (sum + vertices > kMaxSubBatchVertices)
                    break;
                FillItem(items[k], instruction, range.baseVertex, linear);
                vertexTotal += vertices;
                sum += vertices;
                indexTotal += instruction.subMesh.indexCount;
                GrowBounds(bounds, instruction.canvasBounds);
            }
            range.vertexCount = vertexTotal - range.baseVertex;
            // Totals run over the whole canvas, so the range's share is what was added since its
            // start, with the byte offset turned back into an index count.
            range.indexCount = indexTotal - range.firstIndexByte / 2;
            ++batch.subBatchCount;
            q = k;
        }
        p = q;
    }
    data.bounds = bounds;
}
}
