// Managed flags cross the bindings as bytes: a flag whose byte is neither 0 nor 1 (as a damaged
// file can leave in a managed field) reaches the engine as exactly true.
#include <cstring>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/MeshRenderer.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingObjectTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

TEST(ManagedFlags, AnyNonzeroByteReachesTheBodyAsExactlyTrue)
{
    const struct
    {
        int32_t raw;
        int32_t stored;
    } kCases[] = {{0, 0}, {1, 1}, {2, 1}, {135, 1}, {255, 1}};
    for (const auto& c : kCases)
    {
        const int32_t raw = c.raw;
        MeshRenderer& renderer = ProduceObject<MeshRenderer>();
        renderer.SetEnabled(c.stored == 0);
        ScriptingInvocation set(TestMethod("ManagedFlagBytes", "SetEnabled", 2));
        set.AddObject(ScriptingWrapperFor(&renderer));
        set.AddInt(raw);
        ScriptingExceptionPtr exception = nullptr;
        set.Invoke(&exception);
        EXPECT_EQ("none", ScriptingExceptionText(exception)) << raw;
        const bool enabled = renderer.GetEnabled();
        uint8_t stored = 0;
        std::memcpy(&stored, &enabled, 1);
        EXPECT_EQ(c.stored, stored) << raw;
        DestroySingleObject(&renderer);
    }
}
