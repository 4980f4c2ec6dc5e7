#pragma once
// The built-in default font: the "Arial.ttf" rows of the built-in resources (the font, its
// texture and its material), written from the system's Arial, which is Liberation Sans here.
class Object;
struct BuiltinResource;

// Whether the builder writes an object for the built-in row: the font and its texture always,
// the material when the font shader's row is written too.
bool IsBuiltinFontRow(const BuiltinResource& row, bool fontShaderWritten);
// Fills the three objects (texture and material may be null): a dynamic font of size 16 with the
// font file's bytes, its texture and its material on the font shader. False, reported, when the
// font file cannot be read.
bool BuildBuiltinFont(Object& font, Object* texture, Object* material, Object* fontShader);
