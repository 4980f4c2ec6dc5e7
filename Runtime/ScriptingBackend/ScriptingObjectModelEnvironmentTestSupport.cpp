// The object model of the scripting library's own tests: the classes of the object model and of
// the scripting library registered and numbered, the managers resolved and the messages
// initialised, once for the whole executable. (The tests above the graphics libraries number the
// graphics classes with them, through the rendering library's environment.)
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ObjectModelLibrary.h"
#include "Runtime/BaseClasses/ObjectModelStartTestSupport.h"

namespace
{
class ScriptingObjectModelEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        if (Object::GetClassTypeStatic().HasRuntimeTypeIndex())
            return;
        RegisterObjectModelLibrary();
        StartObjectModelForTests();
    }
};
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ScriptingObjectModelEnvironment);
}
