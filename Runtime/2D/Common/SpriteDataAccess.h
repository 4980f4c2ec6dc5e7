#pragma once
// A sprite's mesh read into managed arrays for scripts (positions, indices, first texture
// coordinates) and whole vertex channels written into a sprite mesh. Main thread; readers hold a
// counted reference on the block while they copy.
#include <cstdint>
#include <vector>
#include "Runtime/Math/Vector2.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

class Sprite;
class SharedMeshData;

// The x and y of every position, the 16-bit indices, and texture coordinate 0 (after the sprite
// refreshed its UVs and buffers). A block without the channel reads as zero vectors.
std::vector<Vector2f> ReadSpriteVertices(const Sprite& sprite);
std::vector<uint16_t> ReadSpriteIndices(const Sprite& sprite);
std::vector<Vector2f> ReadSpriteUVs(Sprite& sprite);
ScriptingArrayPtr GetSpriteVertices(const Sprite& sprite);
ScriptingArrayPtr GetSpriteIndices(const Sprite& sprite);
ScriptingArrayPtr GetSpriteUVs(Sprite& sprite);

// One element per vertex from data into the channel (0-12; channel 12 is four bone weights and
// four bone indices, 32 bytes, and brings channels 12 and 13 along). Another channel logs an error.
void SetSpriteChannel(SharedMeshData& mesh, int32_t channel, const void* data);
