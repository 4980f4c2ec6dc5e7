#include "Runtime/VirtualFileSystem/Compression/LzmaDecompressor.h"
#include <algorithm>
#include <cstring>
#include <lzma.h>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
void* LzmaAllocate(void*, size_t count, size_t size)
{
    if (size != 0 && count > SIZE_MAX / size)
        return nullptr;
    return AllocateWithLabel(count * size, 16, kMemFile, kAllocNullOnFailure, VZ_SOURCE_UNIT, __LINE__);
}

void LzmaFree(void*, void* pointer)
{
    if (pointer != nullptr)
        FreeWithLabel(pointer, kMemFile);
}

const lzma_allocator kLzmaAllocator = {LzmaAllocate, LzmaFree, nullptr};

// Sets up a raw LZMA1 decoder for the 5 property bytes on stream, which is either fresh
// (LZMA_STREAM_INIT) or holds an earlier decoder whose memory is reused; whatever it holds after a
// failure is freed by lzma_end. knownSize (UINT64_MAX: unknown) lets a stream without an end mark finish;
// outputLimit bounds what the stream can produce, so the dictionary need not be larger.
bool InitializeDecoder(lzma_stream& stream, const uint8_t* properties, uint64_t knownSize, uint64_t outputLimit)
{
    lzma_filter filter = {LZMA_FILTER_LZMA1EXT, nullptr};
    if (lzma_properties_decode(&filter, &kLzmaAllocator, properties, LzmaDecompressor::kPropertiesSize) != LZMA_OK)
        return false;
    lzma_options_lzma* options = static_cast<lzma_options_lzma*>(filter.options);
    // The dictionary never needs to exceed the output, and the properties may claim up to 4 GiB.
    uint64_t dictionaryLimit = std::max<uint64_t>(outputLimit, LZMA_DICT_SIZE_MIN);
    if (options->dict_size > dictionaryLimit)
        options->dict_size = uint32_t(dictionaryLimit);
    options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    options->ext_size_low = uint32_t(knownSize);
    options->ext_size_high = uint32_t(knownSize >> 32);
    lzma_filter filters[2] = {filter, {LZMA_VLI_UNKNOWN, nullptr}};
    stream.allocator = &kLzmaAllocator;
    lzma_ret result = lzma_raw_decoder(&stream, filters);
    LzmaFree(nullptr, filter.options);
    return result == LZMA_OK;
}

// The decoder of a stream stays allocated for the state's whole life: a reset only asks for new
// properties, and setting the decoder up again reuses its memory (its dictionary too, when the
// size is the same), so that restarting a block costs no allocation.
struct LzmaStreamState
{
    lzma_stream stream = LZMA_STREAM_INIT;
    bool initialized = false;                                    // the properties have been read and the decoder set up for them
    uint64_t outputLimit = LzmaDecompressor::kUnknownOutputSize; // what the current stream may produce
};
}

bool LzmaDecompressor::Decompress(const void* source, size_t& sourceSize, void* destination, size_t& destinationSize)
{
    if (sourceSize < kPropertiesSize)
        return false;
    lzma_stream stream = LZMA_STREAM_INIT;
    if (!InitializeDecoder(stream, static_cast<const uint8_t*>(source), destinationSize, destinationSize))
        return false;
    stream.next_in = static_cast<const uint8_t*>(source) + kPropertiesSize;
    stream.avail_in = sourceSize - kPropertiesSize;
    stream.next_out = static_cast<uint8_t*>(destination);
    stream.avail_out = destinationSize;
    lzma_ret result = lzma_code(&stream, LZMA_FINISH);
    bool ok = result == LZMA_STREAM_END || (result == LZMA_OK && stream.avail_out == 0);
    sourceSize = kPropertiesSize + (sourceSize - kPropertiesSize - stream.avail_in);
    destinationSize -= stream.avail_out;
    lzma_end(&stream);
    return ok;
}

bool LzmaDecompressor::CreateStreamState(void*& state, uint64_t outputSize)
{
    LzmaStreamState* lzma = static_cast<LzmaStreamState*>(state);
    if (lzma == nullptr)
    {
        lzma = VZ_NEW(LzmaStreamState, kMemFile)();
        state = lzma;
    }
    lzma->initialized = false;
    lzma->outputLimit = outputSize;
    return true;
}

void LzmaDecompressor::ReleaseStreamState(void* state)
{
    LzmaStreamState* lzma = static_cast<LzmaStreamState*>(state);
    if (lzma == nullptr)
        return;
    lzma_end(&lzma->stream);
    VZ_DELETE(lzma, kMemFile);
}

bool LzmaDecompressor::DecompressStream(void* state, const void* source, size_t& sourceSize, void* destination, size_t& destinationSize, bool finish)
{
    LzmaStreamState* lzma = static_cast<LzmaStreamState*>(state);
    if (lzma == nullptr)
        return false;
    const uint8_t* input = static_cast<const uint8_t*>(source);
    size_t inputSize = sourceSize;
    size_t consumed = 0;
    if (!lzma->initialized)
    {
        if (inputSize < kPropertiesSize || !InitializeDecoder(lzma->stream, input, UINT64_MAX, std::min(lzma->outputLimit, kMaxStreamDictionarySize)))
            return false;
        lzma->initialized = true;
        consumed = kPropertiesSize;
    }
    lzma->stream.next_in = input + consumed;
    lzma->stream.avail_in = inputSize - consumed;
    lzma->stream.next_out = static_cast<uint8_t*>(destination);
    lzma->stream.avail_out = destinationSize;
    lzma_ret result = LZMA_OK;
    // Until the destination is full, the stream ends or no progress is possible (more input needed).
    while (lzma->stream.avail_out > 0)
    {
        size_t inputBefore = lzma->stream.avail_in;
        size_t outputBefore = lzma->stream.avail_out;
        result = lzma_code(&lzma->stream, finish ? LZMA_FINISH : LZMA_RUN);
        if (result != LZMA_OK || (lzma->stream.avail_in == inputBefore && lzma->stream.avail_out == outputBefore))
            break;
    }
    sourceSize = inputSize - lzma->stream.avail_in;
    destinationSize -= lzma->stream.avail_out;
    return result == LZMA_OK || result == LZMA_STREAM_END || result == LZMA_BUF_ERROR;
}
