#pragma once
// The two bit sets of the transfer protocol: transfer options, fixed when a transfer object is
// made and tested by transfer functions whose behaviour depends on the stream, and meta flags,
// chosen per field by the transfer function and stored in type-tree nodes.
#include <cstdint>

enum TransferInstructionFlags : int32_t
{
    kNoTransferInstructionFlags = 0,
    // The stream belongs to a serialized file: object references are stored as file reference
    // pairs; otherwise the stream is an in-memory copy and references are instance IDs.
    kSerializedFileTransfer = 0x1,
    // Type-tree generation gives no index to nodes whose meta flags contain kMetaUnindexed.
    kTransferNoIndexForUnindexedNodes = 0x20,
    // The transfer of managed fields runs no serialization callbacks.
    kTransferNoSerializationCallbacks = 0x80,
    // The stream's byte order is the opposite of the machine's.
    kTransferSwapEndianess = 0x200,
    // The in-memory object copy (a component's remapping pass then leaves out its game object).
    kTransferInMemoryObjectCopy = 0x4000,
    // Object references are resolved among registered and queued objects only.
    kTransferResolveAmongLoadedObjects = 0x800000,
    // Animation clips with compressed rotation curves neither write nor read them.
    kTransferSkipCompressedRotationCurves = 0x2000000,
};

enum TransferMetaFlags : int32_t
{
    kNoTransferFlags = 0,
    // Carried into type trees: the "Array" node inside every string, object-reference fields.
    kMetaInternalNode = 0x1,
    // An object reference that makes the referenced object a dependency.
    kMetaStrongReference = 0x40,
    // An integer field holding a boolean.
    kMetaIntegerAsBoolean = 0x100,
    // Such a node gets no index under kTransferNoIndexForUnindexedNodes.
    kMetaUnindexed = 0x1000,
    // The stream is aligned to 4 bytes after this field.
    kMetaAlignAfter = 0x4000,
    // Some descendant of this node carries kMetaAlignAfter.
    kMetaChildAligns = 0x8000,
    // Carried into type trees: colour, vector and quaternion nodes (flow style).
    kMetaFlowStyle = 0x200000,
    // Carried into type trees: an integer field that holds an enumeration's value.
    kMetaEnumeration = 0x800000,
    // An integer field holding a character.
    kMetaCharacter = 0x2000000,
    // A fixed-size inline buffer.
    kMetaFixedBuffer = 0x8000000,
};
