#pragma once
// Natives registered under the sprite, sprite-atlas and texture-read call names for tests, until
// the sprites come: the test binary registers one set, shared by every test that reads sprites or
// samples textures from managed code. Each sprite answers from its own record, found by the
// instance ID of the native object it is bound to; sprites made without one (by the managed
// creation call over a test native) share one record. Texture reads on the engine's 2D textures
// run the engine's bodies; on other stand-in textures they answer a flag and record the sample.
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Misc/BuiltinResourceStandIn.h"
#include "Runtime/Scripting/Bindings/InternalCallsGraphics.gen.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingObjectTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace AssetNativesTest
{
// The native object behind the managed sprites the tests make; its class is registered by the
// executable's static initialisation pass (RegisterSpriteClass).
typedef BuiltinResourceStandIn<213, EditorExtension> StandInSprite;

inline void RegisterSpriteClass()
{
    StandInSprite::RegisterClass({"Tests", "Sprite", 213, ""});
}

struct SpriteRecord
{
    Rectf rect = Rectf(0, 0, 0, 0);
    Vector4f border = Vector4f(0, 0, 0, 0);
    float pixelsPerUnit = 100.0f;
    Vector2f pivot = Vector2f(0, 0);
    AABB bounds = AABB::zero;
    InstanceID texture = kInstanceIDNone;
    InstanceID alphaTexture = kInstanceIDNone;
    int32_t packed = 0;
    int32_t packingMode = 0;
    Rectf textureRect = Rectf(0, 0, 0, 0);
    Vector4f outerUV = Vector4f(0, 0, 1, 1);
    Vector4f innerUV = Vector4f(0, 0, 1, 1);
    Vector4f padding = Vector4f(0, 0, 0, 0);
    // Whether a sprite atlas answers that it can bind the sprite.
    bool boundByAtlas = false;
    // The sprite's own mesh: positions in units, texture coordinates and triangles.
    std::vector<Vector2f> vertices;
    std::vector<Vector2f> uv;
    std::vector<uint16_t> triangles;
};

inline std::map<InstanceID, SpriteRecord>& Sprites()
{
    static std::map<InstanceID, SpriteRecord> sprites;
    return sprites;
}

// The record of sprites without a native object.
inline SpriteRecord& Unbound()
{
    static SpriteRecord record;
    return record;
}

// Whether stand-in textures (not the engine's 2D textures) read as readable.
inline bool s_StandInReadable = true;
// Where the reads of unbound sprites' texture rectangles and the samples of stand-in textures are
// recorded, when a test wants them: the creation tests check which calls a face makes.
inline void (*s_Record)(const std::string& call) = nullptr;

inline void Record(const char* call)
{
    if (s_Record != nullptr)
        s_Record(call);
}

inline SpriteRecord& RecordOf(ScriptingObjectPtr self)
{
    auto found = Sprites().find(ScriptingObjectGetInstanceID(self));
    return found != Sprites().end() ? found->second : Unbound();
}

// A managed sprite bound to a new native object, answering from the record.
inline ScriptingObjectPtr NewSprite(const SpriteRecord& record)
{
    StandInSprite& native = ProduceObject<StandInSprite>();
    Sprites()[native.GetInstanceID()] = record;
    return ScriptingObjectNewAndAttach(EngineClass("Sprite"), &native);
}

inline ScriptingObjectPtr WrapperOf(InstanceID id)
{
    return id == kInstanceIDNone ? nullptr : ScriptingWrapperForInstanceID(id);
}

inline void GetRect(ScriptingObjectPtr self, Rectf* ret)
{
    *ret = RecordOf(self).rect;
}

inline void GetBorder(ScriptingObjectPtr self, Vector4f* ret)
{
    *ret = RecordOf(self).border;
}

inline float GetPixelsPerUnit(ScriptingObjectPtr self)
{
    return RecordOf(self).pixelsPerUnit;
}

inline void GetPivot(ScriptingObjectPtr self, Vector2f* ret)
{
    *ret = RecordOf(self).pivot;
}

inline void GetBounds(ScriptingObjectPtr self, AABB* ret)
{
    *ret = RecordOf(self).bounds;
}

inline ScriptingObjectPtr GetTexture(ScriptingObjectPtr self)
{
    return WrapperOf(RecordOf(self).texture);
}

inline ScriptingObjectPtr GetAlphaTexture(ScriptingObjectPtr self)
{
    return WrapperOf(RecordOf(self).alphaTexture);
}

inline int32_t GetPacked(ScriptingObjectPtr self)
{
    return RecordOf(self).packed;
}

inline int32_t GetPackingMode(ScriptingObjectPtr self)
{
    return RecordOf(self).packingMode;
}

inline void GetTextureRect(ScriptingObjectPtr self, Rectf* ret)
{
    if (ScriptingObjectGetInstanceID(self) == kInstanceIDNone)
        Record("texture rect");
    *ret = RecordOf(self).textureRect;
}

inline void GetOuterUVs(ScriptingObjectPtr self, Vector4f* ret)
{
    *ret = RecordOf(self).outerUV;
}

inline void GetInnerUVs(ScriptingObjectPtr self, Vector4f* ret)
{
    *ret = RecordOf(self).innerUV;
}

inline void GetPadding(ScriptingObjectPtr self, Vector4f* ret)
{
    *ret = RecordOf(self).padding;
}

template<typename T>
inline ScriptingArrayPtr NewArray(ScriptingClassPtr elementClass, const std::vector<T>& values)
{
    ScriptingArrayPtr array = ScriptingArrayNew(elementClass, int32_t(sizeof(T)), int32_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        *static_cast<T*>(ScriptingArrayElementAddress(array, int32_t(i), int32_t(sizeof(T)))) = values[i];
    return array;
}

inline ScriptingArrayPtr GetVertices(ScriptingObjectPtr self)
{
    return NewArray(EngineClass("Vector2"), RecordOf(self).vertices);
}

inline ScriptingArrayPtr GetUV(ScriptingObjectPtr self)
{
    return NewArray(EngineClass("Vector2"), RecordOf(self).uv);
}

inline ScriptingArrayPtr GetTriangles(ScriptingObjectPtr self)
{
    return NewArray(ScriptingGetCorlibClass("System", "UInt16"), RecordOf(self).triangles);
}

inline bool CanBindTo(ScriptingObjectPtr, ScriptingObjectPtr sprite)
{
    return sprite != nullptr && RecordOf(sprite).boundByAtlas;
}

inline Texture2D* EngineTexture(ScriptingObjectPtr self)
{
    return dynamic_cast<Texture2D*>(ScriptingObjectGetCachedPtr<Object>(self));
}

inline bool TextureReadable(ScriptingObjectPtr self)
{
    return EngineTexture(self) != nullptr ? Texture2D_get_isReadable(self) : s_StandInReadable;
}

inline void TextureBilinear(ScriptingObjectPtr self, int32_t image, float u, float v, ColorRGBAf* ret)
{
    if (EngineTexture(self) != nullptr)
        Texture2D_GetPixelBilinearImpl_Injected(self, image, u, v, ret);
    else
        Record("bilinear");
}

inline void RegisterAssetNatives()
{
    static const bool registered = [] {
        const std::pair<const char*, const void*> kNatives[] = {
            {"VuzadEngine.Sprite::get_rect_Injected", reinterpret_cast<const void*>(&GetRect)},
            {"VuzadEngine.Sprite::get_border_Injected", reinterpret_cast<const void*>(&GetBorder)},
            {"VuzadEngine.Sprite::get_pixelsPerUnit", reinterpret_cast<const void*>(&GetPixelsPerUnit)},
            {"VuzadEngine.Sprite::get_pivot_Injected", reinterpret_cast<const void*>(&GetPivot)},
            {"VuzadEngine.Sprite::get_bounds_Injected", reinterpret_cast<const void*>(&GetBounds)},
            {"VuzadEngine.Sprite::get_texture", reinterpret_cast<const void*>(&GetTexture)},
            {"VuzadEngine.Sprite::get_associatedAlphaSplitTexture", reinterpret_cast<const void*>(&GetAlphaTexture)},
            {"VuzadEngine.Sprite::GetPacked", reinterpret_cast<const void*>(&GetPacked)},
            {"VuzadEngine.Sprite::GetPackingMode", reinterpret_cast<const void*>(&GetPackingMode)},
            {"VuzadEngine.Sprite::GetTextureRect_Injected", reinterpret_cast<const void*>(&GetTextureRect)},
            {"VuzadEngine.Sprite::GetOuterUVs_Injected", reinterpret_cast<const void*>(&GetOuterUVs)},
            {"VuzadEngine.Sprite::GetInnerUVs_Injected", reinterpret_cast<const void*>(&GetInnerUVs)},
            {"VuzadEngine.Sprite::GetPadding_Injected", reinterpret_cast<const void*>(&GetPadding)},
            {"VuzadEngine.Sprite::get_vertices", reinterpret_cast<const void*>(&GetVertices)},
            {"VuzadEngine.Sprite::get_uv", reinterpret_cast<const void*>(&GetUV)},
            {"VuzadEngine.Sprite::get_triangles", reinterpret_cast<const void*>(&GetTriangles)},
            {"VuzadEngine.U2D.SpriteAtlas::CanBindTo", reinterpret_cast<const void*>(&CanBindTo)},
            {"VuzadEngine.Texture2D::get_isReadable", reinterpret_cast<const void*>(&TextureReadable)},
            {"VuzadEngine.Texture2D::GetPixelBilinearImpl_Injected", reinterpret_cast<const void*>(&TextureBilinear)},
        };
        for (const auto& [name, function] : kNatives)
            ScriptingRegisterRawInternalCall(name, function);
        return true;
    }();
    (void)registered;
}
} // namespace AssetNativesTest

// The stand-in natives that the asset-face tests register under the texture, sprite, renderer and
// render-texture calls' names (Runtime/Export/Scripting/AssetFaceNativesTestSupport.cpp, together
// with the shared set above), registered once: tests that make textures through the asset faces'
// test assembly register them first.
void RegisterAssetNatives();

namespace AssetFaceNatives
{
// Whether the texture creations succeed, and the stand-in textures they made.
extern bool s_CreateAnswer;
extern std::vector<InstanceID> s_Textures;

// The values joined by spaces.
template<typename... Values>
std::string Joined(const Values&... values)
{
    std::ostringstream text;
    ((text << values << ' '), ...);
    std::string joined = text.str();
    joined.pop_back();
    return joined;
}
} // namespace AssetFaceNatives
