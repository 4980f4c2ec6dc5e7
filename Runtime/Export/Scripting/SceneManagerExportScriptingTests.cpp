// The scene queries behind the scene-manager script calls.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Export/SceneManager/SceneManagerExport.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/SceneManager/VuzadScene.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
// Joins the exception's class name and its message with "|", so one string comparison checks both.
// The message may repeat the class name, as the range error below does.
std::string ExceptionText(ScriptingExceptionPtr exception)
{
    ScriptingExceptionInfo info;
    ScriptingExceptionExtractInfo(exception, info);
    return std::string(ScriptingClassGetName(ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(exception)))) + "|" + info.message.c_str();
}
}

TEST(SceneManagerExport, ScenesAreFoundByIndexAndHandle)
{
    InitializeSceneManager();
    RuntimeSceneManager& scenes = *GetSceneManager();
    scenes.CreateEmptySceneAndActivate();
    VuzadScene* active = scenes.CreateEmptySceneAndActivate();
    const int32_t count = scenes.GetSceneCount();
    // With at least two scenes, index 0 and index count - 1 name different scenes, so the two
    // valid rows below don't test the same one.
    ASSERT_GE(count, 2);

    const struct
    {
        int32_t index;
        // Both ends of the list and the first index beyond each: with two scenes, -1 and 2 fail
        // while 0 and 1 succeed.
        bool valid;
    } kCases[] = {{-1, false}, {0, true}, {count - 1, true}, {count, false}};
    for (const auto& c : kCases)
    {
        // Starts non-null, so the null check after a valid index passes only if the call itself
        // clears it.
        ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(1);
        const int32_t handle = GetSceneHandleAt(c.index, &exception);
        if (c.valid)
        {
            EXPECT_EQ(nullptr, exception) << c.index;
            EXPECT_EQ(scenes.GetSceneAt(c.index)->GetHandle(), handle);
            EXPECT_STREQ(scenes.GetSceneAt(c.index)->GetName().c_str(), SceneNameFromHandle(handle));
            continue;
        }
        EXPECT_EQ(0, handle);
        // Stops the test here on null, because ExceptionText needs a real exception object to
        // read.
        ASSERT_NE(nullptr, exception) << c.index;
        EXPECT_EQ("IndexOutOfRangeException|IndexOutOfRangeException: Scene index \"" + std::to_string(c.index) + "\" is out of range.",
                  ExceptionText(exception));
    }
    EXPECT_EQ(active->GetHandle(), GetActiveSceneHandle());
    EXPECT_EQ(nullptr, SceneNameFromHandle(0));
    // An unknown handle gives a null name, as handle 0 does, not an empty string.
    EXPECT_EQ(nullptr, SceneNameFromHandle(active->GetHandle() + 1000));

    // A load the scene manager refuses gives no operation; the refusal is the scene manager's own.
    {
        ScopedLogCapture capture;
        ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(1);
        EXPECT_EQ(nullptr, LoadSceneAsyncFromScripting(core::string("NoSuchScene"), -1, LoadSceneParameters{}, false, &exception));
        EXPECT_EQ(nullptr, exception);
        // The refusal shows up as exactly one log entry, not as a managed exception.
        EXPECT_EQ(1u, capture.GetEntries().size());
    }
    CleanupSceneManager();
}
