#pragma once
// The native halves of the script calls that encode textures and load pictures into them.
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class Texture2D;

namespace ImageConversionBindings
{
// False (the null result) for a null texture; an unreadable one also stores an ArgumentException.
bool EncodeToPNG(Texture2D* texture, dynamic_array<uint8_t>& output, ScriptingExceptionPtr* exception);
// The quality is clamped to 0-100.
bool EncodeToJPG(Texture2D* texture, int32_t quality, dynamic_array<uint8_t>& output, ScriptingExceptionPtr* exception);
// Asks for compression when the texture is in a DXT format.
bool LoadImage(Texture2D& texture, const dynamic_array<uint8_t>& bytes, bool markNonReadable);
}

// A new managed byte array of the bytes; null (after raising ArgumentException) without the
// managed byte class.
ScriptingArrayPtr NewManagedByteArray(const dynamic_array<uint8_t>& bytes);
