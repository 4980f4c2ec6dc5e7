/*
 * Fills the gaps in the ES headers at compile time and calls nothing. Each constant is guarded so
 * that a definition from the included headers wins and is not redefined. The function pointer
 * types need no guard, because C++ accepts a repeated identical typedef, but a differing one would
 * not compile.
 */
#pragma once
// The GL enums and entry-point types of the backend: OpenGL ES 3.2 with the extensions, plus the
// few desktop GL enums and functions that the desktop levels use and the ES headers lack.
#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

#ifndef GL_MULTISAMPLE
#define GL_MULTISAMPLE 0x809D
#endif
#ifndef GL_TEXTURE_CUBE_MAP_SEAMLESS
// ES 3 filters across cube faces without being asked; desktop GL does so only while this is
// enabled.
#define GL_TEXTURE_CUBE_MAP_SEAMLESS 0x884F
#endif
#ifndef GL_PROGRAM_POINT_SIZE
// Desktop GL ignores the shader's gl_PointSize unless this is enabled; ES has no such switch.
#define GL_PROGRAM_POINT_SIZE 0x8642
#endif
#ifndef GL_DEPTH_CLAMP
#define GL_DEPTH_CLAMP 0x864F
#endif
#ifndef GL_FRAMEBUFFER_SRGB
#define GL_FRAMEBUFFER_SRGB 0x8DB9
#endif
#ifndef GL_LINE_SMOOTH
#define GL_LINE_SMOOTH 0x0B20
#endif
#ifndef GL_POLYGON_OFFSET_LINE
#define GL_POLYGON_OFFSET_LINE 0x2A02
#endif
#ifndef GL_STEREO
#define GL_STEREO 0x0C33
#endif
#ifndef GL_LINE
#define GL_LINE 0x1B01
#endif
#ifndef GL_FILL
#define GL_FILL 0x1B02
#endif
#ifndef GL_TEXTURE_LOD_BIAS
#define GL_TEXTURE_LOD_BIAS 0x8501
#endif
#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif
#ifndef GL_TEXTURE_TARGET
#define GL_TEXTURE_TARGET 0x1006
#endif

// Desktop-only entry points.
typedef void(GL_APIENTRYP PFNGLDRAWBUFFERPROC)(GLenum buf);
typedef void(GL_APIENTRYP PFNGLPOLYGONMODEPROC)(GLenum face, GLenum mode);
// Takes a double, where ES has glClearDepthf with a float, so the two pointer types are not
// interchangeable.
typedef void(GL_APIENTRYP PFNGLCLEARDEPTHPROC)(GLdouble depth);
typedef void(GL_APIENTRYP PFNGLGETTEXTUREPARAMETERIVPROC)(GLuint texture, GLenum pname, GLint* params);
typedef void(GL_APIENTRYP PFNGLGETTEXTURELEVELPARAMETERIVPROC)(GLuint texture, GLint level, GLenum pname, GLint* params);
typedef void(GL_APIENTRYP PFNGLTEXIMAGE2DMULTISAMPLEPROC)(GLenum target, GLsizei samples, GLenum internalformat, GLsizei width, GLsizei height,
                                                          GLboolean fixedsamplelocations);
typedef void(GL_APIENTRYP PFNGLGETQUERYOBJECTUI64VPROC)(GLuint id, GLenum pname, GLuint64* params);
// zoffset picks the slice of a 3D texture to attach.
typedef void(GL_APIENTRYP PFNGLFRAMEBUFFERTEXTURE3DPROC)(GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level,
                                                         GLint zoffset);
#ifndef GL_SCALED_RESOLVE_NICEST_EXT
#define GL_SCALED_RESOLVE_NICEST_EXT 0x90BB
#endif
#ifndef GL_MAX_TRANSFORM_FEEDBACK_BUFFERS
#define GL_MAX_TRANSFORM_FEEDBACK_BUFFERS 0x8E70
#endif
#ifndef GL_MIRROR_CLAMP_TO_EDGE
#define GL_MIRROR_CLAMP_TO_EDGE 0x8743
#endif
