// The stand-in natives of the asset faces' tests (the texture, sprite, renderer and render-texture
// calls), which the UI's scripting tests share: they record each call and make stand-in textures.
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Misc/ResourceTestSupport.h"
#include "Runtime/Scripting/AssetNativesTestSupport.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/FormatQueryTestSupport.h"
#include "Runtime/Scripting/ManagedCallerTestSupport.h"

// What the creation natives answer. Setting it to false plays an engine that refuses; it keeps its
// value until written again, so each test has to start from a known state.
bool AssetFaceNatives::s_CreateAnswer = true;
// Ids of the textures made by TestCreate2D, for the test's teardown to destroy. Ids are kept
// instead of pointers, so a texture that is already gone is simply not found.
std::vector<InstanceID> AssetFaceNatives::s_Textures;

namespace
{
using AssetFaceNatives::Joined;
using AssetFaceNatives::s_CreateAnswer;
using AssetFaceNatives::s_Textures;

// A creation binds the wrapper to a stand-in texture, as the engine would bind its new texture.
bool TestCreate2D(ScriptingObjectPtr mono, int32_t w, int32_t h, int32_t mipCount, int32_t format, int32_t flags, void* native)
{
    // Recorded before the answer is looked at, so a refused creation still shows its arguments.
    // The native pointer is reduced to 0 or 1, since an address would change from run to run.
    RecordCall("create " + Joined(w, h, mipCount, format, flags, native != nullptr));
    if (!s_CreateAnswer)
        return false;
    Object& texture = ProduceObject<StandInTexture2D>();
    AttachScriptingWrapper(&texture, mono);
    s_Textures.push_back(texture.GetInstanceID());
    return true;
}

// Shared by the array and volume creations, with kind as the first word of the record. Unlike
// TestCreate2D it binds no texture, so the wrapper stays without a native object even when the
// answer is true.
bool TestCreateVolume(const char* kind, int32_t w, int32_t h, int32_t d, int32_t mipCount, int32_t format, int32_t flags)
{
    RecordCall(std::string(kind) + " " + Joined(w, h, d, mipCount, format, flags));
    return s_CreateAnswer;
}

bool TestCreateArray(ScriptingObjectPtr, int32_t w, int32_t h, int32_t d, int32_t mipCount, int32_t format, int32_t flags)
{
    return TestCreateVolume("array", w, h, d, mipCount, format, flags);
}

bool TestCreate3D(ScriptingObjectPtr, int32_t w, int32_t h, int32_t d, int32_t mipCount, int32_t format, int32_t flags)
{
    return TestCreateVolume("volume", w, h, d, mipCount, format, flags);
}

// Serves as both width and height, whatever size was requested. A whole-texture read of mip 0 is
// therefore recorded as "get 0 0 4 4 0".
int32_t TestDataSize(ScriptingObjectPtr)
{
    return 4;
}

void TestApply(ScriptingObjectPtr, bool updateMipmaps, bool makeNoLongerReadable)
{
    RecordCall("apply " + Joined(updateMipmaps, makeNoLongerReadable));
    // The flag is shared by all test textures and is only ever cleared here; a later apply with
    // false does not bring the CPU copy back.
    if (makeNoLongerReadable)
        AssetNativesTest::s_StandInReadable = false;
}

bool TestResize(ScriptingObjectPtr, int32_t width, int32_t height)
{
    RecordCall("resize " + Joined(width, height));
    return true;
}

void TestReadPixels(ScriptingObjectPtr, Rectf*, int32_t, int32_t, bool)
{
    RecordCall("read");
}

void TestSetPixels(ScriptingObjectPtr, int32_t x, int32_t y, int32_t w, int32_t h, ScriptingArrayPtr colors, int32_t mip, int32_t frame)
{
    // The array's length is recorded, not its colours, and it need not match the area: "set 0 0 4
    // 4 3 0 0" is three colours for a 4 x 4 block.
    RecordCall("set " + Joined(x, y, w, h, ScriptingArrayGetLength(colors), mip, frame));
}

void TestSetPixels32(ScriptingObjectPtr, ScriptingArrayPtr colors, int32_t mip)
{
    RecordCall("set32 " + Joined(ScriptingArrayGetLength(colors), mip));
}

// An empty array of colours: the test reads the arguments only.
ScriptingArrayPtr TestGetPixels(ScriptingObjectPtr, int32_t x, int32_t y, int32_t w, int32_t h, int32_t mip)
{
    RecordCall("get " + Joined(x, y, w, h, mip));
    return ScriptingArrayNew(GetScriptingClassByName("VuzadEngine.CoreModule.dll", "VuzadEngine", "Color"), sizeof(ColorRGBAf), 0);
}

ScriptingObjectPtr TestCreateSprite(ScriptingObjectPtr, Rectf* rect, Vector2f* pivot, float pixelsPerUnit, uint32_t extrude, int32_t meshType,
                                    Vector4f* border, bool physics)
{
    // The fields follow the parameter order, with the rectangle, pivot and border spread out. A 4
    // x 4 sprite with a centred pivot at 100 pixels per unit starts "sprite 0 0 4 4 0.5 0.5 100".
    RecordCall("sprite " + Joined(rect->x,
                                  rect->y,
                                  rect->width,
                                  rect->height,
                                  pivot->x,
                                  pivot->y,
                                  pixelsPerUnit,
                                  extrude,
                                  meshType,
                                  border->x,
                                  border->y,
                                  border->z,
                                  border->w,
                                  physics));
    return ScriptingObjectNew(GetScriptingClassByName("VuzadEngine.CoreModule.dll", "VuzadEngine", "Sprite"));
}

// One slot per property for all renderers: the setters and getters ignore the object, so the last
// value written is what any renderer reads back.
int32_t s_Order = 0;
ColorRGBAf s_Color;
float s_Time = 0.0f;

void TestSetOrder(ScriptingObjectPtr, int32_t order)
{
    RecordCall("order " + std::to_string(order));
    s_Order = order;
}

// The engine keeps the order in 16 bits.
int32_t TestGetOrder(ScriptingObjectPtr)
{
    // The cast wraps larger orders: 40000 comes back as 40000 - 65536 = -25536, while TestSetOrder
    // has recorded the full 40000.
    return int16_t(s_Order);
}

void TestSetColor(ScriptingObjectPtr, ColorRGBAf* color)
{
    s_Color = *color;
}

void TestGetColor(ScriptingObjectPtr, ColorRGBAf* ret)
{
    *ret = s_Color;
}

void TestSetTime(ScriptingObjectPtr, float time)
{
    s_Time = time;
}

float TestGetTime(ScriptingObjectPtr)
{
    return s_Time;
}

// The descriptor as the engine reads it: twelve 32-bit fields.
ScriptingObjectPtr TestGetTemporary(const int32_t* desc)
{
    std::ostringstream text;
    // std::hex comes after the depth, so only the flags print in hexadecimal; placed earlier, it
    // would change the sizes and the format too.
    text << "temporary " << desc[0] << "x" << desc[1] << " samples " << desc[2] << " mips " << desc[4] << " format " << desc[5] << " depth "
         << desc[6] << " flags 0x" << std::hex << desc[10];
    RecordCall(text.str());
    return nullptr;
}

} // namespace

// May be called before every managed call: the static's initialiser runs once, and later calls do
// nothing.
void RegisterAssetNatives()
{
    static const bool registered = [] {
        // The addresses lose their types here, so the compiler cannot check a function against its
        // managed declaration. Parameters must match by hand, including the structs that the
        // _Injected calls pass by pointer.
        const std::pair<const char*, const void*> kNatives[] = {
            {"VuzadEngine.Texture2D::Internal_CreateImpl", reinterpret_cast<const void*>(&TestCreate2D)},
            {"VuzadEngine.Texture2DArray::Internal_CreateImpl", reinterpret_cast<const void*>(&TestCreateArray)},
            {"VuzadEngine.Texture3D::Internal_CreateImpl", reinterpret_cast<const void*>(&TestCreate3D)},
            {"VuzadEngine.Texture::GetDataWidth", reinterpret_cast<const void*>(&TestDataSize)},
            {"VuzadEngine.Texture::GetDataHeight", reinterpret_cast<const void*>(&TestDataSize)},
            {"VuzadEngine.Texture2D::ApplyImpl", reinterpret_cast<const void*>(&TestApply)},
            {"VuzadEngine.Texture2D::ResizeImpl", reinterpret_cast<const void*>(&TestResize)},
            {"VuzadEngine.Texture2D::ReadPixelsImpl_Injected", reinterpret_cast<const void*>(&TestReadPixels)},
            {"VuzadEngine.Texture2D::SetPixelsImpl", reinterpret_cast<const void*>(&TestSetPixels)},
            {"VuzadEngine.Texture2D::SetAllPixels32", reinterpret_cast<const void*>(&TestSetPixels32)},
            {"VuzadEngine.Texture2D::GetPixels", reinterpret_cast<const void*>(&TestGetPixels)},
            {"VuzadEngine.Sprite::CreateSprite_Injected", reinterpret_cast<const void*>(&TestCreateSprite)},
            {"VuzadEngine.Renderer::set_sortingOrder", reinterpret_cast<const void*>(&TestSetOrder)},
            {"VuzadEngine.Renderer::get_sortingOrder", reinterpret_cast<const void*>(&TestGetOrder)},
            {"VuzadEngine.SpriteRenderer::set_color_Injected", reinterpret_cast<const void*>(&TestSetColor)},
            {"VuzadEngine.SpriteRenderer::get_color_Injected", reinterpret_cast<const void*>(&TestGetColor)},
            {"VuzadEngine.TrailRenderer::set_time", reinterpret_cast<const void*>(&TestSetTime)},
            {"VuzadEngine.TrailRenderer::get_time", reinterpret_cast<const void*>(&TestGetTime)},
            {"VuzadEngine.RenderTexture::GetTemporary_Internal_Injected", reinterpret_cast<const void*>(&TestGetTemporary)},
        };
        for (const auto& [name, function] : kNatives)
            ScriptingRegisterRawInternalCall(name, function);
        // The qualifier is needed: the bare name means this function, which would re-enter its own
        // unfinished static.
        AssetNativesTest::RegisterAssetNatives();
        // Sends the other set's calls to the same record, so one text shows the order across both,
        // such as "texture rect" after "sprite".
        AssetNativesTest::s_Record = &RecordCall;
        RegisterTestFormatQueries();
        return true;
    }();
    (void)registered;
}
