// The registry of managed references: ids in order of first registration with null counted,
// fix-up records, and the names classes are stored by.
#include <string>
#include <gtest/gtest.h>
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedReferencesRegistry.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommands.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
// The six calls leave three slots. a comes first and gets 0, null takes 1 just as an object would,
// b gets 2, and a repeat returns the id handed out before. The order of the cases therefore
// matters: swapping two first appearances changes the expected ids.
TEST(ManagedReferencesRegistry, IdsFollowFirstRegistrationWithNullCounted)
{
    ScriptingObjectPtr a = ScriptingObjectNew(TestClass("BinaryShape"));
    ScriptingObjectPtr b = ScriptingObjectNew(TestClass("BinaryShape"));
    ManagedReferencesRegistry registry;
    EXPECT_TRUE(registry.IsEmpty());
    const std::pair<ScriptingObjectPtr, int32_t> cases[] = {{a, 0}, {nullptr, 1}, {a, 0}, {b, 2}, {nullptr, 1}, {b, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(c.second, registry.Register(c.first));
    ASSERT_EQ(3, registry.GetSlotCount());
    EXPECT_EQ(a, registry.GetSlot(0));
    EXPECT_EQ(nullptr, registry.GetSlot(1));
    EXPECT_EQ(b, registry.GetSlot(2));
    // An id past the end and a negative id both read as null, the same answer as slot 1, which
    // really holds null. Only the slot count tells the two cases apart.
    EXPECT_EQ(nullptr, registry.GetSlot(3));
    EXPECT_EQ(nullptr, registry.GetSlot(-1));
}

// A fix-up for id 5 in an empty registry leaves one slot, not six. Id 0 then lies below the count
// and adds nothing, while id 1 equals the count and adds the second slot. The records stay filed
// under the id they were given, so id 5 still finds its own.
TEST(ManagedReferencesRegistry, FixupsOfUnseenIdsAppendOneSlot)
{
    ScriptingObjectPtr owner = ScriptingObjectNew(TestClass("BinaryReferences"));
    ScriptingArrayPtr array = ScriptingArrayNew(TestClass("ISerializedShape"), sizeof(ScriptingObjectPtr), 2);
    // An inline state: no object header, and a value that begins 24 bytes into owner. The record
    // has to keep this offset beside the field's own offset of 16, because neither alone locates
    // the field.
    const SerializationCommandState state{0, owner, TestClass("BinaryShape"), 24, nullptr, nullptr, nullptr, 0};
    ManagedReferencesRegistry registry;
    registry.AddFieldFixup(5, state, 16, TestClass("ISerializedShape"));
    EXPECT_EQ(1, registry.GetSlotCount());
    registry.AddFieldFixup(0, state, 20, TestClass("ISerializedShape"));
    EXPECT_EQ(1, registry.GetSlotCount());
    registry.AddArrayElementFixup(1, array, 1, TestClass("ISerializedShape"));
    EXPECT_EQ(2, registry.GetSlotCount());
    ASSERT_EQ(1u, registry.FixupsFor(5).size());
    const ManagedReferenceFixup& field = registry.FixupsFor(5)[0];
    EXPECT_EQ(0, field.isArrayElement);
    EXPECT_EQ(TestClass("ISerializedShape"), field.declaredClass);
    EXPECT_EQ(0, field.hasObjectHeader);
    EXPECT_EQ(TestClass("BinaryShape"), field.klass);
    EXPECT_EQ(24, field.inlineOffset);
    EXPECT_EQ(16, field.fieldOffset);
    EXPECT_EQ(owner, field.target.Resolve());
    ASSERT_EQ(1u, registry.FixupsFor(1).size());
    EXPECT_EQ(1, registry.FixupsFor(1)[0].isArrayElement);
    EXPECT_EQ(1, registry.FixupsFor(1)[0].index);
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(array), registry.FixupsFor(1)[0].target.Resolve());
    EXPECT_TRUE(registry.FixupsFor(7).empty());
}

// A nested class is stored with its outer classes joined by slashes, and its namespace is kept
// apart from that path. A null class still yields names, so writing one needs no special case.
TEST(ManagedReferencesRegistry, ClassesAreStoredByNestedNameNamespaceAndAssembly)
{
    struct Case
    {
        ScriptingClassPtr klass;
        const char* className;
        const char* nameSpace;
        const char* assemblyName;
    };
    const Case cases[] = {
        {TestClass("BinaryShape"), "BinaryShape", "ScriptingTests", "ScriptingRuntimeTests"},
        {TestClass("Outer/Middle/Inner"), "Outer/Middle/Inner", "ScriptingTests", "ScriptingRuntimeTests"},
        {ManagedReferenceEndMarker(), "Terminus", "VuzadEngine.DMAT", "FAKE_ASM"},
        {nullptr, "", "", ""},
    };
    for (const Case& c : cases)
    {
        const ManagedReferenceTypeNames names = ManagedReferenceTypeToNames(c.klass);
        EXPECT_STREQ(c.className, names.className.c_str());
        EXPECT_STREQ(c.nameSpace, names.nameSpace.c_str());
        EXPECT_STREQ(c.assemblyName, names.assemblyName.c_str());
        if (c.klass != nullptr)
        {
            EXPECT_EQ(c.klass, ManagedReferenceTypeFromNames(c.className, c.nameSpace, c.assemblyName)) << c.className;
        }
    }
    // Just one name is wrong in each call, so this shows that an unknown class and an unknown
    // assembly each give null on their own.
    EXPECT_EQ(nullptr, ManagedReferenceTypeFromNames("Missing", "ScriptingTests", "ScriptingRuntimeTests"));
    EXPECT_EQ(nullptr, ManagedReferenceTypeFromNames("BinaryShape", "ScriptingTests", "NoSuchAssembly"));
}
}
