// The object model of the graphics device and scripting tests: the object model's classes and the
// shader, material, texture and camera classes registered and numbered, the managers resolved and the messages
// initialised, once for the whole executable.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectModelLibrary.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GfxDeviceLibrary.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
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
        // An executable that stands in for the texture classes keeps its stand-ins.
        if (FindClassTypeByClassID(27) == nullptr)
            RegisterTextureClasses();
        RegisterCameraClasses();
        RegisterRendererClasses();
        RegisterAllClasses();
        GetTypeManager().InitializeAllTypes();
        GetManagerContext().ResolveManagerTypes();
        TestConsoleCapture quiet;
        GetMessageHandler().Initialize(Object::GetClassTypeStatic());
        GetTypeManager().CallInitializeClass();
        GetMessageHandler().ResolveCallbacks();
    }
};
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ShaderObjectModelEnvironment);
}
