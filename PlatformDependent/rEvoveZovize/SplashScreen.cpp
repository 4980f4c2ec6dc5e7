// The splash screen: its state machine (logos one after another, each at least 2 s, then the
// fade) and its drawing with the GUI-texture material (background) and the sprite material (logos).
#include "PlatformDependent/rEvoveZovize/SplashScreen.h"
#include <algorithm>
#include <cfloat>
#include <cstring>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Renderer/SpriteRendererJobs.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderTargetActions.h"
#include "Runtime/Graphics/MeshDrawing.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/ScreenViewport.h"
#include "Runtime/Misc/SplashScreenLogos.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Profiler/TimeHelper.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
// BeginSplashScreen uses it three times: as the least time counted per listed logo, as the least
// total, and as the duration when no logo can be selected.
constexpr double kMinimumLogoSeconds = 2.0;
// DrawBackground writes the same half second as its own 0.5 and factor 2.0f, so a change here has
// to be made there too, or the fade and the state drift apart.
constexpr double kFadeOutSeconds = 0.5;
// Fading in and out take this long each, so a logo shown for 2 s is fully opaque for only 0.4 s,
// from 0.8 to 1.2.
constexpr double kLogoFadeSeconds = 0.8;
constexpr uint32_t kSplashHideFlags = 61;
const char* const kEngineLogoName = "VuzadSplash-cube.png";

ProfilerMarker s_RenderMarker(kProfilerCategoryRender, "SplashScreenRender");
ProfilerMarker s_BackgroundMarker(kProfilerCategoryRender, "SplashScreenRenderBackground");
ProfilerMarker s_ForegroundMarker(kProfilerCategoryRender, "SplashScreenRenderForeground");

// The member defaults describe the splash that has not started; ResetSplashScreen gets back there
// by assigning a fresh object.
struct SplashState
{
    // Callers compare it as an ordered number (above 1 is closing, below 2 still clears the
    // target), so the values have to keep their order.
    int32_t state = 0;
    bool paused = false;
    double pauseStart = 0.0;
    // Start of the current logo or of the fade, not of state 1 as a whole: it is set anew at every
    // logo change and moved forward when a pause ends.
    double stateStart = 0.0;
    // Set once per run; the background zoom and the fades of the engine logo underneath are
    // measured from here, across all logo changes.
    double splashStart = 0.0;
    double stateDuration = 0.0;
    uint32_t logoIndex = 0;
    float backgroundZoom = 0.0f;
    float logoZoom = 0.0f;
    // Sum over the listed logos. It only shapes the drawing; the state changes follow
    // stateDuration.
    double totalLogoTime = kMinimumLogoSeconds;
    bool engineLogoUnderneath = false;
    PPtr<Texture2D> engineLogo;
    // Created once, kept while the engine keeps its objects.
    PPtr<Material> background;
    PPtr<Material> foreground;
};
SplashState s_Splash;

// Logo number index becomes current with its duration; false past the last.
bool SetCurrentLogo(const PlayerSettingsSplashScreen& settings, uint32_t index)
{
    // On failure stateDuration keeps its old value, so both callers set one of their own: 2 s in
    // BeginSplashScreen, 0.5 s for the fade.
    if (!SelectSplashLogo(settings, index))
        return false;
    s_Splash.stateDuration = GetSplashLogoState().currentDuration;
    return true;
}

// A missing mapper or shader is reported and replaced by the error shader, so that the splash goes
// on instead of stopping the start-up.
Material* CreateSplashMaterial(const char* shaderName, const char* materialName)
{
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    if (shader == nullptr)
    {
        VZ_REPORT(kModeError, "Could not find splash screen shader: '%s'", shaderName);
        shader = Shader::GetErrorShader();
    }
    Material* material = Material::CreateMaterial(shader, kSplashHideFlags);
    material->SetName(materialName);
    return material;
}

// The engine logo from the built-in resources and, once, the two materials; false without the logo.
bool LoadSplashResources()
{
    BuiltinResourceManager* resources = GetBuiltinResourceManagerPtr();
    Object* logo = resources != nullptr ? resources->GetResource(&Texture2D::GetClassTypeStatic(), kEngineLogoName) : nullptr;
    // The cast relies on GetResource having been asked for the Texture2D type.
    s_Splash.engineLogo = logo != nullptr ? static_cast<Texture2D*>(logo) : nullptr;
    if (logo == nullptr)
        return false;
    // The test goes through the pointer's Get, so a material whose object is gone is created again
    // at the next start.
    if (s_Splash.background.Get() == nullptr)
        s_Splash.background = CreateSplashMaterial("Hidden/Internal-GUITexture", "SplashScreen-Background");
    if (s_Splash.foreground.Get() == nullptr)
        s_Splash.foreground = CreateSplashMaterial("Sprites/Default", "SplashScreen-Foreground");
    return true;
}

void BeginSplashScreen(const PlayerSettingsSplashScreen& settings, double now)
{
    s_Splash.state = 1;
    // Value 1 uses fixed zoom strengths, 2 the ones from the settings, and everything else stands
    // still. The drawing code multiplies both strengths by 0.05 per second.
    switch (int32_t(settings.m_SplashScreenAnimation))
    {
        case 1: s_Splash.backgroundZoom = 0.2f, s_Splash.logoZoom = 0.6f; break;
        case 2:
            s_Splash.backgroundZoom = settings.m_SplashScreenBackgroundAnimationZoom, s_Splash.logoZoom = settings.m_SplashScreenLogoAnimationZoom;
            break;
        default: s_Splash.backgroundZoom = 0.0f, s_Splash.logoZoom = 0.0f; break;
    }
    SplashLogoState& logos = GetSplashLogoState();
    // Has to come before the loop, which compares each listed logo with this id.
    logos.engineLogo = LoadSplashResources() ? s_Splash.engineLogo.GetInstanceID() : kInstanceIDNone;
    double total = 0.0;
    bool engineLogoListed = false;
    for (const SplashScreenLogo& entry : settings.m_SplashScreenLogos)
    {
        // Short entries count as 2 s: durations of 0.5 and 3 give a total of 5.
        total += std::max(double(entry.duration), kMinimumLogoSeconds);
        // Without the test against kInstanceIDNone, an entry with no logo could match an engine
        // logo that failed to load.
        engineLogoListed |= logos.engineLogo != kInstanceIDNone && entry.logo.GetInstanceID() == logos.engineLogo;
    }
    s_Splash.totalLogoTime = std::max(total, kMinimumLogoSeconds);
    // An engine logo in the list gets its own turn, so it is not drawn a second time below the
    // others.
    s_Splash.engineLogoUnderneath = settings.GetShowVuzadSplashLogo() && !engineLogoListed;
    s_Splash.logoIndex = 0;
    if (!SetCurrentLogo(settings, 0))
    {
        // No logo: the engine logo alone, or only the background, for the minimum time.
        s_Splash.stateDuration = kMinimumLogoSeconds;
        if (settings.GetShowVuzadSplashLogo())
        {
            // The engine logo now becomes the current logo; leaving the flag set would draw it
            // twice.
            s_Splash.engineLogoUnderneath = false;
            SelectEngineSplashLogo(settings, nullptr);
            // logos refers to the shared logo state, so it is read after the selection to pick up
            // the duration left there.
            s_Splash.stateDuration = logos.currentDuration;
        }
    }
    s_Splash.stateStart = now;
    s_Splash.splashStart = now;
}

// Expects f in 0..1, which the caller clamps. The curve is flat at both ends: 0.25 gives 0.0625 *
// 2.5 = 0.156, and 0.5 gives 0.5.
float Smoothstep01(float f)
{
    return f * f * (3.0f - 2.0f * f);
}

ColorRGBAf ToActiveColorSpace(ColorRGBAf color)
{
    // Only the three colour channels are converted; alpha is a blend factor and passes through
    // unchanged.
    if (GetActiveColorSpace() == kLinearColorSpace)
        color = ColorRGBAf{GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a};
    return color;
}

// The background colour with the contrast overlay: darker under light logos (style 1), lighter
// under dark ones (style 0).
ColorRGBAf BackgroundColor(const PlayerSettingsSplashScreen& settings)
{
    const ColorRGBAf c = settings.m_SplashScreenBackgroundColor;
    const float opacity = settings.GetSplashScreenOverlayOpacity();
    const int32_t style = int32_t(settings.m_SplashScreenLogoStyle);
    if (opacity > 0.0f && style == 1)
    {
        const float m = std::max({c.r, c.g, c.b});
        // Colours at or below the middle are left alone, which also keeps k positive and the
        // division away from zero.
        if (m > 0.5f)
        {
            // At opacity 1 the brightest channel lands on 0.5: for m = 0.8, k is 1 - 0.625 = 0.375
            // and 0.8 * 0.625 = 0.5. Scaling all channels alike keeps their proportions. A lower
            // opacity goes only part of the way.
            const float k = (1.0f - 0.5f / m) * opacity;
            return ColorRGBAf{c.r * (1.0f - k), c.g * (1.0f - k), c.b * (1.0f - k), 1.0f};
        }
    }
    else if (opacity > 0.0f && style == 0)
    {
        const float m = std::min({c.r, c.g, c.b});
        if (m < 0.5f)
        {
            // The mirror image, blending towards white: for m = 0.2, k is 1 - 0.5 / 0.8 = 0.375
            // and the darkest channel becomes 0.375 + 0.2 * 0.625 = 0.5. As m is below 0.5, the
            // divisor stays above 0.5.
            const float k = (1.0f - 0.5f / (1.0f - m)) * opacity;
            return ColorRGBAf{k + c.r * (1.0f - k), k + c.g * (1.0f - k), k + c.b * (1.0f - k), 1.0f};
        }
    }
    // Alpha is set to 1 whatever the setting holds; DrawBackground lowers it during the fade.
    return ColorRGBAf{c.r, c.g, c.b, 1.0f};
}

// One textured quad through the device's immediate mode with pass 0 of the material.
void DrawQuad(GfxDevice& device, Material& material, const Rectf& rect, const ColorRGBAf& color, const Rectf& uv)
{
    // Textures and colours have to be set on the material before this call. A negative result
    // means that the pass cannot be used, and nothing is drawn.
    const int32_t channels = material.SetPass(0, GetGlobalPassContext(), -1, 0);
    if (channels < 0)
        return;
    // Position and texture coordinate of each corner, in order around the edge; a diagonal order
    // would fold the quad over itself.
    const float corners[4][4] = {{rect.x, rect.y, uv.x, uv.y},
                                 {rect.x + rect.width, rect.y, uv.x + uv.width, uv.y},
                                 {rect.x + rect.width, rect.y + rect.height, uv.x + uv.width, uv.y + uv.height},
                                 {rect.x, rect.y + rect.height, uv.x, uv.y + uv.height}};
    device.ImmediateBegin(kPrimitiveQuads, uint32_t(channels));
    for (const auto& corner : corners)
    {
        // Colour and texture coordinate come before the position, because the vertex call emits a
        // vertex with the attributes current at that moment.
        device.ImmediateColor(color.r, color.g, color.b, color.a);
        device.ImmediateTexCoordAll(corner[2], corner[3], 0.0f);
        device.ImmediateVertex(corner[0], corner[1], 0.0f);
    }
    device.ImmediateEnd();
}

// The background material's shader doubles its vertex colour, so the quad carries half of it.
void DrawSplashBackgroundQuad(GfxDevice& device, const Rectf& rect, Texture2D* texture, const ColorRGBAf& color, const Rectf& uv)
{
    Material* material = s_Splash.background;
    if (material == nullptr || texture == nullptr)
        return;
    material->SetTexture(FastPropertyName("_MainTex"), PPtr<Texture>(texture));
    // Alpha is halved along with the colour, so white at full alpha goes in as four times 0.5 and
    // comes out as white at full alpha.
    DrawQuad(device, *material, rect, ColorRGBAf{color.r * 0.5f, color.g * 0.5f, color.b * 0.5f, color.a * 0.5f}, uv);
}

// The x-y bounds of the sprite mesh's positions; false without positions.
bool SpriteMeshBounds(const SharedMeshData& mesh, Vector2f& lo, Vector2f& hi)
{
    const VertexData& vertices = mesh.m_VertexData;
    // The loop copies two raw floats per vertex, so other position formats have to be turned away
    // first.
    if (vertices.GetVertexCount() == 0 || !SpriteChannelHoldsFloats(vertices, kVertexAttrPosition, 2))
        return false;
    // Starting with the limits swapped lets the first vertex replace both of them.
    lo = Vector2f(FLT_MAX, FLT_MAX);
    hi = Vector2f(-FLT_MAX, -FLT_MAX);
    for (uint32_t i = 0; i < vertices.GetVertexCount(); ++i)
    {
        float position[2];
        std::memcpy(position, vertices.GetChannelPointer(kVertexAttrPosition, i), sizeof(position));
        lo = Vector2f(std::min(lo.x, position[0]), std::min(lo.y, position[1]));
        hi = Vector2f(std::max(hi.x, position[0]), std::max(hi.y, position[1]));
    }
    // A mesh without width or height is refused too, since DrawSplashLogo and DrawSplashSprite
    // divide by these extents or by values derived from them.
    return hi.x > lo.x && hi.y > lo.y;
}

// The sprite's own mesh through its GPU buffers, under a pixel projection that maps the mesh's
// bounds [lo, hi] onto the rect of the screen.
void DrawSplashSprite(GfxDevice& device, Material& material, Sprite& sprite, const Vector2f& lo, const Vector2f& hi, const Rectf& rect,
                      const Rectf& screen)
{
    const int32_t channels = material.SetPass(0, GetGlobalPassContext(), -1, 0);
    if (channels < 0)
        return;
    // Mesh units per screen pixel. A mesh from -2 to 2 on a rect 200 pixels wide gives 0.02; with
    // the rect 100 pixels from the left, the projection starts at -2 - 100 * 0.02 = -4, and an 800
    // pixel screen spans 16 units. The mesh's left edge then falls on pixel 2 / 0.02 = 100.
    const float unitsPerPixelX = (hi.x - lo.x) / rect.width;
    const float unitsPerPixelY = (hi.y - lo.y) / rect.height;
    const float left = lo.x - (rect.x - screen.x) * unitsPerPixelX;
    const float bottom = lo.y - (rect.y - screen.y) * unitsPerPixelY;
    LoadPixelOrthoMatrix(Rectf(left, bottom, screen.width * unitsPerPixelX, screen.height * unitsPerPixelY), device, true);
    const SpriteRenderData& data = sprite.GetRenderData();
    DrawBufferList buffers;
    data.GetBuffers().GetStreams(buffers);
    MeshDrawSetup setup;
    // A failed setup or an empty index range skips the draw but still reaches the projection
    // change below.
    if (SetupSpriteGPUDraw(device, data.GetMeshData(), data.GetVertexFormat(), uint32_t(channels), buffers, setup) != 0 &&
        setup.range.indexCount != 0)
        device.DrawBuffersStereoAware(setup.streams.indexBuffer,
                                      setup.streams.indexStride,
                                      setup.streams.vertexBuffers,
                                      setup.streams.strides,
                                      setup.streams.count,
                                      &setup.range,
                                      1,
                                      setup.declaration);
    // Back to one unit per pixel, since the engine logo may follow as a quad given in pixels.
    LoadPixelOrthoMatrix(screen, device, true);
}

// A logo (the engine logo's texture or a sprite) inside the rect with its fades over
// [start, end], its slow zoom and its aspect kept.
void DrawSplashLogo(GfxDevice& device, const Rectf& screen, const Rectf& rect, Object* logo, bool zoom, bool alignToLowerEdge, ColorRGBAf color,
                    float scale, double now, double start, double end)
{
    Material* material = s_Splash.foreground;
    if (material == nullptr || logo == nullptr)
        return;
    // At most one of the two pointers is set; an object of another type leaves both null and ends
    // at the texture test below.
    Sprite* sprite = logo->Is<Sprite>() ? static_cast<Sprite*>(logo) : nullptr;
    Texture2D* texture = logo->Is<Texture2D>() ? static_cast<Texture2D*>(logo) : nullptr;
    // Both kinds of logo describe their shape through lo and hi. A sprite fills in its mesh
    // bounds, a texture sets hi.x to width / height (512 by 128 gives 4), and a texture without
    // height stays square.
    Vector2f lo(0.0f, 0.0f), hi(1.0f, 1.0f);
    if (sprite != nullptr)
    {
        // The render data has to be refreshed before its mesh and texture are read.
        if (!sprite->RefreshRenderData(true) || !SpriteMeshBounds(sprite->GetRenderData().GetMeshData(), lo, hi))
            return;
        texture = sprite->GetRenderData().LookupTexture();
    }
    else if (texture != nullptr && texture->GetDataHeight() > 0)
        hi = Vector2f(float(texture->GetDataWidth()) / float(texture->GetDataHeight()), 1.0f);
    if (texture == nullptr)
        return;
    // Replaces the alpha passed in. For a logo of 3 s, 0.4 s after the start gives 0.4 / 0.8 =
    // 0.5, and 0.2 s before the end gives 0.25. Times outside the span clamp to 0 and draw
    // nothing.
    color.a = float(std::clamp(std::min(end - now, now - start) / kLogoFadeSeconds, 0.0, 1.0));
    if (color.a <= 0.0f)
        return;
    // The logo grows towards its full scale, reached at its end: with logoZoom 0.6 and 3 s left
    // the factor is 1 / (3 * 0.03 + 1) = 0.917, with none left it is 1.
    const float factor = scale * (zoom ? float(1.0 / ((end - now) * s_Splash.logoZoom * 0.05 + 1.0)) : 1.0f);
    float width = rect.width * factor;
    float height = rect.height * factor;
    const float aspect = (hi.x - lo.x) / (hi.y - lo.y);
    // The logo is letter-boxed inside the size box, whose lower edge may sit on the rect's.
    const float boxHeight = height;
    // In a box of 400 by 100, an aspect of 2 narrows the width to 200, while an aspect of 8 lowers
    // the height to 50.
    if (width > height * aspect)
        width = height * aspect;
    else
        height = width / aspect;
    const float x = rect.x + (rect.width - width) * 0.5f;
    // With a rect 100 high, a box of 80 and a logo of 40, alignment puts the logo 20 above the
    // lower edge, and plain centring 30.
    const float y = alignToLowerEdge ? rect.y + (boxHeight - height) * 0.5f : rect.y + (rect.height - height) * 0.5f;
    material->SetTexture(FastPropertyName("_MainTex"), PPtr<Texture>(texture));
    // Tint and fade travel in the material's colour, which is why the quad below keeps white
    // vertices.
    material->SetColor(FastPropertyName("_Color"), color);
    if (sprite != nullptr)
        DrawSplashSprite(device, *material, *sprite, lo, hi, Rectf(x, y, width, height), screen);
    else
        DrawQuad(device, *material, Rectf(x, y, width, height), ColorRGBAf{1.0f, 1.0f, 1.0f, 1.0f}, Rectf(0.0f, 0.0f, 1.0f, 1.0f));
}

void DrawBackground(GfxDevice& device, const PlayerSettingsSplashScreen& settings, float screenWidth, float screenHeight, double now)
{
    // The portrait image is used only on a screen taller than wide and when one is set; otherwise
    // the landscape image applies, which may be null and leaves the plain colour.
    const bool portrait = screenWidth < screenHeight && settings.m_SplashScreenBackgroundPortrait.Get() != nullptr;
    Texture2D* image = portrait ? settings.m_SplashScreenBackgroundPortrait.Get() : settings.m_SplashScreenBackgroundLandscape.Get();
    ColorRGBAf color = image != nullptr ? ColorRGBAf{1.0f, 1.0f, 1.0f, 1.0f} : ToActiveColorSpace(BackgroundColor(settings));
    // Half-way values follow the smooth curve: 0.125 s into the fade gives 0.25, eased to 0.156,
    // so alpha is 0.844.
    if (s_Splash.state == 2 && !s_Splash.paused)
        color.a *= 1.0f - Smoothstep01(std::clamp(float(std::min(now - s_Splash.stateStart, 0.5)) * 2.0f, 0.0f, 1.0f));
    const Rectf screen(0.0f, 0.0f, screenWidth, screenHeight);
    if (image == nullptr)
    {
        DrawSplashBackgroundQuad(device, screen, BuiltinTextures::GetWhiteTexture(), color, Rectf(0.0f, 0.0f, 1.0f, 1.0f));
        return;
    }
    // The image's part cropped to the screen's aspect, centred, then zoomed about its centre.
    Rectf uv = portrait ? settings.GetSplashScreenBackgroundPortraitUvs() : settings.GetSplashScreenBackgroundLandscapeUvs();
    const float aspect = portrait ? settings.GetSplashScreenBackgroundPortraitAspect() : settings.GetSplashScreenBackgroundLandscapeAspect();
    // The centre is taken before cropping and zooming, which change only the size; the corner is
    // worked out from it at the end.
    const float centreX = uv.x + uv.width * 0.5f;
    const float centreY = uv.y + uv.height * 0.5f;
    // Only one side is cropped, so the image fills the screen undistorted. With an image aspect of
    // 1.5, a screen of 1800 by 900 keeps 0.75 of the height, and one of 900 by 900 keeps 0.667 of
    // the width.
    if (screenWidth / screenHeight > aspect)
        uv.height *= aspect * screenHeight / screenWidth;
    else
        uv.width *= screenWidth / (aspect * screenHeight);
    const double z = s_Splash.backgroundZoom * 0.05;
    const double total = s_Splash.totalLogoTime;
    // Runs from 1 at the start down to 1 / (z * total + 1), and a smaller part of the image looks
    // larger. Strength 0.2 over 5 s gives z = 0.01 and ends at 1 / 1.05 = 0.952; strength 0 stays
    // at 1. It goes on changing through the fade.
    const float zoom = float((z * (total - (now - s_Splash.splashStart)) + 1.0) / (z * total + 1.0));
    uv.width *= zoom;
    uv.height *= zoom;
    uv.x = centreX - uv.width * 0.5f;
    uv.y = centreY - uv.height * 0.5f;
    DrawSplashBackgroundQuad(device, screen, image, color, uv);
}

void DrawForeground(GfxDevice& device, const PlayerSettingsSplashScreen& settings, const Rectf& screen, double now)
{
    const float width = screen.width;
    const float height = screen.height;
    const float shorter = std::min(width, height);
    // Centred, with each side half-way between the shorter screen side and the full one: 1920 by
    // 1080 gives x = 210, y = 0 and 1500 by 1080.
    const Rectf area((width - shorter) * 0.25f, (height - shorter) * 0.25f, (shorter + width) * 0.5f, (shorter + height) * 0.5f);
    const SplashLogoState& logos = GetSplashLogoState();
    // May be null; DrawSplashLogo then draws nothing while the logo's time still runs.
    Object* current = PPtr<Object>(logos.currentLogo).Get();
    const double logoEnd = s_Splash.stateStart + s_Splash.stateDuration;
    // The listed logo takes the upper half of the screen, resting on the middle line, to leave
    // room for the engine logo below.
    if (s_Splash.engineLogoUnderneath)
    {
        DrawSplashLogo(device,
                       screen,
                       Rectf(area.x, height * 0.5f, area.width, height * 0.5f),
                       current,
                       true,
                       true,
                       logos.currentColor,
                       0.8f,
                       now,
                       s_Splash.stateStart,
                       logoEnd);
        // Black for style 0, white for the others; the alpha is overwritten by the fade.
        const ColorRGBAf style =
            int32_t(settings.m_SplashScreenLogoStyle) == 0 ? ColorRGBAf{0.0f, 0.0f, 0.0f, 1.0f} : ColorRGBAf{1.0f, 1.0f, 1.0f, 1.0f};
        // Centred in the band from 15% to 40% of the area's height. At 1920 by 1080 the band is
        // 162 to 432, and the 226.8 high rect starts at 183.6.
        const Rectf below(area.x, area.y + 0.15f * area.height + (0.25f * area.height - 0.21f * shorter) * 0.5f, area.width, 0.21f * shorter);
        // Its span is the whole logo time, so it fades in and out once and stays put while the
        // logos above it change.
        DrawSplashLogo(device,
                       screen,
                       below,
                       s_Splash.engineLogo,
                       false,
                       false,
                       style,
                       1.0f,
                       now,
                       s_Splash.splashStart,
                       s_Splash.splashStart + s_Splash.totalLogoTime);
    }
    else if (current != nullptr && logos.currentLogo == logos.engineLogo)
        DrawSplashLogo(device,
                       screen,
                       Rectf(area.x, area.y + (area.height - 0.21f * shorter) * 0.5f, area.width, 0.21f * shorter),
                       current,
                       true,
                       false,
                       logos.currentColor,
                       1.0f,
                       now,
                       s_Splash.stateStart,
                       logoEnd);
    else
        DrawSplashLogo(device, screen, area, current, true, false, logos.currentColor, 0.8f, now, s_Splash.stateStart, logoEnd);
}

// The background and, while the logos show, the foreground, in pixels over the main display; the
// device's matrices are put back afterwards.
void DrawOverMainDisplay(GfxDevice& device, const PlayerSettingsSplashScreen& settings, double now)
{
    // Declared before the viewport is set, so that the early return restores the matrices as well.
    DeviceMVPMatricesState saved(device);
    if (!SetScreenViewportAndOrtho(0))
        return;
    const Rectf screen = GetScreenManager().GetDisplayRect(0);
    // All positions are already in screen pixels, so a leftover world matrix would displace them.
    device.SetWorldMatrix(kMatrix4x4Identity);
    device.PushDebugGroup(s_BackgroundMarker);
    s_BackgroundMarker.BeginSample();
    DrawBackground(device, settings, screen.width, screen.height, now);
    s_BackgroundMarker.EndSample();
    device.PopDebugGroup();
    if (s_Splash.state == 1)
    {
        device.PushDebugGroup(s_ForegroundMarker);
        s_ForegroundMarker.BeginSample();
        DrawForeground(device, settings, screen, now);
        s_ForegroundMarker.EndSample();
        device.PopDebugGroup();
    }
}
}

// Moves on by at most one logo per call, however much time has passed, and may be called several
// times per frame.
bool AdvanceSplashScreen(const PlayerSettingsSplashScreen* settings, double now)
{
    // Tested before the pause, so switching the setting off also ends a splash that is running or
    // paused.
    if (settings == nullptr || !settings->GetShowVuzadSplashScreen())
    {
        s_Splash.state = 3;
        return true;
    }
    if (s_Splash.paused)
        return s_Splash.state == 3;
    // Measured before a start, so that a late first frame may already be past the first logo.
    const double elapsed = now - s_Splash.stateStart;
    // Before the start stateStart is 0, so elapsed equals now: a first call at 3.0 with a first
    // logo of 2 s begins and goes straight on to the second logo.
    if (s_Splash.state == 0)
        BeginSplashScreen(*settings, now);
    if ((s_Splash.state == 1 || s_Splash.state == 2) && s_Splash.stateDuration <= elapsed)
    {
        if (s_Splash.state == 1)
        {
            // Index 0 was selected at the start, hence the increment first; running past the last
            // logo begins the fade.
            if (!SetCurrentLogo(*settings, ++s_Splash.logoIndex))
            {
                s_Splash.state = 2;
                s_Splash.stateDuration = kFadeOutSeconds;
            }
        }
        else
            s_Splash.state = 3;
        // Counting from now instead of the planned end gives the next logo its full time even
        // after a late frame.
        s_Splash.stateStart = now;
    }
    return s_Splash.state == 3;
}

bool IsSplashScreenEnabled()
{
    PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr && settings->GetSplashScreen().GetShowVuzadSplashScreen();
}

bool SplashScreenClosing()
{
    return s_Splash.state > 1;
}

// More than a query: each call may change the state.
bool SplashScreenFinished()
{
    PlayerSettings* settings = GetPlayerSettings();
    return AdvanceSplashScreen(settings != nullptr ? &settings->GetSplashScreen() : nullptr, GetTimeSinceStartup());
}

void PauseSplashScreenClock(bool paused)
{
    // A repeated pause would otherwise overwrite pauseStart and lose the span already waited.
    if (paused == s_Splash.paused)
        return;
    const double now = GetTimeSinceStartup();
    if (paused)
        s_Splash.pauseStart = now;
    else
        s_Splash.stateStart += now - s_Splash.pauseStart;
    s_Splash.paused = paused;
}

int32_t GetSplashScreenState()
{
    return s_Splash.state;
}

// Both halves are cleared together, as the current logo lives in the shared logo state and would
// otherwise survive into the next run.
void ResetSplashScreen()
{
    s_Splash = SplashState();
    GetSplashLogoState() = SplashLogoState();
}

// Once the splash is done, this calls EndSplashScreen on every frame, which relies on that call
// doing nothing after the first release.
void SplashScreenFrame()
{
    if (SplashScreenFinished())
        EndSplashScreen();
    else
        DrawSplashScreen(s_Splash.state < 2);
}

void DrawSplashScreen(bool clearFirst)
{
    PlayerSettings* player = GetPlayerSettings();
    GfxDevice* gfx = GetGfxDevice();
    // The state advances even without a device. Null player settings make the call return true, so
    // player is not null below this point.
    if (AdvanceSplashScreen(player != nullptr ? &player->GetSplashScreen() : nullptr, GetTimeSinceStartup()) || gfx == nullptr)
        return;
    GfxDevice& device = *gfx;
    // This frame's drawing is dropped, while the splash time keeps running.
    if (!device.IsValidState())
    {
        device.HandleInvalidState();
        return;
    }
    const PlayerSettingsSplashScreen& settings = player->GetSplashScreen();
    const double now = GetTimeSinceStartup();
    s_RenderMarker.BeginSample();
    // When the caller already has a frame open, the splash draws into it and leaves closing it to
    // the caller.
    const bool openedFrame = !device.IsInsideFrame();
    if (openedFrame)
        device.BeginFrame();
    // Left out during the fade, so that what the target already holds shows through the background
    // as its alpha falls.
    if (clearFirst)
        ClearCurrentViewport(
            device, kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ToActiveColorSpace(settings.m_SplashScreenBackgroundColor), 0, 1.0f);
    DrawOverMainDisplay(device, settings, now);
    if (openedFrame)
        device.EndFrame();
    s_RenderMarker.EndSample();
}

void EndSplashScreen()
{
    // Makes repeated calls harmless, and covers a splash that never loaded the logo.
    if (s_Splash.engineLogo.Get() == nullptr)
        return;
    if (BuiltinResourceManager* resources = GetBuiltinResourceManagerPtr())
        resources->UnloadResource(&Texture2D::GetClassTypeStatic(), kEngineLogoName);
    // Both references are dropped after the unload, so that later comparisons do not meet a stale
    // id.
    s_Splash.engineLogo = PPtr<Texture2D>();
    GetSplashLogoState().engineLogo = kInstanceIDNone;
}
