// The script-callable sprite and sprite-renderer calls, each forwarded to the native object.
#include "Runtime/2D/Common/SpriteDataAccess.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlasManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsRendering.gen.h"
#include "Runtime/Scripting/Scripting.h"

int32_t Sprite_GetPacked(ScriptingObjectPtr self)
{
    // The getters here share one pattern: resolve self, and on null return a neutral value instead
    // of touching the sprite.
    const Sprite* sprite = SelfOrRaise<Sprite>(self);
    return sprite != nullptr ? int32_t(sprite->GetRenderData().settingsRaw & kSpritePacked) : 0;
}

int32_t Sprite_GetPackingMode(ScriptingObjectPtr self)
{
    const Sprite* sprite = SelfOrRaise<Sprite>(self);
    // The masked bits start at bit 1, so they are shifted down to give a plain number: a masked
    // value of 2 returns 1. Sprite_GetPacked needs no such shift.
    return sprite != nullptr ? int32_t((sprite->GetRenderData().settingsRaw & kSpritePackingMode) >> 1) : 0;
}

float Sprite_get_pixelsPerUnit(ScriptingObjectPtr self)
{
    const Sprite* sprite = SelfOrRaise<Sprite>(self);
    // Zero is what a failed self yields, so a caller that divides by this value must not reach
    // here with one.
    return sprite != nullptr ? sprite->m_PixelsToUnits : 0.0f;
}

ScriptingArrayPtr Sprite_get_triangles(ScriptingObjectPtr self)
{
    const Sprite* sprite = SelfOrRaise<Sprite>(self);
    return sprite != nullptr ? GetSpriteIndices(*sprite) : nullptr;
}

void Sprite_GetInnerUVs_Injected(ScriptingObjectPtr self, Vector4f* ret)
{
    // Struct results travel through ret, which the caller provides. When self doesn't resolve, ret
    // is left unwritten, so its earlier contents remain; the other getters with a ret parameter do
    // the same.
    if (const Sprite* sprite = SelfOrRaise<Sprite>(self))
        *ret = sprite->GetInnerUVs();
}

void Sprite_GetOuterUVs_Injected(ScriptingObjectPtr self, Vector4f* ret)
{
    if (const Sprite* sprite = SelfOrRaise<Sprite>(self))
        *ret = sprite->GetOuterUVs();
}

void Sprite_GetPadding_Injected(ScriptingObjectPtr self, Vector4f* ret)
{
    if (const Sprite* sprite = SelfOrRaise<Sprite>(self))
        *ret = sprite->GetPadding();
}

void Sprite_GetTextureRect_Injected(ScriptingObjectPtr self, Rectf* ret)
{
    // This is the rectangle held in the render data, whereas Sprite_get_rect_Injected reads the
    // sprite's own m_Rect; the two are separate fields and must not be swapped.
    if (const Sprite* sprite = SelfOrRaise<Sprite>(self))
        *ret = sprite->GetRenderData().textureRect;
}

void Sprite_get_border_Injected(ScriptingObjectPtr self, Vector4f* ret)
{
    if (const Sprite* sprite = SelfOrRaise<Sprite>(self))
        *ret = sprite->m_Border;
}

void Sprite_get_bounds_Injected(ScriptingObjectPtr self, AABB* ret)
{
    if (const Sprite* sprite = SelfOrRaise<Sprite>(self))
        *ret = sprite->CalculateBounds(false, false, false);
}

void Sprite_get_pivot_Injected(ScriptingObjectPtr self, Vector2f* ret)
{
    // m_Pivot is a fraction of the rectangle, and the result is in the rectangle's units, measured
    // from its corner: a width of 100 with pivot x 0.5 gives 50. The rectangle's own x and y are
    // not added.
    if (const Sprite* sprite = SelfOrRaise<Sprite>(self))
        *ret = Vector2f(sprite->m_Rect.width * sprite->m_Pivot.x, sprite->m_Rect.height * sprite->m_Pivot.y);
}

void Sprite_get_rect_Injected(ScriptingObjectPtr self, Rectf* ret)
{
    if (const Sprite* sprite = SelfOrRaise<Sprite>(self))
        *ret = sprite->m_Rect;
}

// A new sprite over the texture, as a script creates one: awake without an atlas lookup,
// initialised with the given values and the other options at their defaults, awake again.
ScriptingObjectPtr Sprite_CreateSprite_Injected(ScriptingObjectPtr texture, Rectf* rect, Vector2f* pivot, float pixelsToUnits, uint32_t extrude,
                                                int32_t meshType, Vector4f* border, bool generateFallbackPhysicsShape)
{
    // The rectangle, pivot and border are dereferenced unconditionally below, so all three
    // pointers must be valid.
    Texture2D* source = ObjectArgumentMarshal<Texture2D>(texture).GetNative();
    Sprite* sprite = Sprite::NewSprite(kAwakeFromLoadCreatedOrInstantiated, kMemBaseObject);
    sprite->Initialize(
        source, *rect, *pivot, extrude, meshType, *border, false, pixelsToUnits, -1.0f, nullptr, nullptr, generateFallbackPhysicsShape, nullptr);
    // Has to follow Initialize, so that this awake runs over the given texture, rectangle and
    // border and not over the values of a blank sprite.
    sprite->AwakeFromLoad(kAwakeFromLoadCreatedOrInstantiated);
    return ScriptingWrapperFor(sprite);
}

ScriptingObjectPtr Sprite_get_associatedAlphaSplitTexture(ScriptingObjectPtr self)
{
    const Sprite* sprite = SelfOrRaise<Sprite>(self);
    // Reads the alpha texture's reference directly, while Sprite_get_texture goes through
    // LookupTexture for the main one.
    return sprite != nullptr ? ScriptingWrapperFor(sprite->GetRenderData().alphaTexture.Get()) : nullptr;
}

ScriptingObjectPtr Sprite_get_texture(ScriptingObjectPtr self)
{
    const Sprite* sprite = SelfOrRaise<Sprite>(self);
    return sprite != nullptr ? ScriptingWrapperFor(sprite->GetRenderData().LookupTexture()) : nullptr;
}

ScriptingArrayPtr Sprite_get_uv(ScriptingObjectPtr self)
{
    // Held as a non-const pointer, unlike in the neighbouring getters, and passed on that way to
    // GetSpriteUVs.
    Sprite* sprite = SelfOrRaise<Sprite>(self);
    return sprite != nullptr ? GetSpriteUVs(*sprite) : nullptr;
}

ScriptingArrayPtr Sprite_get_vertices(ScriptingObjectPtr self)
{
    const Sprite* sprite = SelfOrRaise<Sprite>(self);
    return sprite != nullptr ? GetSpriteVertices(*sprite) : nullptr;
}

void SpriteRenderer_get_color_Injected(ScriptingObjectPtr self, ColorRGBAf* ret)
{
    if (const SpriteRenderer* renderer = SelfOrRaise<SpriteRenderer>(self))
        *ret = renderer->GetColor();
}

void SpriteRenderer_set_color_Injected(ScriptingObjectPtr self, ColorRGBAf* value)
{
    // The colour is read from value only once the renderer has resolved.
    if (SpriteRenderer* renderer = SelfOrRaise<SpriteRenderer>(self))
        renderer->SetColor(*value);
}

void SpriteRenderer_set_sprite(ScriptingObjectPtr self, ScriptingObjectPtr value)
{
    // Self is resolved first, so with no renderer the sprite argument isn't even unpacked.
    if (SpriteRenderer* renderer = SelfOrRaise<SpriteRenderer>(self))
    {
        const Sprite* sprite = ObjectArgumentMarshal<Sprite>(value).GetNative();
        // The renderer is given an instance ID and not a pointer. A null sprite becomes
        // kInstanceIDNone, which makes assigning null the way to clear the renderer's sprite.
        renderer->SetSprite(sprite != nullptr ? sprite->GetInstanceID() : kInstanceIDNone);
    }
}

ScriptingObjectPtr SpriteRenderer_get_sprite(ScriptingObjectPtr self)
{
    const SpriteRenderer* renderer = SelfOrRaise<SpriteRenderer>(self);
    return renderer != nullptr ? ScriptingWrapperFor(renderer->GetSprite()) : nullptr;
}

bool SpriteAtlas_CanBindTo(ScriptingObjectPtr self, ScriptingObjectPtr sprite)
{
    const SpriteAtlas* atlas = SelfOrRaise<SpriteAtlas>(self);
    // No sprite never reaches the lookup.
    const Sprite* native = ObjectArgumentMarshal<Sprite>(sprite).GetNative();
    // The null tests come before the call because && stops at the first false operand; either
    // object missing answers false.
    return atlas != nullptr && native != nullptr && atlas->CanBindTo(native);
}

void SpriteAtlasManager_Register(ScriptingObjectPtr spriteAtlas)
{
    // Only the instance ID is taken from the script object. The atlas is not resolved to a native
    // pointer here, so this call makes no null check of its own.
    GetSpriteAtlasManager().Register(ScriptingObjectGetInstanceID(spriteAtlas));
}
