#pragma once
// The remapping kind: skips plain values and hands every object reference an object holds, with
// the meta flags in force there, to a GenerateIDFunctor; with write-back the reference is
// replaced by the ID the functor returns. Used to copy objects (references between copies point
// to the copies), to collect dependencies and to find unused assets.
#include <type_traits>
#include "Runtime/Core/Containers/String.h"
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

    // Has the pass keep the path of the field it visits ("m_RD.texture", "m_Children[2]"), and the
    // type name ("PPtr<Class>") of the reference it hands the functor, for a functor that names
    // where a reference is held. Off by default: the usual passes keep neither.
    void TrackFieldPaths() { m_TracksFieldPaths = true; }
    // While the functor runs on a pass that tracks them: the path of the reference's field and
    // its type name.
    const core::string& GetFieldPath() const { return m_FieldPath; }
    const char* GetReferenceTypeName() const { return m_ReferenceTypeName; }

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
            if (m_TracksFieldPaths) [[unlikely]]
            {
                const size_t outer = PushFieldName(name);
                SerializeTraits<T>::Transfer(data, *this);
                m_FieldPath.erase(outer);
            }
            else
                SerializeTraits<T>::Transfer(data, *this);
        }
    }

    template<typename T>
    void Transfer(PPtr<T>& data, const char* name, int32_t metaFlags = kNoTransferFlags)
    {
        const InstanceID id = m_TracksFieldPaths
                                  ? RemapTrackedReference(data.GetInstanceID(), metaFlags, name, SerializeTraits<PPtr<T>>::GetTypeString())
                                  : RemapReference(data.GetInstanceID(), metaFlags);
        if (m_WriteBack)
            data.SetInstanceID(id);
    }

    // A reference held as a pointer passes the object's ID and is re-pointed by the new ID.
    template<typename T>
    requires std::is_base_of_v<Object, T>
    void Transfer(T*& data, const char* name, int32_t metaFlags = kNoTransferFlags)
    {
        const InstanceID old = data != nullptr ? data->GetInstanceID() : kInstanceIDNone;
        const InstanceID id =
            m_TracksFieldPaths ? RemapTrackedReference(old, metaFlags, name, SerializeTraits<T*>::GetTypeString()) : RemapReference(old, metaFlags);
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
        {
            if (m_TracksFieldPaths) [[unlikely]]
            {
                size_t index = 0;
                for (Element& element : data)
                    TransferTrackedElement(element, index++);
            }
            else
                for (Element& element : data)
                    Transfer(element, "data");
        }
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
            size_t index = 0;
            for (const auto& entry : data)
            {
                Element copy(entry);
                if (m_TracksFieldPaths) [[unlikely]]
                    TransferTrackedElement(copy, index++);
                else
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
    // On a pass that tracks paths: an element of an array or map, named by its index after its
    // container's field.
    template<typename Element>
    void TransferTrackedElement(Element& element, size_t index)
    {
        const size_t outer = PushFieldName(ElementName(index).c_str());
        Transfer(element, nullptr);
        m_FieldPath.erase(outer);
    }
    // Appends name (null: nothing) to the path, "." before a field and nothing before an
    // element's "[i]"; the path's length before.
    size_t PushFieldName(const char* name);
    static core::string ElementName(size_t index);
    // RemapReference on a pass that tracks paths, with the reference's field appended to the path
    // and its type name set while the functor runs.
    InstanceID RemapTrackedReference(InstanceID id, int32_t metaFlags, const char* name, const char* typeName);
    // The functor's answer for one reference visited with the field's meta flags.
    InstanceID RemapReference(InstanceID id, int32_t metaFlags);

    GenerateIDFunctor* m_Functor = nullptr;
    ManagedObjectVisitor* m_ManagedObjectVisitor = nullptr;
    dynamic_array<int32_t> m_MetaFlagStack;
    int32_t m_CurrentMetaFlags = 0;
    bool m_WriteBack;
    bool m_TracksFieldPaths = false;
    core::string m_FieldPath;
    const char* m_ReferenceTypeName = nullptr;
};
