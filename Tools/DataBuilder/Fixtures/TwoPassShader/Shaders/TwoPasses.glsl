// A solid colour per pass: red from the first pass's program, green from the second's.
#ifdef VERTEX
in highp vec4 in_POSITION0;
void main()
{
    gl_Position = in_POSITION0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
#ifdef SECOND_PASS
    SV_Target0 = vec4(0.0, 1.0, 0.0, 1.0);
#else
    SV_Target0 = vec4(1.0, 0.0, 0.0, 1.0);
#endif
}
#endif
