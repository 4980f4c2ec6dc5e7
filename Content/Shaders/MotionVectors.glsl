// The camera's motion-vector texture: the screen-space motion since the previous frame, in
// texture-coordinate units (current minus previous position, halved normalized device
// coordinates), in red and green. MOTION_OBJECT draws a moving object from its previous and
// current matrices; otherwise a full-screen quad rebuilds every pixel's world position from the
// camera's depth texture and the view ray its texture coordinate carries (the camera-space point
// at the near distance) and reprojects it with the previous view-projection: the motion the
// camera alone makes. With OWN_DEPTH that quad also writes the depth it read, so that the objects
// drawn after it are tested against the scene.
uniform highp mat4 _PreviousVP;
uniform highp mat4 _NonJitteredVP;
#ifdef VERTEX
uniform highp mat4 vuzad_ObjectToWorld;
uniform highp mat4 vuzad_MatrixVP;
in highp vec4 in_POSITION0;
#ifdef MOTION_OBJECT
uniform highp mat4 _PreviousM;
uniform highp float _MotionVectorDepthBias;
out highp vec4 vs_CURRENT;
out highp vec4 vs_PREVIOUS;
#else
in highp vec3 in_TEXCOORD0;
out highp vec3 vs_RAY;
#endif
void main()
{
    highp vec4 world = vuzad_ObjectToWorld * in_POSITION0;
    gl_Position = vuzad_MatrixVP * world;
#ifdef MOTION_OBJECT
    vs_CURRENT = _NonJitteredVP * world;
    vs_PREVIOUS = _PreviousVP * (_PreviousM * in_POSITION0);
    gl_Position.z += _MotionVectorDepthBias * gl_Position.w;
#else
    vs_RAY = in_TEXCOORD0;
#endif
}
#endif
#ifdef FRAGMENT
precision highp float;
layout(location = 0) out highp vec4 SV_Target0;
#ifdef MOTION_OBJECT
uniform highp float _ForceNoMotion;
in highp vec4 vs_CURRENT;
in highp vec4 vs_PREVIOUS;
void main()
{
    highp vec2 motion = (vs_CURRENT.xy / vs_CURRENT.w - vs_PREVIOUS.xy / vs_PREVIOUS.w) * 0.5;
    SV_Target0 = vec4(_ForceNoMotion > 0.5 ? vec2(0.0) : motion, 0.0, 1.0);
}
#else
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 vuzad_CameraToWorld;
in highp vec3 vs_RAY;
void main()
{
    highp float depth = texture(_CameraDepthTexture, gl_FragCoord.xy / _ScreenParams.xy).r;
    highp float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp vec4 world = vuzad_CameraToWorld * vec4(vs_RAY * (eyeDepth / vs_RAY.z), 1.0);
    highp vec4 current = _NonJitteredVP * world;
    highp vec4 previous = _PreviousVP * world;
    SV_Target0 = vec4((current.xy / current.w - previous.xy / previous.w) * 0.5, 0.0, 1.0);
#ifdef OWN_DEPTH
    gl_FragDepth = depth;
#endif
}
#endif
#endif
