#include "Runtime/Camera/RenderingLibrary.h"
#include <iterator>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraBindings.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Lighting/FlareManager.h"
#include "Runtime/Camera/Lighting/Light.h"
#include "Runtime/Camera/Lighting/LightBindings.h"
#include "Runtime/Camera/Lighting/LightProbes.h"
#include "Runtime/Camera/Lighting/LightmapSettings.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbe.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUILayerBindings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDeviceLibrary.h"
#include "Runtime/Graphics/GraphicsLibrary.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/MeshRenderer.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Scripting/Bindings/InternalCallsRendering.gen.h"

namespace
{
// Each row pairs the name a class is bound under with the address of its static registration
// function. Building the table calls none of these functions.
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

const ClassBinding kRendererClasses[] = {
    {"Renderer", &Renderer::RegisterClass},
    {"LineRenderer", &LineRenderer::RegisterClass},
    {"MeshRenderer", &MeshRenderer::RegisterClass},
    {"TrailRenderer", &TrailRenderer::RegisterClass},
    {"SpriteRenderer", &SpriteRenderer::RegisterClass},
    {"MeshFilter", &MeshFilter::RegisterClass},
};

const ClassBinding kSpriteClasses[] = {
    {"Sprite", &Sprite::RegisterClass},
    {"SpriteAtlas", &SpriteAtlas::RegisterClass},
};
}

void RegisterSettingsClasses()
{
    // std::size takes the row count from the array type, three here, so a new row needs no second
    // edit. This works as long as the table stays a real array and does not become a pointer.
    AddClassBindings(kSettingsClasses, std::size(kSettingsClasses));
}

void RegisterCameraClasses()
{
    AddClassBindings(kCameraClasses, std::size(kCameraClasses));
}

void RegisterRendererClasses()
{
    AddClassBindings(kRendererClasses, std::size(kRendererClasses));
}

void RegisterSpriteClasses()
{
    AddClassBindings(kSpriteClasses, std::size(kSpriteClasses));
}

void RegisterRenderingClasses()
{
    RegisterSettingsClasses();
    RegisterCameraClasses();
    RegisterRendererClasses();
    RegisterSpriteClasses();
}

void AddRenderingInternalCallBindings()
{
    AddRendererBindings();
    AddSpriteBindings();
    AddCameraBindings();
    AddGUILayerBindings();
    AddLightBindings();
    AddReflectionProbeBindings();
}

void RegisterRenderingLibrary()
{
    RegisterRenderingClasses();
    AddRenderingInternalCallBindings();
}

// The device library has no step here, although it has one in the two functions below.
void RegisterAllGraphicsClasses()
{
    RegisterGraphicsClasses();
    RegisterRenderingClasses();
}

void AddAllGraphicsInternalCallBindings()
{
    AddGfxDeviceInternalCallBindings();
    AddGraphicsInternalCallBindings();
    AddRenderingInternalCallBindings();
}

// RegisterRenderingLibrary already runs both the class and the internal-call half, so a program
// that calls this should not also call the two functions above: the rendering tables would be
// handed over twice.
void RegisterAllGraphicsLibraries()
{
    RegisterGfxDeviceLibrary();
    RegisterGraphicsLibrary();
    RegisterRenderingLibrary();
}
