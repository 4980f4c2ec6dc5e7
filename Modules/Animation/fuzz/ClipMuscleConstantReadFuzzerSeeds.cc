// Writes the seed corpus of the muscle clip reader's fuzz target: a record with data in every
// array, read in binary, tolerantly as stored today and as versions 1 and 2.
#include <cstdint>
#include <vector>
#include "Modules/Animation/ClipMuscleConstant.h"
#include "Modules/Animation/zezazor/Memory.h"
#include "Runtime/Serialize/TypeTreeTestSupport.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
using zezazor::animation::ClipMuscleConstant;

// Replaces the array's count and data together, so the two agree. The elements are
// value-constructed and their memory belongs to the allocator, which must outlive the array.
template<typename T>
void Fill(BlobArray<T>& array, uint32_t count, zezazor::memory::ChainedAllocator& allocator)
{
    array.m_Count = count;
    T* elements = static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignof(T)));
    for (uint32_t i = 0; i < count; ++i)
        elements[i] = T();
    array.m_Data.Set(elements);
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    zezazor::memory::ChainedAllocator allocator(4096, kMemAnimation);
    ClipMuscleConstant* muscle = NewBlobRecord<ClipMuscleConstant>(allocator, 16);
    zezazor::animation::Clip* curves = NewBlobRecord<zezazor::animation::Clip>(allocator);
    Fill(curves->m_StreamedClip.data, 6, allocator);
    curves->m_StreamedClip.curveCount = 1;
    // Two frames of two curves need 2 * 2 = 4 samples, the length given to the sample array below.
    curves->m_DenseClip.m_FrameCount = 2;
    curves->m_DenseClip.m_CurveCount = 2;
    Fill(curves->m_DenseClip.m_SampleArray, 4, allocator);
    Fill(curves->m_ConstantClip.data, 1, allocator);
    muscle->m_Clip.Set(curves);
    // One entry per curve: 1 streamed, 2 dense and 1 constant make 4. The reference pose gets the
    // same count, and the index array below refers to slots 0 to 3.
    Fill(muscle->m_ValueArrayDelta, 4, allocator);
    Fill(muscle->m_ValueArrayReferencePose, 4, allocator);
    // Spreads the four value slots over the index array, at entries 0, 20, 40 and 60; the other
    // entries keep what the new record holds.
    for (int32_t slot = 0; slot < 4; ++slot)
        muscle->m_IndexArray[slot * 20] = slot;
    const std::vector<uint8_t> stored = serialize_test::WriteBytes([&](BinaryWriteTransfer& t) {
        t.SetUserData(static_cast<RuntimeBaseAllocator*>(&allocator));
        t.Transfer(*muscle, "Base");
    });
    // Versions 1 and 2 are asked for on top of today's form, so that the reader's upgrades have
    // seeds to start from.
    return fuzz_support::WriteSeedsOfEitherKind(argv[1], "muscle", stored, {1, 2}) ? 0 : 1;
}
