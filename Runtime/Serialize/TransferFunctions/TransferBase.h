#pragma once
// The header every transfer kind shares (options, user data, the memory label of the object
// being transferred) and the operations a kind may leave empty. Kinds derive from it and hide
// what they give a meaning; every call resolves at compile time.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/SerializationMetaFlags.h"

class Object;

class TransferBase
{
public:
    explicit TransferBase(int32_t options, MemLabelId label = kMemDefault)
        : m_Flags(options)
        , m_MemLabel(label)
    {
    }

    int32_t GetFlags() const { return m_Flags; }
    bool IsSerializingForFile() const { return (m_Flags & kSerializedFileTransfer) != 0; }
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* userData) { m_UserData = userData; }
    // Data the transfer allocates for the object (names, for instance) goes under this label.
    MemLabelId GetMemoryLabel() const { return m_MemLabel; }
    void SetMemoryLabel(MemLabelId label) { m_MemLabel = label; }
    // The object whose transfer function the reading kinds run (set at its entry), for the
    // reports of its fields; null outside an object's entry.
    const Object* GetTransferredObject() const { return m_TransferredObject; }

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapPPtrTransfer() { return false; }

    // The version of the class being transferred, declared by its transfer function before its
    // own fields. Binary streams carry the current layout, so a version test answers whether
    // the version asked about is the one the current transfer function declared (1 by default).
    void SetVersion(int32_t version) { m_Version = static_cast<int16_t>(version); }
    bool IsVersion(int32_t version) const { return m_Version == version; }

    void Align() {}
    // Adds meta flags to the node of the field being transferred (only type trees keep them).
    void AddMetaFlag(int32_t) {}

protected:
    // Gives a compound field's transfer function its own version (1 until it declares one).
    class VersionScope
    {
    public:
        explicit VersionScope(TransferBase& transfer)
            : m_Transfer(transfer)
            , m_Outer(transfer.m_Version)
        {
            transfer.m_Version = 1;
        }
        ~VersionScope() { m_Transfer.m_Version = m_Outer; }
        VersionScope(const VersionScope&) = delete;
        VersionScope& operator=(const VersionScope&) = delete;

    private:
        TransferBase& m_Transfer;
        int16_t m_Outer;
    };
    // Names the object whose transfer function runs for its scope.
    class TransferredObjectScope
    {
    public:
        TransferredObjectScope(TransferBase& transfer, const Object& object)
            : m_Transfer(transfer)
            , m_Outer(transfer.m_TransferredObject)
        {
            transfer.m_TransferredObject = &object;
        }
        ~TransferredObjectScope() { m_Transfer.m_TransferredObject = m_Outer; }
        TransferredObjectScope(const TransferredObjectScope&) = delete;
        TransferredObjectScope& operator=(const TransferredObjectScope&) = delete;

    private:
        TransferBase& m_Transfer;
        const Object* m_Outer;
    };

    int32_t m_Flags;
    void* m_UserData = nullptr;
    MemLabelId m_MemLabel;
    const Object* m_TransferredObject = nullptr;
    int16_t m_Version = 1;
};
