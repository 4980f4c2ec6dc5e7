#pragma once
// The remapping kind: skips plain values and hands every object reference an object holds, with
// the meta flags in force there, to a GenerateIDFunctor; with write-back the reference is
// replaced by the ID the functor returns. Used to copy objects (references between copies point
// to the copies), to collect dependencies and to find unused assets.
#include <type_traits>
#include "Runtime/Serialize/InstanceID.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

class GenerateIDFunctor
{
public:
    // The instance ID to keep for a reference to id visited with metaFlags.
    virtual InstanceID GenerateInstanceID(InstanceID id, int32_t metaFlags) = 0;
    virtual ~GenerateIDFunctor() {}
};

// Offered each object held by a managed reference of the script objects a pass visits.
class ManagedObjectVisitor
{
public:
    virtual void VisitManagedObject(void* managedObject, int32_t metaFlags) = 0;
    virtual ~ManagedObjectVisitor() {}
};

class ReferenceRemapTransfer : public TransferBase
{
public:
    ReferenceRemapTransfer(int32_t options, bool writeBack);

    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
    GenerateIDFunctor* GetGenerateIDFunctor() const { return m_Functor; }
    bool IsWritingBack() const { return m_WriteBack; }
    void SetManagedObjectVisitor(ManagedObjectVisitor* visitor) { m_ManagedObjectVisitor = visitor; }
    ManagedObjectVisitor* GetManagedObjectVisitor() const { return m_ManagedObjectVisitor; }

    static constexpr bool IsRemapPPtrTransfer() { return true; }

    // Meta flags of an enclosing field apply to every reference inside it.
    void PushMetaFlag(int32_t flags);
    void PopMetaFlag();
    int32_t GetCurrentMetaFlags() const { return m_CurrentMetaFlags; }

    template<typename T>
    void TransferObject(T& object)
    {
        VersionScope scope(*this);
        object.Transfer(*this);
    }

    template<typename T>
    void Transfer(T& data, const char* name, int32_t metaFlags = kNoTransferFlags)
    {
        if constexpr (SerializeTraits<T>::kMightContainObjectReference)
        {
            MetaFlagScope flags(*this, metaFlags);
            VersionScope scope(*this);
            SerializeTraits<T>::Transfer(data, *this);
        }
    }

    template<typename T>
    void Transfer(PPtr<T>& data, const char* name, int32_t metaFlags = kNoTransferFlags)
    {
        const InstanceID id = RemapReference(data.GetInstanceID(), metaFlags);
        if (m_WriteBack)
            data.SetInstanceID(id);
    }

    // A reference held as a pointer passes the object's ID and is re-pointed by the new ID.
    template<typename T>
    requires std::is_base_of_v<Object, T>
    void Transfer(T*& data, const char* name, int32_t metaFlags = kNoTransferFlags)
    {
        const InstanceID old = data != nullptr ? data->GetInstanceID() : kInstanceIDNone;
        const InstanceID id = RemapReference(old, metaFlags);
        if (m_WriteBack && id != old)
            data = PPtr<T>(id).Get();
    }

    void BeginTransfer(const char*, const char*, const void*, int32_t) {}
    void EndTransfer() {}
    void BeginArrayTransfer(const char*, const char*, int32_t&, int32_t) {}
    void EndArrayTransfer() {}

    template<typename T>
    void TransferBasicData(T&)
    {
    }

    template<typename Container>
    void TransferSTLStyleArray(Container& data, int32_t metaFlags = kNoTransferFlags)
    {
        typedef typename SerializeContainer<Container>::value_type Element;
        if constexpr (SerializeTraits<Element>::kMightContainObjectReference)
            for (Element& element : data)
                Transfer(element, "data");
    }

    // Entries are visited as copies; with write-back the container is rebuilt from them, since
    // a key may change.
    template<typename Container>
    void TransferSTLStyleMap(Container& data, int32_t metaFlags = kNoTransferFlags)
    {
        typedef typename SerializeAssociative<Container>::value_type Element;
        if constexpr (SerializeTraits<Element>::kMightContainObjectReference)
        {
            Container remapped(data.get_allocator());
            for (const auto& entry : data)
            {
                Element copy(entry);
                Transfer(copy, "data");
                if (m_WriteBack)
                    remapped.insert(std::move(copy));
            }
            if (m_WriteBack)
                data.swap(remapped);
        }
    }

    int32_t TransferTypelessData(int32_t byteCount, const char*, int32_t = kNoTransferFlags) { return byteCount; }
    void TransferTypelessDataData(int32_t, const void*) {}
    void TransferStreamingInfo(const char*, StreamingInfo&) {}

    // Pushes the meta flags for its scope when they are not 0.
    class MetaFlagScope
    {
    public:
        MetaFlagScope(ReferenceRemapTransfer& transfer, int32_t flags)
            : m_Transfer(flags != 0 ? &transfer : nullptr)
        {
            if (m_Transfer != nullptr)
                m_Transfer->PushMetaFlag(flags);
        }
        ~MetaFlagScope()
        {
            if (m_Transfer != nullptr)
                m_Transfer->PopMetaFlag();
        }
        MetaFlagScope(const MetaFlagScope&) = delete;
        MetaFlagScope& operator=(const MetaFlagScope&) = delete;

    private:
        ReferenceRemapTransfer* m_Transfer;
    };

private:
    // The functor's answer for one reference visited with the field's meta flags.
    InstanceID RemapReference(InstanceID id, int32_t metaFlags);

    GenerateIDFunctor* m_Functor = nullptr;
    ManagedObjectVisitor* m_ManagedObjectVisitor = nullptr;
    dynamic_array<int32_t> m_MetaFlagStack;
    int32_t m_CurrentMetaFlags = 0;
    bool m_WriteBack;
};
