#pragma once
// SpookyHash V2, the 128-bit form: every Hash128 content hash is computed with it. The results
// are stored in files and compared across runs, so they follow the published algorithm bit for bit.
#include <cstddef>
#include <cstdint>

class SpookyHash
{
public:
    // Hashes length bytes of message. On entry hash1 and hash2 are the seeds; on return they
    // hold the first and second halves of the hash. Messages below 192 bytes take Short.
    static void Hash128(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2);
    // The short form for messages of fewer than 192 bytes (32-byte rounds, then the 0-15 byte tail).
    static void Short(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2);

    static constexpr size_t kNumVars = 12;                // state words of the long form
    static constexpr size_t kBlockSize = kNumVars * 8;    // 96 bytes per block
    static constexpr size_t kBufferSize = 2 * kBlockSize; // messages shorter than this take Short
    static constexpr uint64_t kConst = 0xdeadbeefdeadbeefULL;
};
