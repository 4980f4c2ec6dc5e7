/*
 * Turns PNG files of the content folder into textures for the built-in image rows. A row name is
 * first cut at its extension, and the same cut gives both the file path and the texture's name.
 * Building decodes straight into the texture's own pixel memory. Moving comes after a successful
 * build, since it copies those pixels out to the shared resource bytes and then gives the texture
 * a range to refer to.
 */
#include "Tools/DataBuilder/Library/BuiltinImages.h"
#include <cstring>
#include "Modules/ImageConversion/ImageConversionCore.h"
#include "Runtime/File/FileVFS.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr const char* kImageFolder = "BuiltinImages";
constexpr int32_t kWrapClamp = 1;

// The extension of a row name that names an image, or null.
const char* ImageExtension(const char* name)
{
    // The result points into name itself, so callers get the length of the part before it by
    // subtraction. The comparison is case-sensitive: "Soft.PSD" names no image.
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr || (std::strcmp(dot, ".png") != 0 && std::strcmp(dot, ".psd") != 0))
        return nullptr;
    return dot;
}

core::string ImagePath(const core::string& contentFolder, const char* name, const char* extension)
{
    // With the folder "Content", "GameSkin/box.psd" gives
    // "Content/BuiltinImages/GameSkin/box.png".
    return contentFolder + "/" + kImageFolder + "/" + core::string(name, size_t(extension - name)) + ".png";
}

bool ReportImageError(const core::string& path, const char* message)
{
    ErrorString(FormatToString("%s: %s", path.c_str(), message).c_str());
    return false;
}
}

bool IsBuiltinImageName(const char* rowName)
{
    return ImageExtension(rowName) != nullptr;
}

bool IsBuiltinImageRow(const core::string& contentFolder, const BuiltinResource& row)
{
    if (row.classType != &Texture2D::GetClassTypeStatic())
        return false;
    const char* extension = ImageExtension(row.name);
    return extension != nullptr && FileExists(ImagePath(contentFolder, row.name, extension));
}

bool BuildBuiltinImage(Object& object, const core::string& contentFolder, const char* rowName)
{
    // The name must have passed IsBuiltinImageName: the extension is used below without a null
    // test.
    const char* extension = ImageExtension(rowName);
    const core::string path = ImagePath(contentFolder, rowName, extension);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.resize_uninitialized(static_cast<size_t>(GetFileLength(path)));
    if (bytes.empty() || !ReadFromFile(path, bytes.data(), 0, bytes.size()))
        return ReportImageError(path, "the built-in image cannot be read");
    PngDecoder decoder(bytes.data(), bytes.size());
    decoder.ReadHeader();
    Texture2D& texture = static_cast<Texture2D&>(object);
    const char* slash = std::strrchr(rowName, '/');
    const char* stem = slash != nullptr ? slash + 1 : rowName;
    texture.SetName(core::string(stem, size_t(extension - stem)).c_str());
    ImageReference level;
    // The order matters: the size means something only once the header has been read without
    // failure, and the level can be written only after InitTexture has made the pixels.
    if (decoder.IsFailed() || !texture.InitTexture(int32_t(decoder.GetWidth()), int32_t(decoder.GetHeight()), int32_t(kTexFormatRGBA32), 0, 1, 1) ||
        !texture.GetWritableImageReference(level, 0, 0))
        return ReportImageError(path, "the built-in image is no PNG picture of a usable size");
    decoder.Decode(level.GetImageData(), level.GetRowBytes(), true, kTexFormatRGBA32);
    if (decoder.IsFailed())
        return ReportImageError(path, "the built-in image's pixels cannot be decoded");
    texture.SetIsReadable(true);
    texture.SetWrapMode(kWrapClamp);
    return true;
}

void MoveImageToResourceFile(Object& object, const core::string& resourceFile, dynamic_array<uint8_t>& resourceBytes)
{
    Texture2D& texture = static_cast<Texture2D&>(object);
    const SharedTextureData& data = *texture.GetSharedTextureData();
    const size_t size = size_t(data.GetImageSize()) * size_t(data.GetImageCount());
    constexpr size_t kAlignment = 16;
    // Rounds up to the next multiple of 16: 20 bytes so far give offset 32, and 32 stay 32. The
    // resize fills the gap with zeros.
    const size_t offset = (resourceBytes.size() + kAlignment - 1) / kAlignment * kAlignment;
    resourceBytes.resize_initialized(offset + size, uint8_t(0), true);
    std::memcpy(resourceBytes.data() + offset, data.GetData(), size);
    StreamingInfo stream;
    stream.offset = uint32_t(offset);
    stream.size = uint32_t(size);
    stream.path = resourceFile;
    texture.SetStreamData(stream);
    texture.SetIsReadable(false);
}
