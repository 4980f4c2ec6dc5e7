// The RGBX texture's chunked stream form: "FORM" (covering the rest) with the form type "RTEX",
// then "VERS" with a version, then chunks up to the end of the form, of which "BODY" holds the
// size and the texels; other chunks are skipped with a console line.
#include <cstring>
#include <new>
#include "Platform/GIKit/GIKit.h"

namespace Geo
{
namespace
{
struct ChunkHeader
{
    char tag[4];
    uint32_t length;
};

bool ReadChunkHeader(IGeoStream& stream, ChunkHeader& header)
{
    return stream.Read(header.tag, 1, 4) == 4 && stream.Read(&header.length, sizeof(header.length), 1) == 1;
}

bool IsTag(const char tag[4], const char* expected)
{
    return memcmp(tag, expected, 4) == 0;
}
}

GeoRGBXTexture* GeoRGBXTexture::Create()
{
    void* memory = GeoAlignedMalloc(sizeof(GeoRGBXTexture), alignof(GeoRGBXTexture), "GeoRGBXTexture");
    return memory != nullptr ? new (memory) GeoRGBXTexture() : nullptr;
}

void GeoRGBXTexture::Release()
{
    GeoAlignedFree(m_Texels, "GeoRGBXTexture texels");
    this->~GeoRGBXTexture();
    GeoAlignedFree(this, "GeoRGBXTexture");
}

bool GeoRGBXTexture::Load(IGeoStream& stream)
{
    ChunkHeader form;
    if (!ReadChunkHeader(stream, form) || !IsTag(form.tag, "FORM"))
        return false;
    const uint64_t formEnd = stream.Tell() + form.length;
    char formType[4];
    if (stream.Read(formType, 1, 4) != 4)
        return false;
    if (!IsTag(formType, "RTEX"))
    {
        GeoLog(kGeoLogError, "Stream is not a GeoRGBXTexture object");
        return false;
    }
    ChunkHeader version;
    if (!ReadChunkHeader(stream, version) || !IsTag(version.tag, "VERS"))
        return false;
    const uint64_t versionEnd = stream.Tell() + version.length;
    uint32_t versionNumber = 0;
    stream.Read(&versionNumber, sizeof(versionNumber), 1);
    stream.Seek(versionEnd);
    while (stream.IsOk() && stream.Tell() < formEnd)
    {
        ChunkHeader chunk;
        if (!ReadChunkHeader(stream, chunk))
            return false;
        const uint64_t chunkEnd = stream.Tell() + chunk.length;
        if (IsTag(chunk.tag, "BODY"))
        {
            int32_t fields[4] = {0, 0, 0, 0};
            if (stream.Read(fields, sizeof(int32_t), 4) != 4)
                return false;
            // The texels must fit in the chunk and in the file before they are allocated.
            if (fields[0] < 0 || fields[1] < 0)
                return false;
            const uint64_t bytes = uint64_t(fields[0]) * uint64_t(fields[1]) * 4u;
            if (chunk.length < 16u || bytes > uint64_t(chunk.length) - 16u || bytes > RemainingBytes(stream))
                return false;
            GeoAlignedFree(m_Texels, "GeoRGBXTexture texels");
            m_Texels = nullptr;
            m_Width = m_Height = 0;
            if (bytes > 0)
            {
                m_Texels = static_cast<uint32_t*>(GeoAlignedMalloc(size_t(bytes), 16, "GeoRGBXTexture texels"));
                if (m_Texels == nullptr || stream.Read(m_Texels, 1, size_t(bytes)) != size_t(bytes))
                    return false;
            }
            m_Width = fields[0];
            m_Height = fields[1];
            m_Extra[0] = fields[2];
            m_Extra[1] = fields[3];
        }
        else
        {
            GeoLog(kGeoLogInfo, "Unknown block : %c%c%c%c\n", chunk.tag[0], chunk.tag[1], chunk.tag[2], chunk.tag[3]);
        }
        stream.Seek(chunkEnd);
    }
    return stream.IsOk();
}
}
