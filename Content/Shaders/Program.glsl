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
void main()
{
    highp vec4 position = in_POSITION0;
    mediump vec4 color = in_COLOR0 * _Color;
#ifdef SPRITE
    position.xy *= _Flip.xy;
    color *= _RendererColor;
#endif
    vs_POSITION = position;
    gl_Position = vuzad_MatrixVP * (vuzad_ObjectToWorld * position);
    vs_COLOR0 = color;
    vs_TEXCOORD0 = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform highp sampler2D _MainTex;
// Added to the texture's value: (1, 1, 1, 0) for alpha-only textures on a canvas.
uniform mediump vec4 _TextureSampleAdd;
// The clip rectangle in the object's space: (min x, min y, max x, max y).
uniform highp vec4 _ClipRect;
in mediump vec4 vs_COLOR0;
in highp vec2 vs_TEXCOORD0;
in highp vec4 vs_POSITION;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
#if defined(TEXTURED)
    SV_Target0 = texture(_MainTex, vs_TEXCOORD0) * vs_COLOR0;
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
