#include "Runtime/GfxDevice/GfxDeviceLibrary.h"
#include <iterator>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/GfxDevice/GLBindings.h"
#include "Runtime/Graphics/GraphicsFormatBindings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureBindings.h"
#include "Runtime/Scripting/Bindings/InternalCallsGfxDevice.gen.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/MaterialBindings.h"
#include "Runtime/Shaders/ShaderBindings.h"

namespace
{
const ClassBinding kGfxDeviceClasses[] = {
    {"Shader", &Shader::RegisterClass},
    {"Material", &Material::RegisterClass},
    {"ScriptMapper", &ScriptMapper::RegisterClass},
};

const ClassBinding kTextureClasses[] = {
    {"Texture", &Texture::RegisterClass},
    {"Texture2D", &Texture2D::RegisterClass},
};
}

void RegisterShaderClasses()
{
    AddClassBindings(kGfxDeviceClasses, std::size(kGfxDeviceClasses));
}

void RegisterTextureClasses()
{
    AddClassBindings(kTextureClasses, std::size(kTextureClasses));
}

void RegisterGfxDeviceClasses()
{
    RegisterShaderClasses();
    RegisterTextureClasses();
}

void AddGfxDeviceInternalCallBindings()
{
    AddGraphicsFormatBindings();
    AddShaderPropertyBindings();
    AddMaterialBindings();
    AddGLBindings();
    AddTextureBindings();
    AddImageConversionBindings();
}

void RegisterGfxDeviceLibrary()
{
    RegisterGfxDeviceClasses();
    AddGfxDeviceInternalCallBindings();
}
