#pragma once
// The albedo and emission of a GI system's renderers, drawn with their materials' Meta pass into an
// off-screen target laid out as the system's chart atlas (the Meta pass places each vertex at its
// lightmap coordinates), then read back into memory, or left to an asynchronous read-back.
#include <cstdint>
#include "Runtime/Serialize/InstanceID.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

class AsyncGPUReadbackBuffer;
class ImageReference;
class Material;
class RenderTexture;
struct ChartMask;

// One renderer of a system: its instance, its realtime lightmap scale (x, y) and offset (z, w), and
// its chunk rectangle (always (1, 1, 0, 0)).
struct AlbedoItem
{
    InstanceID rendererInstanceID = kInstanceIDNone;
    Vector4f lightmapScaleOffset{1, 1, 0, 0};
    Vector4f chunkRect{1, 1, 0, 0};
};

// What a render writes: the fragment control's albedo or emission component, which emission
// materials are drawn, and which lightmap coordinates the vertices take.
enum MetaRenderFlags : int32_t
{
    kMetaAlbedo = 1,
    kMetaEmissionRealtime = 2,
    kMetaEmissionBaked = 4,
    kMetaUseUV1 = 8,
};

// A system's fast update in flight: the render targets the renders drew into (each kept until its
// read-back completed) and the read-backs of its albedo and (when rendered) its emission.
struct FastAlbedoRecord
{
    RenderTexture* renderTexture = nullptr;
    RenderTexture* emissionRenderTexture = nullptr;
    AsyncGPUReadbackBuffer* albedoReadback = nullptr;
    AsyncGPUReadbackBuffer* emissionReadback = nullptr;
};

// The buffer receives width / 2^halvings x height / 2^halvings texels (4 bytes each for albedo,
// 8 for emission) when process is set, else the image's texels as they are.
bool RenderAlbedoToBuffer(int32_t width, int32_t height, const dynamic_array<AlbedoItem>& items, void* output, int32_t halvings, int32_t dilations,
                          int32_t flags, bool process, const ChartMask* chartMask);
bool RenderEmissionToBuffer(int32_t width, int32_t height, const dynamic_array<AlbedoItem>& items, void* output, int32_t halvings, int32_t dilations,
                            int32_t flags, bool process, const ChartMask* chartMask);
// Render and start the record's albedo (emission) read-back of the target's mip 0; the record
// keeps the target (the emission's in a field of its own). False when the read-back could not
// start.
bool RenderAlbedoToTexture(int32_t width, int32_t height, const dynamic_array<AlbedoItem>& items, FastAlbedoRecord& record, int32_t flags);
bool RenderEmissionToTexture(int32_t width, int32_t height, const dynamic_array<AlbedoItem>& items, FastAlbedoRecord& record, int32_t flags);
// The post-step of the two buffer renders, for images that arrived by read-back.
void CopyAlbedoImage(const ImageReference& image, void* output, int32_t halvings, int32_t dilations, bool process, const ChartMask* chartMask);
void CopyEmissionImage(const ImageReference& image, void* output, int32_t halvings, int32_t dilations, bool process, const ChartMask* chartMask);

// Draws the items with their Meta passes into a new temporary render texture of the size (null
// when none could be had); frameBegun tells whether a device frame was begun for it.
RenderTexture* RenderMetaPass(bool emission, int32_t width, int32_t height, const dynamic_array<AlbedoItem>& items, int32_t flags, bool& frameBegun);
// The index of the last pass of the material's active subshader whose light mode is the Meta pass;
// -1 when there is none. subShaderIndex receives the active subshader.
int32_t FindMetaPass(Material& material, int32_t& subShaderIndex);
// (b0, b1, b2, b3) of each 4-byte pixel becomes (b1, b2, b3, b0): alpha-first to alpha-last.
void ConvertARGBToRGBA(uint8_t* pixels, int32_t width, int32_t height, int32_t rowBytes);
// The sub-mesh a renderer's material slot draws: the slot past the renderer's first static-batch
// sub-mesh, limited to the batch's last sub-mesh when it is statically batched.
int32_t MetaPassSubMesh(int32_t slot, uint16_t staticBatchFirstSubMesh, uint16_t staticBatchSubMeshCount);
// Whether an emission render with the flags draws a material of the lightmap flags.
bool IsEmissionMaterialDrawn(uint32_t lightmapFlags, int32_t flags);
