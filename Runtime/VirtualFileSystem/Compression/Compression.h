#pragma once
// Decompression of LZMA and LZ4 data behind one interface: a one-shot call for a whole block
// and a streaming call for data that arrives in pieces. Decompressor objects hold no state of
// their own; a stream state belongs to one decode at a time.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

enum CompressionType : uint32_t
{
    kCompressionNone = 0,
    kCompressionLzma = 1,
    kCompressionLz4 = 2,
    kCompressionLz4HC = 3,
    kCompressionCount = 5, // types below this are known; 4 and above are not supported
};

class IDecompressor
{
public:
    virtual ~IDecompressor() = default;
    virtual CompressionType GetCompressionType() const = 0;
    // Decompresses one complete block; destinationSize becomes the bytes produced.
    virtual bool Decompress(const void* source, size_t& sourceSize, void* destination, size_t& destinationSize) = 0;
    // Creates (state null) or resets a streaming state. outputSize, when known, bounds what the
    // stream may produce, so the decoder keeps no more memory than that output can need.
    static constexpr uint64_t kUnknownOutputSize = UINT64_MAX;
    virtual bool CreateStreamState(void*& state, uint64_t outputSize = kUnknownOutputSize) = 0;
    virtual void ReleaseStreamState(void* state) = 0;
    // Consumes input and produces output; the sizes become the bytes consumed and produced.
    virtual bool DecompressStream(void* state, const void* source, size_t& sourceSize, void* destination, size_t& destinationSize, bool finish) = 0;
};

// The decompressor for a type (allocated under label, deleted by the caller); null for type 0
// and, after logging "Decompressing this format (%d) is not supported on this platform.", for
// unknown types.
IDecompressor* CreateDecompressor(uint32_t type, MemLabelId label);

class Lz4Decompressor : public IDecompressor
{
public:
    static constexpr size_t kMaxBlockSize = 2147483646;

    CompressionType GetCompressionType() const override { return kCompressionLz4; }
    bool Decompress(const void* source, size_t& sourceSize, void* destination, size_t& destinationSize) override;
    bool CreateStreamState(void*&, uint64_t = kUnknownOutputSize) override { return false; }
    void ReleaseStreamState(void* state) override {}
    bool DecompressStream(void*, const void*, size_t&, void*, size_t&, bool) override { return false; }
};
