#include "Runtime/GfxDevice/GfxDeviceLibrary.h"
#include <iterator>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraBindings.h"
#include "Runtime/Camera/Lighting/Light.h"
#include "Runtime/Camera/Lighting/LightBindings.h"
#include "Runtime/Camera/Lighting/LightProbes.h"
#include "Runtime/Camera/Lighting/LightmapSettings.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUILayerBindings.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbe.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GLBindings.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/GraphicsScriptBindings.h"
#include "Runtime/Graphics/GraphicsFormatBindings.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshScriptBindings.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Graphics/MeshRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureArrays.h"
#include "Runtime/Graphics/TextureBindings.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Scripting/Bindings/InternalCallsGfxDevice.gen.h"
#include "Runtime/Scripting/Bindings/InternalCallsGraphics.gen.h"
#include "Runtime/Scripting/Bindings/InternalCallsRendering.gen.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/ComputeShaderBindings.h"
#include "Runtime/Camera/Lighting/FlareManager.h"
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
    {"ComputeShader", &ComputeShader::RegisterClass},
};

const ClassBinding kSettingsClasses[] = {
    {"GraphicsSettings", &GraphicsSettings::RegisterClass},
    {"QualitySettings", &QualitySettings::RegisterClass},
    {"RenderSettings", &RenderSettings::RegisterClass},
};

const ClassBinding kCameraClasses[] = {
    {"Camera", &Camera::RegisterClass},
    {"Light", &Light::RegisterClass},
    {"ReflectionProbe", &ReflectionProbe::RegisterClass},
    {"FlareLayer", &FlareLayer::RegisterClass},
    {"LightProbes", &LightProbes::RegisterClass},
    {"LightmapSettings", &LightmapSettings::RegisterClass},
    {"GUIElement", &GUIElement::RegisterClass},
    {"GUILayer", &GUILayer::RegisterClass},
};

const ClassBinding kMeshClasses[] = {
    {"Mesh", &Mesh::RegisterClass},
    {"MeshFilter", &MeshFilter::RegisterClass},
};

const ClassBinding kRendererClasses[] = {
    {"Renderer", &Renderer::RegisterClass},
    {"LineRenderer", &LineRenderer::RegisterClass},
    {"MeshRenderer", &MeshRenderer::RegisterClass},
    {"TrailRenderer", &TrailRenderer::RegisterClass},
    {"SpriteRenderer", &SpriteRenderer::RegisterClass},
};

const ClassBinding kTextureClasses[] = {
    {"Texture", &Texture::RegisterClass},
    {"Texture2D", &Texture2D::RegisterClass},
    {"Cubemap", &Cubemap::RegisterClass},
    {"Texture3D", &Texture3D::RegisterClass},
    {"Texture2DArray", &Texture2DArray::RegisterClass},
    {"CubemapArray", &CubemapArray::RegisterClass},
    {"Sprite", &Sprite::RegisterClass},
    {"SpriteAtlas", &SpriteAtlas::RegisterClass},
    {"RenderTexture", &RenderTexture::RegisterClass},
    {"LowerResBlitTexture", &LowerResBlitTexture::RegisterClass},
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

void RegisterMeshClasses()
{
    AddClassBindings(kMeshClasses, std::size(kMeshClasses));
}

void RegisterRendererClasses()
{
    AddClassBindings(kRendererClasses, std::size(kRendererClasses));
}

void RegisterSettingsClasses()
{
    AddClassBindings(kSettingsClasses, std::size(kSettingsClasses));
}

void RegisterCameraClasses()
{
    AddClassBindings(kCameraClasses, std::size(kCameraClasses));
}

void RegisterGfxDeviceClasses()
{
    RegisterShaderClasses();
    RegisterSettingsClasses();
    RegisterTextureClasses();
    RegisterCameraClasses();
    RegisterMeshClasses();
    RegisterRendererClasses();
}

void AddGfxDeviceInternalCallBindings()
{
    AddGraphicsFormatBindings();
    AddShaderPropertyBindings();
    AddComputeShaderBindings();
    AddMaterialBindings();
    AddGLBindings();
    AddGraphicsScriptBindings();
    AddTextureBindings();
    AddRenderTextureBindings();
    AddMeshBindings();
    AddRendererBindings();
    AddSpriteBindings();
    AddImageConversionBindings();
    AddCameraBindings();
    AddGUILayerBindings();
    AddLightBindings();
    AddReflectionProbeBindings();
}

void RegisterGfxDeviceLibrary()
{
    RegisterGfxDeviceClasses();
    AddGfxDeviceInternalCallBindings();
}
