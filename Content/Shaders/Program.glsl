// The content's programs, one text for all: a variant's description lists "Version.glsl", the
// files that define its program's switches, then this file.
#ifdef VERTEX
uniform highp mat4 vuzad_ObjectToWorld;
uniform highp mat4 vuzad_MatrixVP;
uniform mediump vec4 _Color;
#ifdef SPRITE
// The sprite renderer's flip ((1, 1) unflipped, -1 on a flipped axis) and colour.
uniform highp vec4 _Flip;
uniform mediump vec4 _RendererColor;
#endif
in highp vec4 in_POSITION0;
in mediump vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out mediump vec4 vs_COLOR0;
out highp vec2 vs_TEXCOORD0;
out highp vec4 vs_POSITION;
#ifdef GUI_CLIP
// Maps the GUI's current clip rectangle onto the inside of the clip texture.
uniform highp mat4 vuzad_GUIClipTextureMatrix;
out highp vec2 vs_TEXCOORD1;
#endif
#ifdef PAGE_CLIP
out highp vec2 vs_WORLD;
#endif
void main()
{
    highp vec4 position = in_POSITION0;
    mediump vec4 color = in_COLOR0 * _Color;
#ifdef SPRITE
    position.xy *= _Flip.xy;
    color *= _RendererColor;
#endif
    vs_POSITION = position;
    highp vec4 world = vuzad_ObjectToWorld * position;
#ifdef PAGE_CLIP
    vs_WORLD = world.xy;
#endif
    gl_Position = vuzad_MatrixVP * world;
    vs_COLOR0 = color;
    vs_TEXCOORD0 = in_TEXCOORD0;
#ifdef GUI_CLIP
    vs_TEXCOORD1 = (vuzad_GUIClipTextureMatrix * vec4(position.xyz, 1.0)).xy;
#endif
}
#endif
#ifdef FRAGMENT
precision mediump float;
#ifdef CONVERT_CUBE
uniform highp samplerCube _MainTex;
// The cube face the target receives, 0 to 5: +x, -x, +y, -y, +z, -z.
uniform highp float _faceIndex;
#else
uniform highp sampler2D _MainTex;
#endif
// Added to the texture's value: (1, 1, 1, 0) for alpha-only textures on a canvas.
uniform mediump vec4 _TextureSampleAdd;
// The clip rectangle in the object's space: (min x, min y, max x, max y).
uniform highp vec4 _ClipRect;
#ifdef FLARE
uniform highp sampler2D _FlareTexture;
#endif
in mediump vec4 vs_COLOR0;
in highp vec2 vs_TEXCOORD0;
in highp vec4 vs_POSITION;
layout(location = 0) out mediump vec4 SV_Target0;
#ifdef GUI_CLIP
// 255 inside, 0 on its border: what lies outside the clip rectangle samples 0.
uniform highp sampler2D _GUIClipTexture;
in highp vec2 vs_TEXCOORD1;
#endif
#ifdef PAGE_CLIP
// What is drawn shows only inside this rectangle of world space: (min x, min y, max x, max y).
uniform highp vec4 _PageClipRect;
in highp vec2 vs_WORLD;
#endif
#ifdef GUI_ROUNDED_RECT
// The rectangle (x, y, width, height; GUI coordinates, y down), its corner radii (top-left,
// top-right, bottom-right, bottom-left) and border widths (left, top, right, bottom).
uniform highp vec4 _Rect;
uniform highp vec4 _CornerRadiuses;
uniform highp vec4 _BorderWidths;
// 1 inside the box [lo, hi] with its corners rounded by the radii, else 0.
mediump float InsideRoundedBox(highp vec2 p, highp vec2 lo, highp vec2 hi, highp vec4 radii)
{
    if (p.x < lo.x || p.y < lo.y || p.x > hi.x || p.y > hi.y)
        return 0.0;
    highp float r = p.x < (lo.x + hi.x) * 0.5 ? (p.y < (lo.y + hi.y) * 0.5 ? radii.x : radii.w)
                                              : (p.y < (lo.y + hi.y) * 0.5 ? radii.y : radii.z);
    highp vec2 centre = clamp(p, lo + vec2(r), hi - vec2(r));
    return length(p - centre) <= r ? 1.0 : 0.0;
}
#endif
void main()
{
#ifdef PAGE_CLIP
    if (any(lessThan(vs_WORLD, _PageClipRect.xy)) || any(greaterThanEqual(vs_WORLD, _PageClipRect.zw)))
        discard;
#endif
#if defined(TEXTURED)
    SV_Target0 = texture(_MainTex, vs_TEXCOORD0) * vs_COLOR0;
#elif defined(GUI_ROUNDED_RECT)
    // The rounded rectangle less its inside past the borders; the inner corners keep what is left
    // of the radii.
    highp vec2 lo = _Rect.xy;
    highp vec2 hi = _Rect.xy + _Rect.zw;
    highp vec4 b = _BorderWidths;
    highp vec4 innerRadii = max(_CornerRadiuses - vec4(max(b.x, b.y), max(b.z, b.y), max(b.z, b.w), max(b.x, b.w)), 0.0);
    highp vec2 innerLo = lo + b.xy;
    highp vec2 innerHi = hi - b.zw;
    mediump float inner = innerLo.x < innerHi.x && innerLo.y < innerHi.y ? InsideRoundedBox(vs_POSITION.xy, innerLo, innerHi, innerRadii) : 0.0;
    SV_Target0 = texture(_MainTex, vs_TEXCOORD0) * vs_COLOR0 * 2.0;
    SV_Target0.a *= InsideRoundedBox(vs_POSITION.xy, lo, hi, _CornerRadiuses) * (1.0 - inner);
#elif defined(GUI_CLIP_BLIT)
    // Opaque GUI textures: the texture's colour, the vertex alpha, cut by the clip.
    SV_Target0 = vec4(texture(_MainTex, vs_TEXCOORD0).rgb * vs_COLOR0.rgb, vs_COLOR0.a * texture(_GUIClipTexture, vs_TEXCOORD1).a);
#elif defined(GUI_CLIP_TEXTURE)
    // Alpha-blended GUI textures (style backgrounds and images), cut by the clip.
    SV_Target0 = texture(_MainTex, vs_TEXCOORD0) * vs_COLOR0;
    SV_Target0.a *= texture(_GUIClipTexture, vs_TEXCOORD1).a;
#elif defined(GUI_CLIP_TEXT)
    // Glyph coverage in the font texture's alpha, cut by the clip.
    SV_Target0 = vec4(vs_COLOR0.rgb, vs_COLOR0.a * texture(_MainTex, vs_TEXCOORD0).a * texture(_GUIClipTexture, vs_TEXCOORD1).a);
#elif defined(GUI_TEXTURE)
    // GUI colours come halved: the texture times twice the vertex colour.
    SV_Target0 = texture(_MainTex, vs_TEXCOORD0) * vs_COLOR0 * 2.0;
#elif defined(UI)
    mediump vec4 color = (texture(_MainTex, vs_TEXCOORD0) + _TextureSampleAdd) * vs_COLOR0;
#ifdef VUZAD_UI_CLIP_RECT
    highp vec2 inside = step(_ClipRect.xy, vs_POSITION.xy) * step(vs_POSITION.xy, _ClipRect.zw);
    color.a *= inside.x * inside.y;
#endif
    SV_Target0 = color;
#elif defined(FONT)
    // Glyphs keep their coverage in the texture's alpha.
    SV_Target0 = vec4(vs_COLOR0.rgb, vs_COLOR0.a * texture(_MainTex, vs_TEXCOORD0).a);
#elif defined(BLIT)
    SV_Target0 = texture(_MainTex, vs_TEXCOORD0);
#elif defined(HALO)
    // A halo's glow, added to the image: the vertex colour at its centre, falling off linearly to
    // nothing at its ring, half a texture coordinate away.
    mediump float falloff = clamp(1.0 - 2.0 * length(vs_TEXCOORD0 - vec2(0.5)), 0.0, 1.0);
    SV_Target0 = vec4(vs_COLOR0.rgb * falloff, 0.0);
#elif defined(FLARE)
    // A lens-flare sprite, added to the image: its image of the flare texture times the colour.
    SV_Target0 = vec4(texture(_FlareTexture, vs_TEXCOORD0).rgb * vs_COLOR0.rgb, 0.0);
#elif defined(CONVERT_CUBE)
    // The face's texel at this coordinate, as a direction from the cube's centre.
    highp vec2 st = vs_TEXCOORD0 * 2.0 - 1.0;
    highp vec3 direction;
    if (_faceIndex < 0.5)
        direction = vec3(1.0, -st.y, -st.x);
    else if (_faceIndex < 1.5)
        direction = vec3(-1.0, -st.y, st.x);
    else if (_faceIndex < 2.5)
        direction = vec3(st.x, 1.0, st.y);
    else if (_faceIndex < 3.5)
        direction = vec3(st.x, -1.0, -st.y);
    else if (_faceIndex < 4.5)
        direction = vec3(st.x, -st.y, 1.0);
    else
        direction = vec3(-st.x, -st.y, -1.0);
    SV_Target0 = texture(_MainTex, direction);
#elif defined(BLIT_DEPTH)
    gl_FragDepth = texture(_MainTex, vs_TEXCOORD0).r;
    SV_Target0 = vec4(0.0);
#elif defined(ERROR)
    SV_Target0 = vec4(1.0, 0.0, 1.0, 1.0);
#else
    SV_Target0 = vs_COLOR0;
#endif
}
#endif
