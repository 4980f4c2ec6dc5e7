/*
 * Copies ASTC blocks into symbolic records, fills their texels with one fixed colour, and reads
 * the Crunch header into an information record. The ASTC functions share one atomic flag, set by
 * the table build; decoding does not consult it. The Crunch functions keep no state, and since
 * beginning an unpack gives null, a caller gets no context for the later steps.
 */
#include "Platform/TextureCodecs/TextureCodecs.h"
#include <atomic>
#include <cstring>

namespace
{
std::atomic<bool> s_AstcTables{false};

// Most significant byte first: 0x01, 0x02 gives 0x0102 = 258. Beyond four bytes the leading ones
// are shifted out.
uint32_t BigEndian(const uint8_t* p, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

// Header fields of Crunch data (big-endian): signature "Hx", header size, checksums, then the
// size, level and face counts, format and the two user-data words.
constexpr uint32_t kHeaderMinimum = 33;
}

void AstcBuildTables()
{
    // Pairs with the acquire load in AstcTablesBuilt: a thread that reads true also sees what was
    // written before this store.
    s_AstcTables.store(true, std::memory_order_release);
}

bool AstcTablesBuilt()
{
    return s_AstcTables.load(std::memory_order_acquire);
}

void AstcPhysicalToSymbolic(const uint8_t physical[16], int32_t blockWidth, int32_t blockHeight, AstcSymbolicBlock& symbolic)
{
    std::memcpy(symbolic.physical, physical, 16);
    symbolic.blockWidth = blockWidth;
    symbolic.blockHeight = blockHeight;
}

bool AstcDecompressSymbolic(const AstcSymbolicBlock& symbolic, AstcDecodeMode, bool, float* texels)
{
    for (int32_t i = 0; i < symbolic.blockWidth * symbolic.blockHeight; ++i)
    {
        texels[4 * i + 0] = 1.0f;
        texels[4 * i + 1] = 0.0f;
        texels[4 * i + 2] = 1.0f;
        texels[4 * i + 3] = 1.0f;
    }
    return false;
}

void* CrunchUnpackBegin(const void*, uint32_t)
{
    return nullptr;
}

bool CrunchGetTextureInfo(const void* data, uint32_t size, CrunchTextureInfo& info)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // The size test comes before any byte is read. The minimum of 33 covers the last field, four
    // bytes from offset 29.
    if (p == nullptr || size < kHeaderMinimum || info.structSize != sizeof(CrunchTextureInfo) || p[0] != 'H' || p[1] != 'x')
        return false;
    const uint32_t headerSize = BigEndian(p + 2, 2);
    if (headerSize < kHeaderMinimum || headerSize > size)
        return false;
    info.width = BigEndian(p + 12, 2);
    info.height = BigEndian(p + 14, 2);
    info.levels = p[16];
    info.faces = p[17];
    info.format = p[18];
    info.flags = BigEndian(p + 19, 2);
    info.userData0 = BigEndian(p + 25, 4);
    info.userData1 = BigEndian(p + 29, 4);
    info.bytesPerBlock = (info.format == kCrunchFormatDXT1 || info.format == kCrunchFormatETC1) ? 8 : 16;
    // A zero width, height or level count answers false, but the record has been filled by then.
    return info.width != 0 && info.height != 0 && info.levels != 0;
}

bool CrunchUnpackLevel(void* context, void**, uint32_t, uint32_t, uint32_t)
{
    return context != nullptr && false;
}

bool CrunchUnpackEnd(void* context)
{
    return context != nullptr;
}
