// Script calls whose bodies live in the lower libraries, through the managed runtime with every
// library's calls registered (the lowest test program that has both).
#include <gtest/gtest.h>
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

// GL.Begin refuses a mode it does not know with the mode in the message; nothing is begun.
TEST(RegisteredCalls, GLBeginRaisesForAnUnknownMode)
{
    ScriptingImagePtr core = ScriptingLoadAssemblyImage(VZ_MANAGED_DIR "/VuzadEngine.CoreModule.dll");
    ScriptingClassPtr gl = core != nullptr ? ScriptingClassFromName(core, "VuzadEngine", "GL") : nullptr;
    ASSERT_NE(nullptr, gl);
    for (int32_t mode : {0, 3, 99})
    {
        ScriptingInvocation begin(ScriptingClassFindMethod(gl, "Begin", 1));
        begin.AddInt(mode);
        ScriptingExceptionPtr exception = nullptr;
        begin.Invoke(&exception);
        ASSERT_NE(nullptr, exception) << mode;
        ScriptingExceptionPtr inner = nullptr;
        const core::string message =
            ScriptingStringToCoreString(ScriptingInvocation(reinterpret_cast<ScriptingObjectPtr>(exception), "get_Message").InvokeString(&inner));
        EXPECT_EQ("Invalid mode for GL.Begin: " + std::to_string(mode), std::string(message.c_str())) << mode;
    }
}
