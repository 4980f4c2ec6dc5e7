#pragma once
// The built-in images: the Texture2D rows of the built-in resources that are named after image
// files ("Soft.psd", "GameSkin/box.png", ...), written from the PNG files of the content's
// "BuiltinImages" folder, a row's ".psd" name read as ".png".
#include <cstdint>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
struct BuiltinResource;

// Whether a row's name names an image file (".png" or ".psd").
bool IsBuiltinImageName(const char* rowName);
// Whether the builder writes the row: a Texture2D row named after an image file whose PNG file
// the content has.
bool IsBuiltinImageRow(const core::string& contentFolder, const BuiltinResource& row);
// Fills the texture of such a row from its file: named after the file, RGBA32 pixels of one
// level, readable (the CPU copy also serves a re-upload), wrap clamped. False, reported with
// the file's path, when the file cannot be read or decoded.
bool BuildBuiltinImage(Object& texture, const core::string& contentFolder, const char* rowName);
// Moves a built image's pixels to the end of a resource file's bytes (at a 16-byte offset): the
// texture names that range of the file (the path as the player's data folder holds it), stores no
// pixels of its own and keeps no CPU copy once loaded.
void MoveImageToResourceFile(Object& texture, const core::string& resourceFile, dynamic_array<uint8_t>& resourceBytes);
