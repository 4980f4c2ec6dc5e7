// Run-time sprite creation: the fields, the mesh choice, secondary textures and the physics shape.
#include <cstring>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteEdgeCountMap.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
bool HoldsPixels(const Texture2D* texture)
{
    return texture != nullptr && texture->GetSharedTextureData() != nullptr;
}
}

// Copies the fields first, because both mesh generators read m_Offset and m_PixelsToUnits, and
// settles the physics shape last, because a polygon's fallback shape is read from the mesh built
// here.
void Sprite::Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, uint32_t extrude, int32_t meshType, const Vector4f& border,
                        bool isPolygon, float pixelsPerUnit, float detail, const SpriteOutlinePaths* outline, const SpriteOutlinePaths* physicsShape,
                        bool generateFallbackPhysicsShape, const dynamic_array<SecondarySpriteTexture>* secondaryTextures)
{
    const bool hasOutline = outline != nullptr && !outline->empty();
    const bool tightCandidate = meshType == kMeshTight && (hasOutline || (rect.width >= 32 && rect.height >= 32));
    const bool readable = HoldsPixels(texture);
    // A polygon takes the tight path even when its texture's pixels can't be read; without a
    // texture the mesh is the full rectangle.
    const bool tight = texture != nullptr && ((tightCandidate && readable) || isPolygon);

    m_Rect = rect;
    m_Pivot = pivot;
    // Pixels from the rectangle's centre to the pivot: width 40 with pivot.x 0.25 gives 10 - 20 =
    // -10, whatever rect.x is.
    m_Offset = Vector2f(rect.x + rect.width * pivot.x - (rect.x + rect.width * 0.5f), rect.y + rect.height * pivot.y - (rect.y + rect.height * 0.5f));
    // Zero, negative or NaN leaves the earlier scale in place.
    if (pixelsPerUnit > 0)
        m_PixelsToUnits = pixelsPerUnit;
    m_Extrude = extrude;
    m_Border = border;
    m_IsPolygon = isPolygon;
    m_RD.texture = texture;

    if (tight)
    {
        const Rectf covered = m_RD.GenerateTightMesh(*texture, rect, m_Offset, extrude, isPolygon, outline, m_PixelsToUnits, detail);
        // The covered area comes back relative to the rectangle, so its origin is added to get
        // texture pixels.
        m_RD.textureRect = Rectf(covered.x + rect.x, covered.y + rect.y, covered.width, covered.height);
        m_RD.settingsRaw |= kSpriteMeshTight;
    }
    else
    {
        m_RD.GenerateFullRectMesh(rect, m_Offset, m_PixelsToUnits);
        m_RD.textureRect = rect;
        // The flag records the requested type, not the mesh built: a tight request that ends up
        // here still sets it. The other settings bits are kept.
        m_RD.settingsRaw = (m_RD.settingsRaw & ~kSpriteMeshTight) | ((uint32_t(meshType) & 1u) != 0 ? kSpriteMeshTight : 0u);
    }
    m_RD.textureRectOffset = Vector2f(m_RD.textureRect.x - rect.x, m_RD.textureRect.y - rect.y);

    // Null keeps the current list, and the sprite's own list is not assigned to itself.
    if (secondaryTextures != nullptr && secondaryTextures != &m_RD.secondaryTextures)
        m_RD.secondaryTextures = *secondaryTextures;

    // A given shape wins over the fallback. Its points are pixels from the rectangle's centre, so
    // subtracting m_Offset makes them relative to the pivot before scaling.
    if (physicsShape != nullptr && !physicsShape->empty() && m_PixelsToUnits > 0)
    {
        m_PhysicsShape.clear();
        for (const dynamic_array<Vector2f>& source : *physicsShape)
        {
            dynamic_array<Vector2f> path(kMemDynamicArray);
            for (const Vector2f& point : source)
                path.push_back(Vector2f((point.x - m_Offset.x) / m_PixelsToUnits, (point.y - m_Offset.y) / m_PixelsToUnits));
            m_PhysicsShape.push_back(path);
        }
        return;
    }
    if (generateFallbackPhysicsShape)
    {
        // The old shape is dropped even when nothing can be traced, so an unreadable texture ends
        // with no shape.
        m_PhysicsShape.clear();
        if (readable || isPolygon)
            GeneratePhysicsShape(*this, 200, true, m_PhysicsShape, 0, 0.25f);
    }
}

// Polygon sprites replace the contents of paths with one mesh boundary, already in units; other
// sprites append their traced outlines. Without a texture or a positive scale, paths stays as it
// was.
void GeneratePhysicsShape(const Sprite& sprite, int32_t alphaThreshold, bool holes, SpriteOutlinePaths& paths, int32_t extrude, float detail)
{
    const SpriteRenderData& rd = sprite.GetRenderData();
    if (sprite.m_IsPolygon)
    {
        const SharedMeshData& mesh = rd.GetMeshData();
        dynamic_array<Vector2f> path(kMemDynamicArray);
        // The index buffer is counted in bytes, two per index.
        MeshBoundaryPath(reinterpret_cast<const uint16_t*>(mesh.m_IndexBuffer.data()), mesh.m_IndexBuffer.size() / 2, mesh, path);
        paths.clear();
        paths.push_back(path);
        return;
    }
    Texture2D* texture = rd.LookupTexture();
    if (texture == nullptr || !(sprite.m_PixelsToUnits > 0))
        return;
    SpriteOutlineRequest request;
    request.rect = sprite.m_Rect;
    request.pivotOffset = sprite.m_Offset;
    request.alphaThreshold = alphaThreshold;
    request.holes = holes;
    // A negative extrude selects the sprite's own value.
    request.extrude = extrude < 0 ? sprite.m_Extrude : uint32_t(extrude);
    request.pixelsPerUnit = sprite.m_PixelsToUnits;
    request.detail = detail;
    SpriteOutlinePaths traced(kMemDynamicArray);
    GenerateSpriteOutline(*texture, request, nullptr, &traced, nullptr, nullptr, nullptr);
    for (dynamic_array<Vector2f>& path : traced)
    {
        for (Vector2f& point : path)
            point = Vector2f(point.x / sprite.m_PixelsToUnits, point.y / sprite.m_PixelsToUnits);
        paths.push_back(path);
    }
}

// An edge used by one triangle lies on the boundary. Triangles (0,1,2) and (2,1,3) share 1-2,
// which leaves 0-1, 2-0, 1-3 and 3-2; chaining them gives the corners 0, 1, 3, 2.
void MeshBoundaryPath(const uint16_t* indices, size_t indexCount, const SharedMeshData& mesh, dynamic_array<Vector2f>& path)
{
    // Edges in the order the triangles first list them, so that the outline starts where it did.
    SpriteEdgeCountMap counts(kMemTempAlloc);
    dynamic_array<SpriteEdge> edges(kMemTempAlloc);
    const auto count = [&](uint16_t a, uint16_t b) {
        const SpriteEdge edge{a, b};
        const auto found = counts.find(edge);
        if (found != counts.end())
            ++found->second;
        else
        {
            counts.GetOrInsert(edge) = 1;
            edges.push_back(edge);
        }
    };
    for (size_t t = 0; t + 2 < indexCount; t += 3)
    {
        count(indices[t], indices[t + 1]);
        count(indices[t + 1], indices[t + 2]);
        count(indices[t + 2], indices[t]);
    }
    dynamic_array<SpriteEdge> boundary(kMemTempAlloc);
    for (const SpriteEdge& edge : edges)
        if (counts.find(edge)->second == 1)
            boundary.push_back(edge);
    // Brings forward the edge that starts where the previous one ends. This relies on the stored
    // directions, so neighbouring triangles need the same winding; an edge without a successor
    // leaves the rest in place.
    for (size_t i = 1; i < boundary.size(); ++i)
        for (size_t j = i; j < boundary.size(); ++j)
            if (boundary[j].a == boundary[i - 1].b)
            {
                std::swap(boundary[i], boundary[j]);
                break;
            }
    path.clear();
    const VertexData& vertices = mesh.m_VertexData;
    if (vertices.GetVertexCount() == 0 || vertices.GetChannelPointer(kVertexAttrPosition, 0) == nullptr)
        return;
    for (const SpriteEdge& edge : boundary)
    {
        // An index past the vertices drops its point instead of reading beyond the buffer.
        if (uint32_t(edge.a) >= vertices.GetVertexCount())
            continue;
        Vector3f position;
        std::memcpy(&position, vertices.GetChannelPointer(kVertexAttrPosition, edge.a), sizeof(position));
        path.push_back(Vector2f(position.x, position.y));
    }
}
