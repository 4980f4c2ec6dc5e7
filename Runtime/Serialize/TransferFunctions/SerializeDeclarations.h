#pragma once
// What an object class's header needs of serialization: the transfer kinds by name and the
// declaration of the overrides that route them to the class's Transfer template. Their
// definitions (VZ_IMPLEMENT_OBJECT_SERIALIZE) and the kinds themselves are in SerializeTransfer.h,
// which the class's .cpp includes.

class BinaryWriteTransfer;
class BinaryReadTransfer;
class ReferenceRemapTransfer;
class TypeTreeGenerator;
class SafeBinaryRead;

// The overrides of Object's transfer entry points, in the class body.
#define VZ_DECLARE_OBJECT_SERIALIZE()                                                                                                                \
public:                                                                                                                                              \
    using Super::VirtualRedirectTransfer;                                                                                                            \
    void VirtualRedirectTransfer(BinaryWriteTransfer& transfer) override;                                                                            \
    void VirtualRedirectTransfer(BinaryReadTransfer& transfer) override;                                                                             \
    void VirtualRedirectTransfer(ReferenceRemapTransfer& transfer) override;                                                                         \
    void VirtualRedirectTransfer(TypeTreeGenerator& transfer) override;                                                                              \
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
