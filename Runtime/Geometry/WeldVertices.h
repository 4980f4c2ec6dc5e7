#pragma once
// Merges duplicate vertices of a mesh before it is prepared for collision: vertices with equal
// positions (and, when given, matching attributes) become one, and the indices are rewritten.
#include <cstdint>
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

// Floats of per-vertex attributes: the first four compare within a tolerance, the last four
// must be bit-identical.
constexpr int32_t kWeldAttributeCount = 8;

// remap receives each input vertex's new index. Returns true when vertices were merged (the
// arrays then hold the kept vertices and the rewritten indices); false when every vertex is
// distinct, or when an index or the attribute count does not fit the vertices (reported), with
// only remap changed.
bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<float>* attributes, dynamic_array<uint32_t>& indices,
                  dynamic_array<uint32_t>& remap);
bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<uint32_t>& indices, dynamic_array<uint32_t>& remap);
