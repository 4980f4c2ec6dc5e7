#pragma once
// YUV 4:2:0 to RGBA: on the CPU for media that deliver RGBA frames, and on the GPU through the
// decode shader "Hidden/VideoDecode" for frames kept as planes; and the composite material the
// player's drawing uses ("Hidden/VideoComposite").
#include <cstdint>

class Material;
class RenderTexture;
class Texture;

// One frame's planes for the CPU conversion. Strides are in bytes.
struct YUV420Planes
{
    const uint8_t* y = nullptr;
    const uint8_t* u = nullptr;
    const uint8_t* v = nullptr;
    const uint8_t* a = nullptr;
    uint8_t* destination = nullptr;
    int32_t destinationStride = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t yStride = 0;
    int32_t uStride = 0;
    int32_t vStride = 0;
    int32_t aStride = 0;
    // Alpha is written (else 255); from its own plane, or else from the right half of a luma row
    // twice as wide as the picture.
    bool hasAlpha = false;
    bool alphaPlane = false;
};

// The decode passes of the table; entries 7 to 14 hold none.
enum VideoDecodePass : int32_t
{
    kVideoDecodeYCbCrToRGB1 = 0,
    kVideoDecodeYCbCrAToRGBAFull = 1,
    kVideoDecodeYCbCrAToRGBA = 2,
    kVideoDecodeFlipRGBAToRGBA = 3,
    kVideoDecodeFlipRGBASplitToRGBA = 4,
    kVideoDecodeFlipSemiPlanarYCbCrToRGB1 = 5,
    kVideoDecodeFlipSemiPlanarYCbCrAToRGBA = 6,
    kVideoDecodePassTableSize = 15,
};

struct VideoDecodePassEntry
{
    int32_t pass = -1;
    Material* material = nullptr;
};

namespace VideoYUV420Convert
{
// BT.601 limited range in 1/64 fixed point; R, G, B, A bytes. Thirty-two pixels at a time with
// 256-bit vectors where the machine has them, else sixteen, then four, in SIMD lanes; the
// reference converts pixel by pixel and gives the same bytes.
void ConvertToRGBA(const YUV420Planes& planes);
void ConvertToRGBAReference(const YUV420Planes& planes);
// The conversion with 128-bit vectors alone, as on machines without 256-bit ones.
void ConvertToRGBA128(const YUV420Planes& planes);
// The table entry, loading the table on first use.
VideoDecodePassEntry GetPass(int32_t entry);
bool IsDecodeShaderAvailable();
// Draws the source (as "_MainTex"; the second as "_SecondTex", the third as "_ThirdTex" for
// entries 0 to 2) into the target with the entry's pass; false when the entry has no material.
bool Convert(int32_t entry, Texture* source, RenderTexture* target, bool sRGB, Texture* second = nullptr, Texture* third = nullptr);
// Loads the pass table and the composite material.
void Initialize();
// The graphics device's clean-up: entries 7 and 8 forgotten.
void ResetCachedPasses();
// Engine shutdown: both material holders released, the table unloaded.
void Cleanup();
}

namespace VideoComposite
{
Material* GetMaterial();
// One quad of the texture with the composite material (alpha 1, no eye offset), white, between
// the corners (x0, y0) and (x1, y1) at depth z, textured from (uMin, vMin) to (uMax, vMax).
void DrawQuad(Texture* texture, float x0, float y0, float x1, float y1, float z, float uMin, float vMin, float uMax, float vMax);
}
