#pragma once
// The content's shaders: one description per shader in the content folder's "Shaders" folder
// ("<name>.json"), in file-name order. A description is a JSON object with
//   "shader": the Shader object's fields (its "m_ParsedForm": properties, subshaders, passes with
//             their render state and tags), laid over the class's defaults like any authored object;
//   "builtin": optional local identifier of the built-in resource row the shader is;
//   "variants": the compiled variants of every normal pass, each {"keywords": [names], "glsl":
//             the GLSL ES 3.00 text's file beside the description, or the files it is joined
//             from in order; its stages in "#ifdef VERTEX" and "#ifdef FRAGMENT" blocks;
//             optional "programType": the GPU program type stored instead of GLSL ES 3.00's;
//             optional "passes": the numbers of the normal passes (counted over all subshaders
//             from 0) the variant belongs to, every normal pass when absent;
//             optional "metal": the file of the same program in Metal Shading Language, with
//             the entry points "vertexMain" and "fragmentMain" and its vertex inputs numbered
//             as the GLSL text's, from attribute 13}.
// The builder stores each variant as one program-block entry (its program type, the
// text, a channel binding for every vertex channel its vertex stage reads by the OpenGL ES
// attribute names, no parameters: the device reflects them) used by the pass's vertex and
// fragment programs, in one LZ4 block for the OpenGL ES 3 platform. A shader whose variants
// carry Metal texts (all of them, then) gets a second block for the Metal platform: each variant
// there is a vertex entry and a fragment entry (program blobs of types 23 and 24), and the OpenGL
// ES block repeats its entry at both positions, so the passes' records name the entry of their
// stage on either platform and take its program type from it.
#include <rapidjson/fwd.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/GfxDevice/GpuProgram.h"

class Shader;
struct ShaderPlatformBlocks;

struct ShaderContent
{
    ShaderContent();
    ~ShaderContent();
    ShaderContent(ShaderContent&&) noexcept;

    struct Variant
    {
        std::vector<core::string> keywords;
        std::string text;
        // The Metal Shading Language text, empty when the variant has none.
        std::string metalText;
        int32_t programType = kShaderGpuProgramGLES3;
        // The normal passes it belongs to; empty: all of them.
        std::vector<int32_t> passes;
    };

    core::string path;
    std::unique_ptr<rapidjson::Document> document;
    const rapidjson::Value* fields = nullptr;
    int64_t builtinIdentifier = 0; // 0 when the shader is no built-in row
    std::vector<Variant> variants;

    // Reports "<file>: field '<field>': <message>" (the field left out when null).
    void ReportError(const char* field, const char* message) const;
};

// The descriptions of the folder's "Shaders" folder (none when it has no such folder). False after
// an error report.
bool LoadShaderContents(const core::string& contentFolder, std::vector<ShaderContent>& out);
// Adds the variants to the normal passes of the shader's parsed form and fills the blocks the
// shader is written with. False after an error report (a variant names a pass the shader lacks).
bool BuildShaderPrograms(Shader& shader, const ShaderContent& content, ShaderPlatformBlocks& blocks);
