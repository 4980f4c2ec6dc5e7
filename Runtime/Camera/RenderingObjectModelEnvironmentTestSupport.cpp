// The object model of the graphics tests and of the tests above them: the object model's classes and the
// shader, material, texture and camera classes registered and numbered, the managers resolved and the messages
// initialised, once for the whole executable.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectModelLibrary.h"
#include "Runtime/BaseClasses/ObjectModelStartTestSupport.h"
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/Graphics/GraphicsLibrary.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/Material.h"

namespace
{
constexpr int32_t kTextureBesideStandInsID = 1999110001;

class ShaderObjectModelEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        if (Material::GetClassTypeStatic().HasRuntimeTypeIndex())
            return;
        RegisterObjectModelLibrary();
        RegisterShaderClasses();
        RegisterSettingsClasses();
        RegisterMeshClasses();
        // An executable that stands in for the texture classes keeps its stand-ins; the render
        // textures cameras and image filters hand on are real there too, over the engine's
        // texture class under an id beside the stand-ins'.
        if (FindClassTypeByClassID(27) == nullptr)
        {
            RegisterTextureClasses();
            RegisterSpriteClasses();
            // Not in the player's class table: the tests register it.
            CustomRenderTexture::RegisterClass({"Core", "CustomRenderTexture", 86, ""});
        }
        else
        {
            Texture::RegisterClass({"Core", "Texture", kTextureBesideStandInsID, ""});
            RenderTexture::RegisterClass(*FindClassRegistration("RenderTexture"));
        }
        RegisterCameraClasses();
        RegisterRendererClasses();
        StartObjectModelForTests();
    }
};
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ShaderObjectModelEnvironment);
}
