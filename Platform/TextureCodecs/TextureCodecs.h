#pragma once
// The texture codec kits the engine's software decompression calls: the ASTC codec kit (tables,
// physical to symbolic blocks, symbolic blocks to float RGBA texels) and the Crunch decoder kit
// (begin, texture information, level unpacking, end). This stand-in carries no decoders: ASTC
// blocks decode to flat magenta and report it, Crunch data gives its information and refuses to
// unpack.
#include <cstdint>

enum AstcDecodeMode : int32_t
{
    kAstcDecodeLDR = 0,
    kAstcDecodeHDR = 1,
};

struct AstcSymbolicBlock
{
    uint8_t physical[16];
    int32_t blockWidth;
    int32_t blockHeight;
};

// Builds the kit's tables; callers build them once (a lock and a done flag are theirs).
void AstcBuildTables();
bool AstcTablesBuilt();
void AstcPhysicalToSymbolic(const uint8_t physical[16], int32_t blockWidth, int32_t blockHeight, AstcSymbolicBlock& symbolic);
// Writes blockWidth * blockHeight texels of four floats. False when the texels are not the block's
// own (the stand-in: always, with magenta written).
bool AstcDecompressSymbolic(const AstcSymbolicBlock& symbolic, AstcDecodeMode mode, bool alphaInOutput, float* texels);

// Texture information of Crunch data: 40 bytes, structSize set by the caller.
struct CrunchTextureInfo
{
    uint32_t structSize;
    uint32_t width;
    uint32_t height;
    uint32_t levels;
    uint32_t faces;
    uint32_t bytesPerBlock;
    uint32_t userData0;
    uint32_t userData1;
    uint32_t format;
    uint32_t flags;
};
static_assert(sizeof(CrunchTextureInfo) == 40, "the information record is 40 bytes");

// Crunch formats the information names.
enum CrunchFormat : uint32_t
{
    kCrunchFormatDXT1 = 0,
    kCrunchFormatDXT3 = 1,
    kCrunchFormatDXT5 = 2,
    kCrunchFormatETC1 = 9,
    kCrunchFormatETC2A = 12,
};

// Null when the data cannot be unpacked (the stand-in: always).
void* CrunchUnpackBegin(const void* data, uint32_t size);
// Reads the information from the data's header; false when it is no Crunch data.
bool CrunchGetTextureInfo(const void* data, uint32_t size, CrunchTextureInfo& info);
bool CrunchUnpackLevel(void* context, void** faces, uint32_t faceBytes, uint32_t rowPitch, uint32_t level);
bool CrunchUnpackEnd(void* context);
