/*
 * Registers the shader property calls, looks one up by its scripting name and checks that a null
 * name yields identifier 0.
 */
#include "Runtime/Shaders/ShaderBindings.h"

#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/GfxDevice/BoundInternalCallTestSupport.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"

TEST(ShaderBindings, PropertyToIDOfANullNameIsTheEmptyName)
{
    AddShaderPropertyBindings();
    auto propertyToID = FindHandedInternalCallAs<int32_t (*)(ScriptingStringPtr)>("VuzadEngine.Shader::PropertyToID");
    ASSERT_NE(nullptr, propertyToID);
    EXPECT_EQ(0, propertyToID(nullptr));
}
