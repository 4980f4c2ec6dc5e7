#pragma once
// What the binary reading and writing kinds share: values are visited in order, names, types and
// scopes cost nothing, and each object and compound value runs in a version scope of its own.
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

template<class Kind>
class BinaryTransferBase : public TransferBase
{
public:
    using TransferBase::TransferBase;

    // The entry of an object: its transfer function.
    template<typename T>
    void TransferObject(T& object)
    {
        VersionScope scope(*this);
        if constexpr (Kind::IsReading())
        {
            TransferredObjectScope named(*this, object);
            object.Transfer(Self());
        }
        else
            object.Transfer(Self());
    }

    template<typename T>
    void Transfer(T& data, const char* name, int32_t metaFlags = kNoTransferFlags)
    {
        if constexpr (SerializeTraits<T>::kIsBasicType)
            SerializeTraits<T>::Transfer(data, Self());
        else
        {
            VersionScope scope(*this);
            SerializeTraits<T>::Transfer(data, Self());
        }
    }

    void BeginTransfer(const char*, const char*, const void*, int32_t) {}
    void EndTransfer() {}
    void EndArrayTransfer() {}

private:
    Kind& Self() { return static_cast<Kind&>(*this); }
};
