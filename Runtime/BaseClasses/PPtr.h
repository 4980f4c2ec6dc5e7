#pragma once
// An object reference: in memory the referenced object's instance ID (0 is null), resolved on
// use. Serialized as {"m_FileID" int, "m_PathID" SInt64}: in serialized files the file reference
// of the object, in other streams the instance ID in the file-ID field and path ID 0.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Core/SerializationMetaFlags.h"
#include "Runtime/Serialize/SerializeTraits.h"

class PPtrBase;

// A reference that reads as null because the object it names, found, is not of the class the
// reference holds (expected): reported as an error naming holder (the object that holds the
// reference), field and both classes, once per holder, field and classes however often it is
// resolved. holder and field may be null when not known.
void ReportReferenceOfAnotherClass(const Object* holder, const char* field, const Object& found, const char* expected);
// The same for a reference resolved on use, which does not know where it is held: on the main
// thread, the first time a reference at this address meets found, the registered objects are
// searched for the references to found of the same type (typeName, "PPtr<Class>"), and each is
// reported with its holder and field; when none is, and on other threads, the reference alone.
void ReportResolvedReferenceOfAnotherClass(const PPtrBase& reference, const Object& found, const ClassType& expected, const char* typeName);

class PPtrBase
{
public:
    // Transfer option bit: the stream is a serialized file.
    static constexpr int32_t kSerializedFileTransfer = 1;

    PPtrBase() = default;
    explicit PPtrBase(InstanceID id)
        : m_InstanceID(id)
    {
    }

    // 0 gives null; otherwise the registered object, else the object loaded from its file
    // (run-time IDs cannot be loaded).
    static Object* Resolve(InstanceID id);

    InstanceID GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(InstanceID id) { m_InstanceID = id; }
    bool IsNull() const { return m_InstanceID == kInstanceIDNone; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        const bool serializedFile = (transfer.GetFlags() & kSerializedFileTransfer) != 0;
        SerializedFileReference reference;
        if (transfer.IsWriting())
        {
            if (serializedFile)
                reference = InstanceIDToFileReference(m_InstanceID);
            else
                reference.fileID = m_InstanceID;
        }
        transfer.Transfer(reference.fileID, "m_FileID");
        transfer.Transfer(reference.pathID, "m_PathID");
        if (transfer.IsReading())
            m_InstanceID = serializedFile ? FileReferenceToInstanceID(reference) : reference.fileID;
    }

    friend bool operator==(const PPtrBase& a, const PPtrBase& b) { return a.m_InstanceID == b.m_InstanceID; }

protected:
    InstanceID m_InstanceID = kInstanceIDNone;
};

// A reference to an object of class T or of a class derived from it. A resolved object of
// another class reads as null and is reported (the report's cost falls on that case alone).
template<typename T>
class PPtr : public PPtrBase
{
public:
    PPtr() = default;
    explicit PPtr(InstanceID id)
        : PPtrBase(id)
    {
    }
    PPtr(const T* object)
        : PPtrBase(object != nullptr ? object->GetInstanceID() : kInstanceIDNone)
    {
    }

    PPtr& operator=(const T* object)
    {
        m_InstanceID = object != nullptr ? object->GetInstanceID() : kInstanceIDNone;
        return *this;
    }

    T* Get() const
    {
        Object* object = Resolve(m_InstanceID);
        if (object == nullptr)
            return nullptr;
        if (!object->IsDerivedFrom(T::GetClassTypeStatic())) [[unlikely]]
        {
            ReportResolvedReferenceOfAnotherClass(*this, *object, T::GetClassTypeStatic(), SerializeTraits<PPtr<T>>::GetTypeString());
            return nullptr;
        }
        return static_cast<T*>(object);
    }
    // The object while transfer reads the reference held in field of the object the transfer
    // reads. An object being read from its file (kTransferResolveAmongLoadedObjects) gets the
    // registered or queued object, or one the loader produces now and reads before its load
    // returns: nothing is read in the middle of a read.
    template<typename TransferFunction>
    T* GetWhileTransferring(const TransferFunction& transfer, const char* field) const
    {
        Object* object = nullptr;
        if ((transfer.GetFlags() & kTransferResolveAmongLoadedObjects) == 0)
            object = Resolve(m_InstanceID);
        else if (m_InstanceID != kInstanceIDNone)
            object = InstanceIDToObjectThreadSafe(m_InstanceID, true);
        if (object == nullptr)
            return nullptr;
        if (!object->IsDerivedFrom(T::GetClassTypeStatic())) [[unlikely]]
        {
            ReportReferenceOfAnotherClass(transfer.GetTransferredObject(), field, *object, T::GetClassTypeStatic().className);
            return nullptr;
        }
        return static_cast<T*>(object);
    }
    operator T*() const { return Get(); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
};
static_assert(sizeof(PPtr<Object>) == 4, "a reference is the 4-byte instance ID");
