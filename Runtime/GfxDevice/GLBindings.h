#pragma once
// The script calls of immediate drawing (GL.Begin, GL.End, GL.Vertex3, GL.TexCoord3) over the
// main device's immediate drawing, and the vertex channels they draw with.
#include <cstdint>

// The vertex channels of the pass a script applied last with Material.SetPass: -1 when none was
// applied or shaders were loaded or destroyed since.
int32_t GetScriptPassChannels();
void SetScriptPassChannels(int32_t channels);

// GL.Begin's modes 1, 2, 4, 5 and 7 as primitive types; false for any other mode.
bool GLBeginModeToPrimitiveType(int32_t mode, uint32_t& type);

void AddGLBindings();
