#pragma once
// LZMA data: 5 property bytes, then a raw LZMA stream that need not end with an end mark.
// Decoded by liblzma's raw LZMA1 decoder, with every allocation from the engine allocator
// (label "File", 16-byte aligned).
#include "Runtime/VirtualFileSystem/Compression/Compression.h"

class LzmaDecompressor : public IDecompressor
{
public:
    static constexpr size_t kPropertiesSize = 5;

    CompressionType GetCompressionType() const override { return kCompressionLzma; }
    // Decodes exactly the bytes that fit the destination; the end mark is optional.
    bool Decompress(const void* source, size_t& sourceSize, void* destination, size_t& destinationSize) override;
    // A reset keeps the decoder's memory: the next stream sets it up again in place. The
    // dictionary is kept to outputSize when that is known, else to kMaxStreamDictionarySize.
    static constexpr uint64_t kMaxStreamDictionarySize = 128 * 1024 * 1024;
    bool CreateStreamState(void*& state, uint64_t outputSize = kUnknownOutputSize) override;
    void ReleaseStreamState(void* state) override;
    // The first call after CreateStreamState takes the 5 property bytes; finish asks the stream to end.
    bool DecompressStream(void* state, const void* source, size_t& sourceSize, void* destination, size_t& destinationSize, bool finish) override;
};
