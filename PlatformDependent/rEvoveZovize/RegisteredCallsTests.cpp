// Script calls through the managed runtime with every library's calls registered (the lowest test
// program that has both): bodies of the lower libraries and of this one.
#include <gtest/gtest.h>
#include "Platform/UIKit/Pasteboard.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "VzTestPaths.h"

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

// The system copy buffer is the general pasteboard's text, both ways, bytes kept.
TEST(RegisteredCalls, TheSystemCopyBufferIsThePasteboardsText)
{
    ScriptingImagePtr imgui = ScriptingLoadAssemblyImage(VZ_MANAGED_DIR "/VuzadEngine.IMGUIModule.dll");
    ScriptingClassPtr utility = imgui != nullptr ? ScriptingClassFromName(imgui, "VuzadEngine", "GUIUtility") : nullptr;
    ASSERT_NE(nullptr, utility);
    UIPasteboard::General().Clear();
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocation get(ScriptingClassFindMethod(utility, "get_systemCopyBuffer", 0));
    EXPECT_EQ("", std::string(ScriptingStringToCoreString(get.InvokeString(&exception)).c_str()));
    ScriptingInvocation set(ScriptingClassFindMethod(utility, "set_systemCopyBuffer", 1));
    set.AddString("caf\xc3\xa9 1");
    set.Invoke(&exception);
    ASSERT_EQ(nullptr, exception);
    EXPECT_EQ(std::optional<std::string>("caf\xc3\xa9 1"), UIPasteboard::General().GetString());
    UIPasteboard::General().SetString("pasted");
    EXPECT_EQ("pasted", std::string(ScriptingStringToCoreString(get.InvokeString(&exception)).c_str()));
    EXPECT_EQ(nullptr, exception);
    UIPasteboard::General().Clear();
}
