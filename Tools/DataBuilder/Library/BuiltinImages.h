#pragma once
// The built-in images: the Texture2D rows of the built-in resources that are named after image
// files ("Soft.psd", "GameSkin/box.png", ...), written from the PNG files of the content's
// "BuiltinImages" folder, a row's ".psd" name read as ".png".
#include "Runtime/Core/Containers/String.h"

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
