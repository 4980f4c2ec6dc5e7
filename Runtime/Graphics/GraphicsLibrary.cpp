/*
 * Fills the engine's class and internal-call tables for shaders, textures and meshes at start-up.
 * Constant arrays pair a class name with the address of that class's RegisterClass function, and
 * one function per array hands it to AddClassBindings, so the class functions are pointed to here,
 * not called. RegisterGraphicsLibrary runs the whole sequence, the classes first and then the
 * groups of internal calls.
 */
#include "Runtime/Graphics/GraphicsLibrary.h"
#include <iterator>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/GraphicsFormatBindings.h"
#include "Runtime/Graphics/GraphicsScriptBindings.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshScriptBindings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureArrays.h"
#include "Runtime/Graphics/TextureBindings.h"
#include "Runtime/Scripting/Bindings/InternalCallsGraphics.gen.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/ComputeShaderBindings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialBindings.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderBindings.h"

namespace
{
// A class joins the library by a row in one of these arrays. The rows hold only a string literal
// and a function address, so they need no set-up before the registration functions read them.
const ClassBinding kShaderClasses[] = {
    {"Shader", &Shader::RegisterClass},
    {"Material", &Material::RegisterClass},
    {"ScriptMapper", &ScriptMapper::RegisterClass},
    {"ComputeShader", &ComputeShader::RegisterClass},
};

const ClassBinding kTextureClasses[] = {
    {"Texture", &Texture::RegisterClass},
    {"Texture2D", &Texture2D::RegisterClass},
    {"Cubemap", &Cubemap::RegisterClass},
    {"Texture3D", &Texture3D::RegisterClass},
    {"Texture2DArray", &Texture2DArray::RegisterClass},
    {"CubemapArray", &CubemapArray::RegisterClass},
    {"RenderTexture", &RenderTexture::RegisterClass},
    {"LowerResBlitTexture", &LowerResBlitTexture::RegisterClass},
};

const ClassBinding kMeshClasses[] = {
    {"Mesh", &Mesh::RegisterClass},
};
}

void RegisterShaderClasses()
{
    // The count comes from the array itself, so an added row is passed on without a second edit.
    AddClassBindings(kShaderClasses, std::size(kShaderClasses));
}

void RegisterTextureClasses()
{
    AddClassBindings(kTextureClasses, std::size(kTextureClasses));
}

void RegisterMeshClasses()
{
    AddClassBindings(kMeshClasses, std::size(kMeshClasses));
}

void RegisterGraphicsClasses()
{
    RegisterShaderClasses();
    RegisterTextureClasses();
    RegisterMeshClasses();
}

// A group of internal calls is added through this list, so a new group needs its own line here.
void AddGraphicsInternalCallBindings()
{
    AddGraphicsFormatBindings();
    AddShaderPropertyBindings();
    AddComputeShaderBindings();
    AddMaterialBindings();
    AddGraphicsScriptBindings();
    AddTextureBindings();
    AddRenderTextureBindings();
    AddMeshBindings();
    AddImageConversionBindings();
}

void RegisterGraphicsLibrary()
{
    RegisterGraphicsClasses();
    AddGraphicsInternalCallBindings();
}
