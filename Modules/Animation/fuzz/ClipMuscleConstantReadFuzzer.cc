// Fuzz target of the muscle clip's reader, the compiled record of a clip read into the clip's
// block allocator. The first byte picks the read (its lowest bit): the rest read in binary, or a
// version edit of the record's stored tree (as the stored-object support has it) and the rest read
// tolerantly, so that the version-1 and version-2 upgrades are reached. A record read has every
// array read through (a count the stored elements do not back is caught); it must then write and
// read back to the same bytes.
#include <cstdint>
#include <vector>
#include "Modules/Animation/ClipMuscleConstant.h"
#include "Modules/Animation/fuzz/MuscleClipFuzzWalk.h"
#include "Modules/Animation/zezazor/Memory.h"
#include "Runtime/Serialize/TypeTreeTestSupport.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
using zezazor::animation::ClipMuscleConstant;

std::vector<uint8_t> Written(ClipMuscleConstant& muscle, zezazor::memory::ChainedAllocator& allocator)
{
    return serialize_test::WriteBytes([&](BinaryWriteTransfer& t) {
        t.SetUserData(static_cast<RuntimeBaseAllocator*>(&allocator));
        t.Transfer(muscle, "Base");
    });
}

ClipMuscleConstant* ReadBinary(const uint8_t* data, size_t size, zezazor::memory::ChainedAllocator& allocator)
{
    ClipMuscleConstant* muscle = NewBlobRecord<ClipMuscleConstant>(allocator, 16);
    fuzz_support::ReadBinary(data, size, [&](BinaryReadTransfer& t) {
        t.SetUserData(static_cast<RuntimeBaseAllocator*>(&allocator));
        t.Transfer(*muscle, "Base");
    });
    return muscle;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    if (size == 0)
        return 0;
    zezazor::memory::ChainedAllocator allocator(4096, kMemAnimation);
    ClipMuscleConstant* muscle = nullptr;
    if ((data[0] & 1) == fuzz_support::kBinaryRead)
        muscle = ReadBinary(data + 1, size - 1, allocator);
    else
    {
        if (size < 1 + fuzz_support::StoredTreeEdit::kSize)
            return 0;
        muscle = NewBlobRecord<ClipMuscleConstant>(allocator, 16);
        TypeTree tree(kMemTempAlloc);
        serialize_test::Generate(tree, *muscle);
        fuzz_support::StoredTreeEdit::From(data + 1).Apply(tree);
        const size_t header = 1 + fuzz_support::StoredTreeEdit::kSize;
        fuzz_support::ReadTolerantly(tree, data + header, size - header, [&](SafeBinaryRead& t) {
            t.SetUserData(static_cast<RuntimeBaseAllocator*>(&allocator));
            t.Transfer(*muscle, "Base");
        });
    }
    // A read installs the clip of a record stored without one.
    VZ_FUZZ_CHECK(!muscle->m_Clip.IsNull());
    // Kept, so that the walk is not left out.
    volatile uint32_t kept = muscle_clip_fuzz::Walk(*muscle);
    (void)kept;

    const std::vector<uint8_t> written = Written(*muscle, allocator);
    zezazor::memory::ChainedAllocator again(4096, kMemAnimation);
    ClipMuscleConstant* read = ReadBinary(written.data(), written.size(), again);
    VZ_FUZZ_CHECK(Written(*read, again) == written);
    return 0;
}
