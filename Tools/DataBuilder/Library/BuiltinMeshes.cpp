/*
 * Reads mesh descriptions from JSON and generates the described shapes as vertex and index lists.
 * Loading checks every member and refuses a row named twice, so the shape functions can rely on
 * known shape names and bounded numbers. BuildBuiltinMesh picks one shape, which is appended to an
 * empty Geometry, and then hands the finished lists to the mesh. Several shapes count their
 * indices from the start of that Geometry, so each build needs a fresh one.
 */
#include "Tools/DataBuilder/Library/BuiltinMeshes.h"
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <cmath>
#include <cstring>
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Utilities/Word.h"
#include "Tools/DataBuilder/Library/ContentFile.h"

namespace
{
const char kMeshesFile[] = "Meshes.json";
// BuildBuiltinMesh treats a shape that matches none of its tests as the pyramid, so a new name
// here needs a branch there as well.
const char* const kShapes[] = {"box", "plane", "quad", "sphere", "cylinder", "icosphere", "pyramid"};
// Each name is accepted for every shape; one that the shape does not use is read and has no
// effect.
const char* const kNumbers[] = {"size", "radius", "height", "segments", "rings", "divisions", "subdivisions"};
constexpr double kPi = 3.14159265358979323846;

void Report(const core::string& path, size_t mesh, const char* field, const char* message)
{
    ErrorString(FormatToString("%s: mesh %zu, field '%s': %s", path.c_str(), mesh, field, message).c_str());
}

bool IsOneOf(const char* text, const char* const* names, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (std::strcmp(text, names[i]) == 0)
            return true;
    return false;
}

// Positions, normals, texture coordinates and a triangle list being built.
struct Geometry
{
    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uv;
    std::vector<uint32_t> triangles;

    uint32_t Add(const Vector3f& position, const Vector3f& normal, const Vector2f& texCoord)
    {
        positions.push_back(position);
        normals.push_back(normal);
        uv.push_back(texCoord);
        return uint32_t(positions.size() - 1);
    }
    // Takes the corners in order around the quad and splits it along a-c: Quad(0, 1, 2, 3) gives
    // the triangles 0, 1, 2 and 0, 2, 3.
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { triangles.insert(triangles.end(), {a, b, c, a, c, d}); }
    // Rows of columns + 1 vertices each (the first row at first), joined by quads.
    void JoinRows(uint32_t first, uint32_t rows, uint32_t columns)
    {
        // rows counts rows of vertices but columns counts quads, hence the step of columns + 1.
        // With first 0 and columns 2, the quad at r = 0, c = 1 has a = 1 and b = 4 and joins 1, 4,
        // 5, 2. The test r + 1 < rows also holds for zero rows, where rows - 1 would wrap around.
        for (uint32_t r = 0; r + 1 < rows; ++r)
            for (uint32_t c = 0; c < columns; ++c)
            {
                const uint32_t a = first + r * (columns + 1) + c, b = a + columns + 1;
                Quad(a, b, b + 1, a + 1);
            }
    }
};

Vector3f Normalized(const Vector3f& v)
{
    const float length = Magnitude(v);
    // A zero vector has no direction; it gets the up vector instead of a division by zero.
    return length > 0.0f ? v / length : Vector3f(0, 1, 0);
}

void Box(Geometry& g, float size)
{
    const float h = size * 0.5f;
    const Vector3f axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis)
        for (const float sign : {1.0f, -1.0f})
        {
            // The normal and the next axis set up each face, with v at right angles to both. Every
            // face has four vertices of its own, 24 in all, so that the edges keep hard normals.
            const Vector3f n = axes[axis] * sign, u = axes[(axis + 1) % 3], v = Cross(n, u);
            const uint32_t first = g.Add((n - u - v) * h, n, {0, 0});
            g.Add((n - u + v) * h, n, {0, 1});
            g.Add((n + u + v) * h, n, {1, 1});
            g.Add((n + u - v) * h, n, {1, 0});
            g.Quad(first, first + 1, first + 2, first + 3);
        }
}

void Plane(Geometry& g, float size, uint32_t divisions)
{
    for (uint32_t j = 0; j <= divisions; ++j)
        for (uint32_t i = 0; i <= divisions; ++i)
        {
            // divisions is at least 1, as BuildBuiltinMesh enforces, so the division is defined.
            // The default 10 makes 121 vertices and 100 quads.
            const float s = float(i) / float(divisions), t = float(j) / float(divisions);
            g.Add(Vector3f((s - 0.5f) * size, 0.0f, (t - 0.5f) * size), Vector3f(0, 1, 0), {s, t});
        }
    g.JoinRows(0, divisions + 1, divisions);
}

// A sphere of rings latitude rows; a height above 0 splits it at the equator into a capsule.
void Sphere(Geometry& g, float radius, uint32_t segments, uint32_t rings, float height)
{
    std::vector<std::pair<double, float>> rows; // latitude, vertical offset
    for (uint32_t r = 0; r <= rings; ++r)
    {
        const double latitude = kPi * double(r) / double(rings);
        const bool upper = 2 * r <= rings;
        rows.emplace_back(latitude, upper ? height * 0.5f : -height * 0.5f);
        // The equator row is added a second time with the lower offset, and the band between the
        // two becomes the capsule's straight side. This needs an even ring count, or no r meets
        // the test; the caller clears the lowest bit, so 17 becomes 16. With 16 rings, r = 8 is
        // doubled and there are 18 rows.
        if (height > 0.0f && 2 * r == rings)
            rows.emplace_back(latitude, -height * 0.5f);
    }
    for (size_t r = 0; r < rows.size(); ++r)
        for (uint32_t s = 0; s <= segments; ++s)
        {
            // The last column lies where the first does but has u = 1 instead of 0, so the texture
            // does not run backwards across the seam. Each pole row holds segments + 1 vertices at
            // one point, so one triangle of each quad there has no area.
            const double longitude = 2.0 * kPi * double(s) / double(segments);
            const Vector3f n(float(std::sin(rows[r].first) * std::cos(longitude)),
                             float(std::cos(rows[r].first)),
                             float(std::sin(rows[r].first) * std::sin(longitude)));
            g.Add(n * radius + Vector3f(0, rows[r].second, 0), n, {float(s) / float(segments), 1.0f - float(r) / float(rows.size() - 1)});
        }
    g.JoinRows(0, uint32_t(rows.size()), segments);
}

void Cylinder(Geometry& g, float radius, float height, uint32_t segments)
{
    // Two rows, top then bottom, make the side; the caps add their own rim vertices because their
    // normals point along the axis. With 24 segments that is 50 vertices for the side and 26 for
    // each cap, 102 in all.
    for (const float y : {height * 0.5f, -height * 0.5f})
        for (uint32_t s = 0; s <= segments; ++s)
        {
            const double angle = 2.0 * kPi * double(s) / double(segments);
            const Vector3f n(float(std::cos(angle)), 0.0f, float(std::sin(angle)));
            g.Add(Vector3f(n.x * radius, y, n.z * radius), n, {float(s) / float(segments), y > 0 ? 1.0f : 0.0f});
        }
    g.JoinRows(0, 2, segments);
    for (const float sign : {1.0f, -1.0f})
    {
        const Vector3f n(0, sign, 0);
        const uint32_t centre = g.Add(Vector3f(0, sign * height * 0.5f, 0), n, {0.5f, 0.5f});
        for (uint32_t s = 0; s <= segments; ++s)
        {
            const double angle = 2.0 * kPi * double(s) / double(segments);
            const float x = float(std::cos(angle)), z = float(std::sin(angle));
            g.Add(Vector3f(x * radius, sign * height * 0.5f, z * radius), n, {0.5f + x * 0.5f, 0.5f + z * 0.5f});
        }
        // The rim follows the centre directly, from centre + 1 to centre + segments + 1, so the
        // last triangle ends on the repeated rim vertex. The two caps face opposite ways and
        // therefore take their rim vertices in opposite order.
        for (uint32_t s = 0; s < segments; ++s)
            g.triangles.insert(g.triangles.end(),
                               sign > 0 ? std::initializer_list<uint32_t>{centre, centre + s + 2, centre + s + 1}
                                        : std::initializer_list<uint32_t>{centre, centre + s + 1, centre + s + 2});
    }
}

// The icosahedron, each face split into four subdivisions times, on the sphere of the radius.
void Icosphere(Geometry& g, float radius, uint32_t subdivisions)
{
    const float t = float((1.0 + std::sqrt(5.0)) / 2.0);
    std::vector<Vector3f> points = {{-1, t, 0},
                                    {1, t, 0},
                                    {-1, -t, 0},
                                    {1, -t, 0},
                                    {0, -1, t},
                                    {0, 1, t},
                                    {0, -1, -t},
                                    {0, 1, -t},
                                    {t, 0, -1},
                                    {t, 0, 1},
                                    {-t, 0, -1},
                                    {-t, 0, 1}};
    std::vector<uint32_t> faces = {0, 11, 5, 0, 5, 1, 0, 1, 7, 0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4,  11, 10, 2,  10, 7, 6, 7, 1, 8,
                                   3, 9,  4, 3, 4, 2, 3, 2, 6, 3, 6, 8,  3, 8,  9,  4, 9, 5, 2, 4,  11, 6,  2,  10, 8,  6, 7, 9, 8, 1};
    // Each level turns one face into four. The caller caps the levels at 5, which makes 20 * 1024
    // = 20480 triangles.
    for (uint32_t level = 0; level < subdivisions; ++level)
    {
        std::map<std::pair<uint32_t, uint32_t>, uint32_t> middles;
        const auto middle = [&](uint32_t a, uint32_t b) {
            // The smaller index comes first, so the two faces that share an edge find the same
            // middle and share its vertex instead of adding a duplicate.
            const std::pair<uint32_t, uint32_t> key(std::min(a, b), std::max(a, b));
            const auto found = middles.find(key);
            if (found != middles.end())
                return found->second;
            points.push_back((points[a] + points[b]) * 0.5f);
            return middles[key] = uint32_t(points.size() - 1);
        };
        std::vector<uint32_t> split;
        for (size_t f = 0; f < faces.size(); f += 3)
        {
            const uint32_t a = faces[f], b = faces[f + 1], c = faces[f + 2];
            const uint32_t ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
            split.insert(split.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
        }
        faces.swap(split);
    }
    for (const Vector3f& point : points)
    {
        // Middles stay on the flat faces until here. This pushes every point out to the sphere,
        // where the unit direction is also the normal.
        const Vector3f n = Normalized(point);
        g.Add(n * radius, n, {float(0.5 + std::atan2(n.z, n.x) / (2.0 * kPi)), float(0.5 + std::asin(n.y) / kPi)});
    }
    // The indices fit as they are only because g was empty and the points were added in their own
    // order.
    g.triangles = faces;
}

// A square pyramid with its apex at the origin and its base at z = height.
void Pyramid(Geometry& g, float size, float height)
{
    const float h = size * 0.5f;
    const Vector3f apex(0, 0, 0);
    const Vector3f base[4] = {{-h, -h, height}, {h, -h, height}, {h, h, height}, {-h, h, height}};
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& a = base[i];
        const Vector3f& b = base[(i + 1) % 4];
        // Points away from the pyramid for this order of the base corners, and the triangle below
        // takes b before a to match. With size 2 and height 1 the first side gives (0, -2, -2)
        // before normalizing. Each side has its own apex vertex because the four normals differ.
        const Vector3f n = Normalized(Cross(b - apex, a - apex));
        const uint32_t first = g.Add(apex, n, {0.5f, 1.0f});
        g.Add(a, n, {0.0f, 0.0f});
        g.Add(b, n, {1.0f, 0.0f});
        g.triangles.insert(g.triangles.end(), {first, first + 2, first + 1});
    }
    const uint32_t first = g.Add(base[0], Vector3f(0, 0, 1), {0, 0});
    for (int i = 1; i < 4; ++i)
        g.Add(base[i], Vector3f(0, 0, 1), {float(i == 1 || i == 2), float(i >= 2)});
    g.Quad(first, first + 1, first + 2, first + 3);
}
}

double BuiltinMeshContent::Number(const char* key, double fallback) const
{
    const auto found = numbers.find(key);
    return found != numbers.end() ? found->second : fallback;
}

bool LoadBuiltinMeshContents(const core::string& contentFolder, std::vector<BuiltinMeshContent>& out)
{
    const core::string path = contentFolder + "/" + kMeshesFile;
    core::string text;
    // A folder without the file is no error: out stays as it is and no row counts as described.
    if (!ReadWholeFile(path, text))
        return true;
    rapidjson::Document document;
    document.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    if (document.HasParseError())
    {
        size_t line, column;
        LineAndColumn(text, document.GetErrorOffset(), line, column);
        ErrorString(
            FormatToString(
                "%s: invalid JSON at line %zu, column %zu: %s", path.c_str(), line, column, rapidjson::GetParseError_En(document.GetParseError()))
                .c_str());
        return false;
    }
    const auto meshes = document.IsObject() ? document.FindMember("meshes") : document.MemberEnd();
    if (!document.IsObject() || meshes == document.MemberEnd() || !meshes->value.IsArray())
    {
        ErrorString(FormatToString("%s: the built-in meshes are a JSON object with a list \"meshes\"", path.c_str()).c_str());
        return false;
    }
    for (rapidjson::SizeType i = 0; i < meshes->value.Size(); ++i)
    {
        const rapidjson::Value& entry = meshes->value[i];
        if (!entry.IsObject())
        {
            Report(path, i, "", "a mesh is a JSON object");
            return false;
        }
        // The entry is added before it is checked, so the duplicate test below can search the
        // whole list. After a false result, out may end with an incomplete entry.
        BuiltinMeshContent& content = out.emplace_back();
        for (auto member = entry.MemberBegin(); member != entry.MemberEnd(); ++member)
        {
            const char* key = member->name.GetString();
            const rapidjson::Value& value = member->value;
            // A known key with a value of another kind falls through to the last branch, just like
            // an unknown key. The limit of 1000 also bounds the generated size: a sphere with 1000
            // segments and rings has about a million vertices.
            if (std::strcmp(key, "builtin") == 0 && value.IsInt64() && value.GetInt64() > 0)
                content.builtinIdentifier = value.GetInt64();
            else if (std::strcmp(key, "name") == 0 && value.IsString())
                content.name = value.GetString();
            else if (std::strcmp(key, "shape") == 0 && value.IsString() && IsOneOf(value.GetString(), kShapes, std::size(kShapes)))
                content.shape = value.GetString();
            else if (IsOneOf(key, kNumbers, std::size(kNumbers)) && value.IsNumber() && value.GetDouble() >= 0.0 && value.GetDouble() <= 1000.0)
                content.numbers[key] = value.GetDouble();
            else
            {
                Report(path, i, key, "is not a built-in row (positive), a name, a known shape or a number from 0 to 1000 of a shape");
                return false;
            }
        }
        // An identifier of 0 means that none was given, since only positive ones are taken. The
        // search returns the first match, so getting another entry than this one means that an
        // earlier mesh names the same row.
        if (content.builtinIdentifier == 0 || content.shape.empty() || FindBuiltinMeshContent(out, content.builtinIdentifier) != &content)
        {
            Report(path, i, "builtin", "a mesh names its shape and a built-in row no other mesh names");
            return false;
        }
    }
    return true;
}

const BuiltinMeshContent* FindBuiltinMeshContent(const std::vector<BuiltinMeshContent>& contents, int64_t identifier)
{
    for (const BuiltinMeshContent& content : contents)
        if (content.builtinIdentifier == identifier)
            return &content;
    return nullptr;
}

void BuildBuiltinMesh(Mesh& mesh, const BuiltinMeshContent& content)
{
    // Cuts the number down to an integer, then raises it to the least value the shape can be built
    // from: 2.9 segments become 2 and then 3. Loaded numbers are never negative, which the
    // conversion to unsigned depends on.
    const auto count = [&](const char* key, double fallback, uint32_t least) { return std::max(least, uint32_t(content.Number(key, fallback))); };
    const float size = float(content.Number("size", 1.0)), radius = float(content.Number("radius", 0.5));
    const float height = float(content.Number("height", 0.0));
    Geometry g;
    const char* shape = content.shape.c_str();
    if (std::strcmp(shape, "box") == 0)
        Box(g, size);
    else if (std::strcmp(shape, "plane") == 0)
        Plane(g, size, count("divisions", 10, 1));
    else if (std::strcmp(shape, "quad") == 0)
    {
        const float h = size * 0.5f;
        const Vector3f n(0, 0, -1);
        g.Add({-h, -h, 0}, n, {0, 0});
        g.Add({-h, h, 0}, n, {0, 1});
        g.Add({h, h, 0}, n, {1, 1});
        g.Add({h, -h, 0}, n, {1, 0});
        g.Quad(0, 1, 2, 3);
    }
    else if (std::strcmp(shape, "sphere") == 0)
        Sphere(g, radius, count("segments", 24, 3), count("rings", 16, 2) & ~1u, height);
    else if (std::strcmp(shape, "cylinder") == 0)
        Cylinder(g, radius, height, count("segments", 24, 3));
    else if (std::strcmp(shape, "icosphere") == 0)
        Icosphere(g, radius, std::min(count("subdivisions", 0, 0), 5u));
    else
        Pyramid(g, size, height);

    mesh.SetName(content.name.c_str());
    const uint32_t vertices = uint32_t(g.positions.size());
    mesh.SetVertices(g.positions.data(), vertices);
    mesh.SetNormals(g.normals.data(), vertices);
    mesh.SetUv(0, &g.uv[0].x, 2, vertices);
    mesh.SetIndices(g.triangles.data(), uint32_t(g.triangles.size()), 0, kPrimitiveTopologyTriangles, false, 0);
    mesh.RecalculateBounds();
}

bool IsBuiltinMeshRow(const BuiltinResource& row, const std::vector<BuiltinMeshContent>& contents)
{
    return row.classType == &Mesh::GetClassTypeStatic() && FindBuiltinMeshContent(contents, row.localIdentifier) != nullptr;
}

void BuildBuiltinMesh(Object& object, int64_t identifier, const std::vector<BuiltinMeshContent>& contents)
{
    const BuiltinMeshContent* content = FindBuiltinMeshContent(contents, identifier);
    // An undescribed row or an object of another class passes through unchanged and without a
    // report.
    if (content != nullptr && object.Is<Mesh>())
        BuildBuiltinMesh(static_cast<Mesh&>(object), *content);
}
