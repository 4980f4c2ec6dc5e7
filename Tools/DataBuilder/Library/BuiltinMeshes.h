#pragma once
// The built-in primitive meshes: the mesh rows of the built-in resources, each described in the
// content folder's "Meshes.json" as {"builtin": the row's local identifier, "name": the mesh's
// name, "shape": "box", "plane", "quad", "sphere", "cylinder", "icosphere" or "pyramid", and the
// shape's numbers ("size", "radius", "height", "segments", "rings", "divisions",
// "subdivisions"), each optional}, in a list "meshes". The builder makes each mesh's positions,
// normals, first texture coordinates and triangles from its description.
#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include "Runtime/Core/Containers/String.h"

class Mesh;
class Object;
struct BuiltinResource;

struct BuiltinMeshContent
{
    int64_t builtinIdentifier = 0;
    core::string name;
    core::string shape;
    std::map<std::string, double> numbers;

    double Number(const char* key, double fallback) const;
};

// The descriptions of the folder's "Meshes.json" (none without the file). False after an error
// report naming the file, the mesh and the field.
bool LoadBuiltinMeshContents(const core::string& contentFolder, std::vector<BuiltinMeshContent>& out);
// The description of the row, or null.
const BuiltinMeshContent* FindBuiltinMeshContent(const std::vector<BuiltinMeshContent>& contents, int64_t identifier);
// Whether the row is a mesh row that a description names.
bool IsBuiltinMeshRow(const BuiltinResource& row, const std::vector<BuiltinMeshContent>& contents);
// Fills the mesh with the described shape.
void BuildBuiltinMesh(Mesh& mesh, const BuiltinMeshContent& content);
// The same for the object of a built-in row when it is a described mesh; other objects are left.
void BuildBuiltinMesh(Object& object, int64_t identifier, const std::vector<BuiltinMeshContent>& contents);
