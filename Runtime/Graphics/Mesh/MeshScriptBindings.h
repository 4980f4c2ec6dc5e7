#pragma once
// The native operations behind the mesh script functions. Main thread.
#include <cstdint>
#include <vector>
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace MeshScripting
{
// A registered mesh bound to the managed object and awoken as created.
void CreateMesh(ScriptingObjectPtr managed);
std::vector<uint32_t> GetIndices(const Mesh& mesh, int32_t subMesh, bool applyBaseVertex);
// Sub-mesh -1 first makes the mesh one sub-mesh and sets that.
bool SetIndices(Mesh& mesh, int32_t subMesh, int32_t topology, const uint32_t* indices, uint32_t count, bool calculateBounds, int32_t baseVertex);
void PrintErrorCantAccessChannel(const Mesh& mesh, int32_t channel);
bool HasChannel(const Mesh& mesh, int32_t channel);
// Channel type 0 is float data; any other gives 32-bit colours for the colour channel.
void SetArrayForChannel(Mesh& mesh, int32_t channel, int32_t channelType, int32_t dimension, const void* array, uint32_t count);
// A new managed array of the channel converted to floats (or colours); null for another dimension.
ScriptingArrayPtr GetAllocArrayFromChannel(const Mesh& mesh, int32_t channel, int32_t channelType, int32_t dimension);
}

// Hands the meshes' internal calls over by name.
void AddMeshBindings();
