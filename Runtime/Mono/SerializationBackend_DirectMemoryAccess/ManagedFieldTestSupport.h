#pragma once
// Test helpers of the managed-field transfers: objects of the test assembly's classes and their
// fields by name, their stored form and tolerant reading, and the command tables with the GUI
// module's style row.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/BinarySerializationCommands.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SafeBinaryReadSerializationCommands.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCache.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommands.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TypeTreeSerializationCommands.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeGenerator.h"

namespace managed_field_test
{
// A new object of the class with its constructor run.
inline ScriptingObjectPtr Construct(const char* className)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr object = ScriptingObjectNewAndConstruct(TestClass(className), &exception);
    EXPECT_NE(nullptr, object) << className;
    return object;
}

// An object of the class with every field zero or null (no constructor run).
inline ScriptingObjectPtr Blank(const char* className)
{
    return ScriptingObjectNew(TestClass(className));
}

template<typename T>
T& Field(ScriptingObjectPtr object, const char* name)
{
    ScriptingFieldPtr field = ScriptingClassGetField(ScriptingObjectGetClass(object), name);
    EXPECT_NE(nullptr, field) << name;
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field));
}

inline void SetField(ScriptingObjectPtr object, const char* name, ScriptingObjectPtr value)
{
    ScriptingStoreReference(&Field<ScriptingObjectPtr>(object, name), value);
}

// The stored form (tree and bytes) of the object's fields under a "Base" root.
inline serialize_test::StoredForm StoreFields(ScriptingObjectPtr object)
{
    serialize_test::StoredForm form;
    TypeTreeGenerator generator(form.tree, 0);
    generator.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
    TransferManagedObject(generator, object, ScriptingObjectGetClass(object));
    generator.EndTransfer();
    form.bytes =
        serialize_test::WriteBytes([&](BinaryWriteTransfer& transfer) { TransferManagedObject(transfer, object, ScriptingObjectGetClass(object)); });
    return form;
}

// Reads the stored form into the object tolerantly.
inline void ReadFieldsInto(const serialize_test::StoredForm& form, ScriptingObjectPtr object, int32_t options = kNoTransferInstructionFlags)
{
    serialize_test::ReadTolerantly(
        form.tree,
        form.bytes,
        [&](SafeBinaryRead& transfer) {
            if (transfer.BeginTransfer("Base", "MonoBehaviour", nullptr, true) == SafeBinaryRead::kNotFound)
                return;
            TransferManagedObject(transfer, object, ScriptingObjectGetClass(object));
            transfer.EndTransfer();
        },
        options);
}

// The GUI module as far as the command tables need it: its style class.
class StyleClassModule : public IIMGUI
{
public:
    explicit StyleClassModule(const char* styleClass)
        : m_StyleClass(TestClass(styleClass))
    {
    }
    ScriptingClassPtr GetGUIStyleClass() override { return m_StyleClass; }

private:
    ScriptingClassPtr m_StyleClass;
};

// The binary tables as they are with the GUI module installed, for the time of a test.
class StyleRowScope
{
public:
    StyleRowScope()
        : m_Module("BinaryStyle")
        , m_Outer(GetIIMGUI())
    {
        SetIIMGUI(&m_Module);
        TransferFunctionScriptingTraitsCache::Initialize();
        SerializationCache::Clear();
    }
    ~StyleRowScope()
    {
        SetIIMGUI(m_Outer);
        TransferFunctionScriptingTraitsCache::Initialize();
        SerializationCache::Clear();
    }

private:
    StyleClassModule m_Module;
    IIMGUI* m_Outer;
};

inline int32_t AfterDeserializeCalls()
{
    ScriptingInvocation calls(TestMethod("BinaryStyle", "AfterDeserializeCalls"));
    return calls.InvokeInt(nullptr);
}

}
