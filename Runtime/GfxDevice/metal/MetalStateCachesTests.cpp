/*
 * Checks that equal descriptions and keys lead to one shared object and different ones do not, in
 * one thread and under contention. The creation callbacks count their calls through userData,
 * which shows whether a lookup was answered from the cache. Reference counts show what Clear gives
 * back.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/metal/MetalStateCaches.h"

namespace
{
// Flips one byte of a description, whichever field (or unused byte) holds it.
template<typename Desc>
Desc WithByteFlipped(const Desc& desc, size_t byte)
{
    Desc copy = desc;
    // Working on raw bytes needs no knowledge of the fields; a flip always changes the value, so
    // the copy differs from the source in exactly one byte.
    reinterpret_cast<uint8_t*>(&copy)[byte] ^= 0x40;
    return copy;
}

// Takes the create operation as a parameter, so one check serves the four description types.
template<typename Desc, typename Create>
void ExpectOnePointerPerDistinctDescription(Create create)
{
    const Desc plain{};
    const Desc* canonical = create(plain);
    ASSERT_NE(nullptr, canonical);
    // The cache must return its own copy, since the caller's description may be a short-lived
    // local.
    EXPECT_NE(&plain, canonical);
    EXPECT_EQ(0, std::memcmp(&plain, canonical, sizeof(Desc)));
    const Desc equal{};
    EXPECT_EQ(canonical, create(equal));
    for (size_t byte = 0; byte < sizeof(Desc); ++byte)
    {
        const Desc* other = create(WithByteFlipped(plain, byte));
        EXPECT_NE(canonical, other) << "byte " << byte;
        // A second temporary with the same contents must find the same entry, which shows that
        // lookup goes by value and not by address.
        EXPECT_EQ(other, create(WithByteFlipped(plain, byte))) << "byte " << byte;
    }
}

// Counts the call and returns a state with one reference, which passes to the cache. A null depth
// description is allowed and means no depth writes.
MTLDepthStencilState* MakeState(const DepthStencilKey& key, void* userData)
{
    static_cast<std::atomic<int>*>(userData)->fetch_add(1);
    MTLDepthStencilDescriptor* descriptor = new MTLDepthStencilDescriptor();
    descriptor->depthWriteEnabled = key.depth != nullptr && key.depth->depthWrite != 0;
    MTLDepthStencilState* state = new MTLDepthStencilState(*descriptor);
    descriptor->release();
    return state;
}

// Stands for a device that refuses the state; the count tells whether the cache asked again.
MTLDepthStencilState* Refuse(const DepthStencilKey&, void* userData)
{
    static_cast<std::atomic<int>*>(userData)->fetch_add(1);
    return nullptr;
}
}

TEST(MetalStateCaches, EqualDescriptionsShareOneCopyAndEveryByteCounts)
{
    MetalStateCaches* caches = CreateMetalStateCaches();
    ExpectOnePointerPerDistinctDescription<BlendStateDesc>([&](const BlendStateDesc& d) { return caches->CreateBlendState(d); });
    ExpectOnePointerPerDistinctDescription<DepthStateDesc>([&](const DepthStateDesc& d) { return caches->CreateDepthState(d); });
    ExpectOnePointerPerDistinctDescription<StencilStateDesc>([&](const StencilStateDesc& d) { return caches->CreateStencilState(d); });
    ExpectOnePointerPerDistinctDescription<RasterStateDesc>([&](const RasterStateDesc& d) { return caches->CreateRasterState(d); });
    // 68 flipped bytes and the plain one: past 16 entries the table has grown.
    EXPECT_EQ(69u, caches->blend.GetCount());
    // The bucket count is a property of the table's growth, so a change to its growth rule shows
    // up here even if sharing still works.
    EXPECT_EQ(256u, caches->blend.GetBucketCount());
    DestroyMetalStateCaches(caches);
}

TEST(MetalStateCaches, DepthStencilStatesAreMadeOncePerKeyAndReleasedOnClear)
{
    MetalStateCaches* caches = CreateMetalStateCaches();
    const DepthStateDesc* depth = caches->CreateDepthState(DepthStateDesc{});
    const StencilStateDesc* stencil = caches->CreateStencilState(StencilStateDesc{});
    MetalDepthStencilCache cache;
    std::atomic<int> made{0};
    MTLDepthStencilState* state = cache.Get(MakeDepthStencilKey(depth, stencil, false, true, false), MakeState, &made);
    ASSERT_NE(nullptr, state);
    EXPECT_TRUE(state->depthWriteEnabled);
    EXPECT_EQ(state, cache.Get(MakeDepthStencilKey(depth, stencil, false, true, false), MakeState, &made));
    // The invert-projection byte only separates entries.
    EXPECT_NE(state, cache.Get(MakeDepthStencilKey(depth, stencil, true, true, false), MakeState, &made));
    // One call for the plain key and one for the inverted key; the repeated lookup added none.
    EXPECT_EQ(2, made.load());

    // A refused state stays refused: later lookups do not ask again.
    std::atomic<int> refused{0};
    const DepthStencilKey refusedKey = MakeDepthStencilKey(depth, stencil, false, false, true);
    EXPECT_EQ(nullptr, cache.Get(refusedKey, Refuse, &refused));
    EXPECT_EQ(nullptr, cache.Get(refusedKey, Refuse, &refused));
    EXPECT_EQ(1, refused.load());

    // The extra reference lets the state outlive Clear, so its count can be read falling from 2 to
    // 1 when the cache lets go.
    state->retain();
    EXPECT_EQ(2, state->retainCount());
    cache.Clear();
    EXPECT_EQ(1, state->retainCount());
    EXPECT_EQ(0u, cache.GetCount());
    state->release();
    DestroyMetalStateCaches(caches);
}

// Four threads look up the same raster description and the same depth-stencil key together; the
// callback must run once and all threads must get the same pointers.
TEST(MetalStateCaches, ThreadsMissingOnOneKeyCreateOnce)
{
    MetalStateCaches* caches = CreateMetalStateCaches();
    MetalDepthStencilCache cache;
    std::atomic<int> made{0};
    constexpr int kThreads = 4;
    std::vector<const RasterStateDesc*> rasters(kThreads);
    std::vector<MTLDepthStencilState*> states(kThreads);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Holds the threads until all have been started, which makes it likelier that their
            // first lookups overlap.
            while (!go.load())
            {
            }
            RasterStateDesc raster;
            raster.depthBias = 3;
            // The vectors already have their full size and a thread writes just its own slot, so
            // these stores need no lock.
            rasters[t] = caches->CreateRasterState(raster);
            states[t] = cache.Get(MakeDepthStencilKey(nullptr, nullptr, false, true, true), MakeState, &made);
        });
    go = true;
    // Joining first makes the threads' results visible here and ends their use of the caches
    // before they are destroyed.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(1, made.load());
    EXPECT_EQ(1u, caches->raster.GetCount());
    for (int t = 1; t < kThreads; ++t)
    {
        EXPECT_EQ(rasters[0], rasters[t]);
        EXPECT_EQ(states[0], states[t]);
    }
    DestroyMetalStateCaches(caches);
}
