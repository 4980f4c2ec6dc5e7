// The bodies of the managed Font and TextGenerator calls.
#include <cstring>
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/TextGenerator.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsTextRendering.gen.h"
#include "Runtime/Scripting/GetComponentScripting.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/TextUtil.h"

using TextRendering::Font;
using TextRendering::TextGenerationResult;

namespace
{
// Replaces a managed list's contents with the records: its array is reused when it holds them
// all, else replaced by one of exactly their count.
template<typename T>
void FillList(ScriptingObjectPtr list, const dynamic_array<T>& records, TextRenderingSlot elementClass, const char* nullMessage)
{
    // The caller's message goes through "%s", so a percent sign in it is printed, not read as a
    // format. The raise happens before any field of the list is looked at.
    if (list == nullptr)
    {
        RaiseArgumentException("%s", nullMessage);
        return;
    }
    const ManagedListLayout& layout = GetManagedListLayout();
    // The list's private fields are reached by byte offset from the start of the object. Without
    // valid offsets nothing can be written, so the list stays as it was.
    if (!layout.IsValid())
        return;
    char* fields = reinterpret_cast<char*>(list);
    ScriptingObjectPtr* itemsSlot = reinterpret_cast<ScriptingObjectPtr*>(fields + layout.itemsOffset);
    ScriptingArrayPtr items = reinterpret_cast<ScriptingArrayPtr>(*itemsSlot);
    const int32_t count = static_cast<int32_t>(records.size());
    // Capacity is compared, not the list's size: 8 records keep an array of 99, while 3 records
    // replace an array of 2 by one of 3. A list without any array gets one even for 0 records.
    if (items == nullptr || ScriptingArrayGetLength(items) < count)
    {
        items = NewArrayOrRaise(GetTextRenderingScriptingClasses().Class(elementClass), sizeof(T), count);
        // No array means the raise has been made. Returning here leaves the list's old array, size
        // and version untouched.
        if (items == nullptr)
            return;
        ScriptingStoreReference(itemsSlot, reinterpret_cast<ScriptingObjectPtr>(items));
    }
    // The records are copied as raw bytes, so T must have the size and field layout of the managed
    // element class. Slots past count in a reused array keep their old values; the size written
    // next hides them. With no records there is no first element to address, hence the test.
    if (count > 0)
        std::memcpy(ScriptingArrayElementAddress(items, 0, sizeof(T)), records.data(), sizeof(T) * records.size());
    *reinterpret_cast<int32_t*>(fields + layout.sizeOffset) = count;
    // List enumerators compare this version at each step, so a foreach running over the list fails
    // instead of mixing old and new elements.
    ++*reinterpret_cast<int32_t*>(fields + layout.versionOffset);
}
}

// The code crosses as a signed integer and is looked up as unsigned: -1 becomes 4294967295. A font
// that cannot be resolved answers false.
bool Font_HasCharacter(ScriptingObjectPtr self, int32_t c)
{
    Font* font = SelfOrRaise<Font>(self);
    return font != nullptr && font->HasCharacter(static_cast<uint32_t>(c));
}

bool Font_get_dynamic(ScriptingObjectPtr self)
{
    Font* font = SelfOrRaise<Font>(self);
    return font != nullptr && font->IsDynamic();
}

// Answers 0 when the font cannot be resolved.
int32_t Font_get_fontSize(ScriptingObjectPtr self)
{
    Font* font = SelfOrRaise<Font>(self);
    return font != nullptr ? font->GetFontSize() : 0;
}

ScriptingObjectPtr Font_get_material(ScriptingObjectPtr self)
{
    Font* font = SelfOrRaise<Font>(self);
    // A missing font and a font without a default material both end as a managed null; a wrapper
    // is asked for only when there is a material.
    Material* material = font != nullptr ? font->GetDefaultMaterial() : nullptr;
    return material != nullptr ? ScriptingWrapperFor(material) : nullptr;
}

// The managed caller holds the result as a bare pointer and owns it until it hands it to
// TextGenerator_Internal_Destroy.
void* TextGenerator_Internal_Create()
{
    return VZ_NEW(TextGenerationResult, kMemFont)();
}

// Takes the pointer itself, not the generator object. It must come from
// TextGenerator_Internal_Create and be passed once; the memory label has to match the one used
// there. Null is accepted and does nothing.
void TextGenerator_Internal_Destroy(void* ptr)
{
    if (ptr != nullptr)
        VZ_DELETE(static_cast<TextGenerationResult*>(ptr), kMemFont);
}

// Lays out the text into the generator's native result, which the count, extents and list calls
// below then read.
bool TextGenerator_Populate_Internal_Injected(ScriptingObjectPtr self, ScriptingStringPtr str, ScriptingObjectPtr font, ColorRGBAf* color,
                                              int32_t fontSize, float scaleFactor, float lineSpacing, int32_t style, bool richText,
                                              bool resizeTextForBestFit, int32_t resizeTextMinSize, int32_t resizeTextMaxSize,
                                              int32_t verticalOverFlow, int32_t horizontalOverflow, bool updateBounds, int32_t anchor, float extentsX,
                                              float extentsY, float pivotX, float pivotY, bool generateOutOfBounds, bool alignByGeometry,
                                              uint32_t* error)
{
    // When the result cannot be resolved, the call returns false and leaves error unwritten.
    TextGenerationResult* result = PointerSelfOrRaise<TextGenerationResult>(self);
    if (result == nullptr)
        return false;
    // Through the zero-terminated UTF-8 form: a NUL ends the text.
    StringArgumentMarshal text(str);
    // The layout takes UTF-16, so the length passed on counts units: a character beyond U+FFFF
    // counts as two.
    const UTF16String units(text.ToCoreString().c_str(), kMemTempAlloc);
    TextRendering::TextPopulateSettings settings;
    settings.color = ColorRGBA32(*color);
    settings.fontSize = fontSize;
    settings.scaleFactor = scaleFactor;
    settings.lineSpacing = lineSpacing;
    settings.style = style;
    settings.richText = richText != 0;
    settings.bestFit = resizeTextForBestFit != 0;
    settings.bestFitMinSize = resizeTextMinSize;
    settings.bestFitMaxSize = resizeTextMaxSize;
    settings.verticalOverflow = verticalOverFlow;
    settings.horizontalOverflow = horizontalOverflow;
    settings.updateBounds = updateBounds != 0;
    settings.anchor = anchor;
    settings.extentsX = extentsX;
    settings.extentsY = extentsY;
    settings.pivotX = pivotX;
    settings.pivotY = pivotY;
    settings.generateOutOfBounds = generateOutOfBounds != 0;
    settings.alignByGeometry = alignByGeometry != 0;
    // The font's marshal is a temporary that lives to the end of this statement, so it outlasts
    // the Populate call.
    return TextRendering::TextGenerator::Populate(
        *result, units.data(), units.length(), ObjectArgumentMarshal<Font>(font).GetNative(), settings, error);
}

int32_t TextGenerator_get_characterCount(ScriptingObjectPtr self)
{
    // A result not marked valid counts as 0, whatever its array holds.
    const TextGenerationResult* result = PointerSelfOrRaise<TextGenerationResult>(self);
    return result != nullptr && result->valid ? static_cast<int32_t>(result->characters.size()) : 0;
}

int32_t TextGenerator_get_lineCount(ScriptingObjectPtr self)
{
    // Follows the same rule as the character count: 0 unless the result is valid.
    const TextGenerationResult* result = PointerSelfOrRaise<TextGenerationResult>(self);
    return result != nullptr && result->valid ? static_cast<int32_t>(result->lines.size()) : 0;
}

// The rectangle starts at 0, 0 and carries only a size. It is written on both paths, so the caller
// never reads an unset value.
void TextGenerator_get_rectExtents_Injected(ScriptingObjectPtr self, Rectf* ret)
{
    const TextGenerationResult* result = PointerSelfOrRaise<TextGenerationResult>(self);
    *ret = result != nullptr ? Rectf(0.0f, 0.0f, result->width, result->height) : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
}

// Four vertices make a quad, so two visible characters give 8 records. The slot passed must name
// the managed twin of the record type.
void TextGenerator_GetVerticesInternal(ScriptingObjectPtr self, ScriptingObjectPtr vertices)
{
    if (const TextGenerationResult* result = PointerSelfOrRaise<TextGenerationResult>(self))
        FillList(vertices, result->vertices, kTextRendering_UIVertex, "The vertices list cannot be null");
}

// The final line feed has a record too: "ab" fills the list with 3 characters but 8 vertices.
void TextGenerator_GetCharactersInternal(ScriptingObjectPtr self, ScriptingObjectPtr characters)
{
    if (const TextGenerationResult* result = PointerSelfOrRaise<TextGenerationResult>(self))
        FillList(characters, result->characters, kTextRendering_UICharInfo, "The characters list cannot be null");
}

void TextGenerator_GetLinesInternal(ScriptingObjectPtr self, ScriptingObjectPtr lines)
{
    if (const TextGenerationResult* result = PointerSelfOrRaise<TextGenerationResult>(self))
        FillList(lines, result->lines, kTextRendering_UILineInfo, "The lines list cannot be null");
}
