#pragma once
// Shared by the serialized-file fuzz target and its seed writer (one translation unit each): an
// object class around the fuzz record, and the start-up both need: memory, the static
// initialisations, the object model's classes and this class, numbered, and the class-ID remap.
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectModelLibrary.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/fuzz/TransferFuzzRecord.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

class FuzzRecordObject : public Object
{
    VZ_DECLARE_OBJECT_CLASS(FuzzRecordObject, Object)
    VZ_DECLARE_OBJECT_SERIALIZE()

    explicit FuzzRecordObject(MemLabelId memoryLabel)
        : Object(memoryLabel)
    {
    }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        record.Transfer(transfer);
    }

    fuzz_record::Record record;
};

VZ_DEFINE_OBJECT_CLASS(FuzzRecordObject)
VZ_IMPLEMENT_OBJECT_SERIALIZE(FuzzRecordObject)

void FuzzRecordObject::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<FuzzRecordObject>(row, false));
}

namespace serialized_file_fuzz
{
inline constexpr int32_t kRecordClassID = 1998000101;

inline void StartEngine()
{
    SetCurrentThreadAsMainThread();
    InitializeMemory();
    ExecuteStaticInitializations();
    RegisterObjectModelLibrary();
    RegisterAllClasses();
    FuzzRecordObject::RegisterClass({"SerializeFuzz", "FuzzRecordObject", kRecordClassID, ""});
    GetTypeManager().InitializeAllTypes();
    ClassIDRemap::Build();
}
}
