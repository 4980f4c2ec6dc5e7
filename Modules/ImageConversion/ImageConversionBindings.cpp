/*
 * Connects script calls to the native encoders and the picture loader. Encoding comes in two
 * shapes, one that fills a native array and one that returns a managed array, and both go through
 * one readability check. Loading copies the managed bytes into native memory before decoding, and
 * asks for compression according to the texture's present format.
 */
#include "Modules/ImageConversion/ImageConversionBindings.h"
#include <algorithm>
#include <cstring>
#include "Modules/ImageConversion/ImageConversion.h"
#include "Modules/ImageConversion/Texture2D_EncodeTo.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsGraphics.gen.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"

namespace
{
// A null texture fails without an exception, while an unreadable one also fills *exception, so
// that pointer must be valid.
bool EncodeReadable(Texture2D* texture, int32_t format, int32_t quality, dynamic_array<uint8_t>& output, ScriptingExceptionPtr* exception)
{
    if (texture == nullptr)
        return false;
    if (!texture->IsReadable())
    {
        *exception = CreateArgumentException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make "
                                             "the texture readable in the Texture Import Settings.",
                                             texture->GetName());
        return false;
    }
    return EncodeTo(*texture, output, format, quality);
}

ScriptingArrayPtr EncodeForScripts(ScriptingObjectPtr tex, int32_t format, int32_t quality)
{
    // Declared before the byte array, so it is destroyed after it when the function returns.
    ExceptionSlot slot;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!EncodeReadable(ScriptingObjectGetCachedPtr<Texture2D>(tex), format, quality, bytes, slot.Get()))
        return nullptr;
    return NewManagedByteArray(bytes);
}
}

bool ImageConversionBindings::EncodeToPNG(Texture2D* texture, dynamic_array<uint8_t>& output, ScriptingExceptionPtr* exception)
{
    return EncodeReadable(texture, kTexEncodePNG, 0, output, exception);
}

bool ImageConversionBindings::EncodeToJPG(Texture2D* texture, int32_t quality, dynamic_array<uint8_t>& output, ScriptingExceptionPtr* exception)
{
    return EncodeReadable(texture, kTexEncodeJPG, std::clamp(quality, 0, 100), output, exception);
}

bool ImageConversionBindings::LoadImage(Texture2D& texture, const dynamic_array<uint8_t>& bytes, bool markNonReadable)
{
    // Read before loading, because the load may re-create the texture in another format. Format 12
    // gives a request of 2, format 3 gives 0.
    const int32_t format = texture.GetStoredTextureFormat();
    const int32_t compression = format >= 10 && format <= 12 ? 2 : 0;
    return LoadImageIntoTexture(texture, bytes.data(), bytes.size(), compression, markNonReadable);
}

ScriptingArrayPtr NewManagedByteArray(const dynamic_array<uint8_t>& bytes)
{
    ScriptingClassPtr byteClass = GetCommonScriptingClasses().byte;
    if (byteClass == nullptr)
    {
        RaiseArgumentException("Cannot unmarshal. No scripting class type for element!");
        return nullptr;
    }
    ScriptingArrayPtr array = NewArrayOrRaise(byteClass, 1, int64_t(bytes.size()));
    // Empty input gives an array of length 0 and not null; the copy is skipped, as there is no
    // first element to address.
    if (array != nullptr && !bytes.empty())
        std::memcpy(ScriptingArrayElementAddress(array, 0, 1), bytes.data(), bytes.size());
    return array;
}

ScriptingArrayPtr ImageConversion_EncodeToPNG(ScriptingObjectPtr tex)
{
    return EncodeForScripts(tex, kTexEncodePNG, 0);
}

ScriptingArrayPtr ImageConversion_EncodeToJPG(ScriptingObjectPtr tex, int32_t quality)
{
    return EncodeForScripts(tex, kTexEncodeJPG, std::clamp(quality, 0, 100));
}

bool ImageConversion_LoadImage(ScriptingObjectPtr tex, ScriptingArrayPtr data, bool markNonReadable)
{
    Texture2D* texture = ScriptingObjectGetCachedPtr<Texture2D>(tex);
    if (texture == nullptr)
    {
        RaiseArgumentNullException("tex");
        return false;
    }
    const BorrowedArray<uint8_t> managed(data);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // The elements are copied because LoadImage takes a dynamic_array. An empty array is not
    // refused here: it reaches the loader with length 0, and the texture becomes the error image.
    bytes.assign(managed.begin(), managed.end());
    return ImageConversionBindings::LoadImage(*texture, bytes, markNonReadable);
}
