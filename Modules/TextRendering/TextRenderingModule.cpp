/*
 * Connects text layout to the engine. The module registry calls the start-up function, which
 * creates and publishes the interface object and installs the engine hooks; the shutdown function
 * takes these back. The interface methods pass straight on to free functions of the same names,
 * where the layout cache lives. The hooks empty or age that cache and redraw font textures when a
 * level, the graphics device or a font texture changes. One flag and one pointer, shared by
 * start-up and shutdown, hold all the state kept here.
 */
#include "Modules/TextRendering/TextRenderingModule.h"
#include "Modules/TextRendering/Public/DynamicFontTexture.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/TextMesh.h"
#include "Modules/TextRendering/Public/TextMeshGenerator.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/ModuleRegistry.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace TextRendering
{
namespace
{
// Makes a repeated start-up, and a shutdown without a start-up, do nothing.
bool s_Initialized = false;
// Owned here; the pointer given to SetTextRenderingModule is only lent.
TextRenderingModule* s_Module = nullptr;

// One function serves both the level-loaded and the device clean-up lists, and its address is the
// key for unregistering it from each.
void ClearCache()
{
    ClearTextMeshGeneratorCache();
}

// The device came back with a new context: the font textures are drawn again.
void RebuildFontTexturesAfterDeviceReset(uint32_t)
{
    RebuildAllDynamicFontTextures();
}

// A font texture changed: cached layouts point at old glyph rectangles.
void OnFontTextureChanged()
{
    // The cache is emptied first, so that a mesh rebuilt next cannot be given a layout with the
    // old rectangles.
    ClearTextMeshGeneratorCache();
    RebuildAllTextMeshes();
}
}

TextMeshGenerator* TextRenderingModule::GetTextMeshGenerator(const uint16_t* text, int32_t length, Font* font, int32_t anchor, int32_t alignment,
                                                             bool richText, bool pixelCorrect, ColorRGBA32 color, float wrapWidth, float tabSize,
                                                             float lineSpacing, float pixelsPerUnit, int32_t fontSize, int32_t style, int32_t maxAge)
{
    // The order differs from the interface's: fontSize moves up to stand right after color.
    // Integers and floats convert silently, so a slip in this list would still compile.
    return TextRendering::GetTextMeshGenerator(text,
                                               length,
                                               font,
                                               anchor,
                                               alignment,
                                               richText,
                                               pixelCorrect,
                                               color,
                                               fontSize,
                                               wrapWidth,
                                               tabSize,
                                               lineSpacing,
                                               pixelsPerUnit,
                                               style,
                                               maxAge);
}

Vector2f TextRenderingModule::GetCursorPosition(const TextMeshGenerator& generator, const Rectf& rect, int32_t index)
{
    return TextRendering::GetCursorPosition(generator, rect, index);
}

int32_t TextRenderingModule::GetCursorIndexAtPosition(const TextMeshGenerator& generator, const Rectf& rect, const Vector2f& point)
{
    return TextRendering::GetCursorIndexAtPosition(generator, rect, point);
}

void TextRenderingModule::ClearTextMeshGeneratorCache()
{
    // The namespace is needed: the bare name would find this method and call itself without end.
    // The other forwarding methods qualify their calls for the same reason.
    TextRendering::ClearTextMeshGeneratorCache();
}

int32_t TextRenderingModule::GetCharacterCountThatFits(Font& font, const uint16_t* text, int32_t length, int32_t fontSize, int32_t style, float width)
{
    return TextRendering::GetCharacterCountThatFits(font, text, length, fontSize, style, width);
}

core::string TextRenderingModule::GetSelectedText(const TextMeshGenerator& generator, int32_t a, int32_t b)
{
    return TextRendering::GetSelectedText(generator, a, b);
}

dynamic_array<Rectf> TextRenderingModule::GetLinkRects(const TextMeshGenerator& generator, const Rectf& rect)
{
    return TextRendering::GetLinkRects(generator, rect);
}

bool IsTextRenderingModuleInitialized()
{
    return s_Initialized;
}

void InitializeTextRenderingModule(void*)
{
    if (s_Initialized)
        return;
    s_Initialized = true;
    s_Module = VZ_NEW(TextRenderingModule, kMemFont)();
    SetTextRenderingModule(s_Module);
    // This is a single slot, not a list: the assignment replaces whatever was there.
    GetPlayerLoopCallbacks().cachedDataCleanup = &AgeTextMeshGenerators;
    // The callback lists are checked before each registration, so a function already listed is not
    // added a second time.
    if (!GlobalCallbacks::Get().levelLoaded.IsRegistered(&ClearCache))
        GlobalCallbacks::Get().levelLoaded.Register(&ClearCache);
    if (!GetGfxDeviceRecreateCallbacks().IsRegistered(&RebuildFontTexturesAfterDeviceReset))
        GetGfxDeviceRecreateCallbacks().Register(&RebuildFontTexturesAfterDeviceReset);
    if (!GetGfxDeviceCleanupCallbacks().IsRegistered(&ClearCache))
        GetGfxDeviceCleanupCallbacks().Register(&ClearCache);
    // The two font hooks differ: a changed texture drops cached layouts and rebuilds the text
    // meshes, a rebuilt one is reported to managed code.
    SetFontTextureChangedFunction(&OnFontTextureChanged);
    SetFontTextureRebuiltFunction(&InvokeManagedFontTextureRebuilt);
}

void CleanupTextRenderingModule(void*)
{
    if (!s_Initialized)
        return;
    s_Initialized = false;
    // The font hooks go before the module object does, so a font change during the rest of the
    // shutdown calls nothing here.
    SetFontTextureChangedFunction(nullptr);
    SetFontTextureRebuiltFunction(nullptr);
    // The slot may have been taken over since start-up; it is cleared only while it still holds
    // this module's function.
    if (GetPlayerLoopCallbacks().cachedDataCleanup == &AgeTextMeshGenerators)
        GetPlayerLoopCallbacks().cachedDataCleanup = nullptr;
    GlobalCallbacks::Get().levelLoaded.Unregister(&ClearCache);
    GetGfxDeviceRecreateCallbacks().Unregister(&RebuildFontTexturesAfterDeviceReset);
    GetGfxDeviceCleanupCallbacks().Unregister(&ClearCache);
    VZ_DELETE(s_Module, kMemFont);
    s_Module = nullptr;
    SetTextRenderingModule(nullptr);
    // Outside the class the bare name means the free function, so the cache can be emptied after
    // the module object is gone. With the hooks removed as well, this is the last step.
    ClearTextMeshGeneratorCache();
}

void InvokeManagedFontTextureRebuilt(Font& font)
{
    // Without a script manager there is nobody to tell, and the call ends silently.
    if (GetMonoManagerPtr() == nullptr)
        return;
    ScriptingMethodPtr method = GetTextRenderingScriptingClasses().Method(kTextRendering_Font_InvokeTextureRebuilt_Internal);
    ScriptingObjectPtr wrapper = ScriptingWrapperFor(&font);
    // The managed method and the font's wrapper are both needed; lacking either, the notification
    // is dropped.
    if (method == nullptr || wrapper == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.AddObject(wrapper);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    // An exception from a managed handler is logged against the font and goes no further, so the
    // native code that reported the texture carries on.
    if (exception != nullptr)
        LogScriptingException(exception, font.GetInstanceID(), nullptr, false);
}
}

void RegisterModule_TextRendering()
{
    // Only hands over the callbacks; the module is created when the registry calls the start-up
    // one.
    GetModuleRegistry().RegisterModule(GetTextRenderingComponentRequirements(),
                                       &ModuleEarlyNothing,
                                       &TextRendering::InitializeTextRenderingModule,
                                       &TextRendering::CleanupTextRenderingModule,
                                       nullptr);
}
