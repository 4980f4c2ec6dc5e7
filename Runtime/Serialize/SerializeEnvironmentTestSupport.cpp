// The object model's start-up for this test executable, as the player runs it: the object model's
// classes and this executable's test classes are registered, then the classes are numbered.
// Test classes of other files of this executable register here too.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectModelLibrary.h"
#include "Runtime/Serialize/SerializeTestSupport.h"

VZ_DEFINE_OBJECT_CLASS(SerializeTestAllFields)
VZ_IMPLEMENT_OBJECT_SERIALIZE(SerializeTestAllFields)
VZ_DEFINE_OBJECT_CLASS(SerializeTestNode)
VZ_IMPLEMENT_OBJECT_SERIALIZE(SerializeTestNode)

SerializeTestAllFields::SerializeTestAllFields(MemLabelId label)
    : NamedObject(label)
{
}

void SerializeTestAllFields::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<SerializeTestAllFields>(row, false));
}

void SerializeTestNode::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<SerializeTestNode>(row, false));
}

namespace
{
class SerializeTestEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Classes are registered and numbered once per process, also when tests repeat.
        static bool started = false;
        if (started)
            return;
        started = true;
        RegisterObjectModelLibrary();
        RegisterAllClasses();
        SerializeTestAllFields::RegisterClass({"SerializeTests", "SerializeTestAllFields", 1998000001, ""});
        SerializeTestNode::RegisterClass({"SerializeTests", "SerializeTestNode", 1998000002, ""});
        GetTypeManager().InitializeAllTypes();
    }
};

[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new SerializeTestEnvironment);
}
