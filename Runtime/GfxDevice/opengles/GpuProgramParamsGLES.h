#pragma once
// Reflection of a linked GLSL program into the engine's program parameters: value parameters
// (scalars, vectors, matrices, struct members of uniform blocks) with their uniform locations or
// block offsets, the uniform blocks with sizes and binding points, the textures with their units
// and the six built-in matrices. It assigns the blocks' bindings and the samplers' units in GL, so
// draws only bind buffers and textures. Shader-compiler name conventions are decoded: "gl_"
// uniforms are GL's own, "hlslcc_mtx<R>x<C>" matrices are arrays of vectors, "hlslcc_zcmp"
// samplers compare, "[0]" marks arrays, "name[i].member" and "nameArray.member" are struct
// members, and blocks named "VuzadInstancing..." hold instancing data.
#include <string>
#include <vector>
#include "Runtime/GfxDevice/opengles/IncludesGLES.h"

class ApiGLES;
class GpuProgramParameters;

// What reflection remembers of a program to find the same uniforms in another program compiled
// from the same source: the GL names of the default block's values, of the samplers with their
// units, and of the built-in matrices.
struct UniformTableGLES
{
    struct Value
    {
        int32_t nameID;
        std::string glName;
    };
    struct Sampler
    {
        std::string glName;
        GLint unit;
    };
    std::vector<Value> values;
    std::vector<Sampler> samplers;
    std::string builtinNames[6];

    // The GL name of a default-block value by its property name; null when not remembered.
    const std::string* FindValue(int32_t nameID) const;
};

// Fills the parameters from the linked program (which must be current); the table, when given,
// receives the names needed by ResolveVariantUniformsGLES.
void ReflectGpuProgramGLES(ApiGLES& api, GLuint program, GpuProgramParameters& parameters, UniformTableGLES* table);

// Locations in a variant program (current) of the parameters' default-block values, in parameter
// order, and of the six built-in matrices; sets the variant's sampler units as reflection did.
void ResolveVariantUniformsGLES(ApiGLES& api, GLuint variant, const GpuProgramParameters& parameters, const UniformTableGLES& table,
                                std::vector<GLint>& valueLocations, GLint builtinLocations[6]);
