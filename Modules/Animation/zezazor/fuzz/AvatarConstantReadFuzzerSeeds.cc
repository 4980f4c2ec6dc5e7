// Writes the seed corpus of the avatar constant reader's fuzz target: a humanoid constant and a
// generic one with a root-motion chain, each behind its stored size.
#include <cstring>
#include <vector>
#include "Modules/Animation/zezazor/Avatar.h"
#include "Modules/Animation/zezazor/fuzz/AvatarConstantSeeds.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
using namespace zezazor;
using namespace zezazor::human;

// Builds one corpus entry in the layout the fuzz target takes apart: four bytes of stored size,
// then the constant's binary stream.
std::vector<uint8_t> Stored(AvatarConstant& constant, RuntimeBaseAllocator& allocator)
{
    dynamic_array<uint8_t> image(kMemTempAlloc);
    BlobWriter blob(image, kNoTransferInstructionFlags);
    std::vector<uint8_t> bytes = serialize_test::WriteBytes([&](BinaryWriteTransfer& t) {
        t.SetUserData(&allocator);
        t.Transfer(constant, "m_Avatar");
    });
    // The second transfer serves only to measure: the length of the blob image becomes the stored
    // size, and the image itself is dropped.
    blob.Transfer(constant, "Base");
    const uint32_t size = static_cast<uint32_t>(image.size());
    // The size goes in front in the machine's own byte order, which matches the plain memcpy the
    // fuzz target reads it with.
    bytes.insert(bytes.begin(), reinterpret_cast<const uint8_t*>(&size), reinterpret_cast<const uint8_t*>(&size) + 4);
    return bytes;
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    memory::ChainedAllocator allocator(4096, kMemAnimation);
    AvatarConstant* humanoid = avatar_seeds::Humanoid(allocator);
    AvatarConstant* generic = avatar_seeds::Generic(allocator);
    // The && stops at the first failure, so a failed humanoid write skips the generic seed and the
    // exit code is 1.
    const bool written = fuzz_support::WriteSeed(argv[1], "humanoid", Stored(*humanoid, allocator)) &&
                         fuzz_support::WriteSeed(argv[1], "generic", Stored(*generic, allocator));
    return written ? 0 : 1;
}
