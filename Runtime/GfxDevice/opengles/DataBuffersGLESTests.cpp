/*
 * Runs the buffer pool, and the buffers and constant buffer sets built on it, over the fixture's
 * GL call layer, where single entry points are replaced to count calls or to simulate a slow GPU.
 * Time passes only through OnFrameEnd, so each test controls which frame a buffer was used in and
 * when it becomes free again. The pool is destroyed before and after each test, so frames start at
 * 4 with empty lists. Tests that need a fixed delay switch fences off, which makes the completed
 * frame trail the current one by exactly four.
 */
#include "Runtime/GfxDevice/opengles/DataBuffersGLES.h"
#include <gtest/gtest.h>
#include <map>
#include <set>
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"
#include "Runtime/GfxDevice/opengles/ConstantBufferSetGLES.h"
#include "Runtime/GfxDevice/opengles/GLESTestSupport.h"

namespace
{
// A GPU that finishes each frame two frames after the CPU issued it: a fence reads as signalled
// once the pool's frame is two past the frame it was inserted in.
std::map<GLsync, uint32_t> s_FenceFrames;
// The entry point as it was before the test replaced it. The replacement calls it, so that the
// pool holds genuine sync objects it can later pass to glDeleteSync.
PFNGLFENCESYNCPROC s_RealFenceSync = nullptr;

GLsync GL_APIENTRY LaggingFenceSync(GLenum condition, GLbitfield flags)
{
    const GLsync sync = s_RealFenceSync(condition, flags);
    // The pool inserts the fence before it advances its frame, so this records the frame the fence
    // closes.
    s_FenceFrames[sync] = DataBuffersGLES::Get().GetCurrentFrame();
    return sync;
}

// A fence of frame 4 reads as signalled from the end of frame 6 on. The timeout is ignored, which
// suits the pool because it polls with zero.
GLenum GL_APIENTRY LaggingClientWaitSync(GLsync sync, GLbitfield, GLuint64)
{
    return s_FenceFrames[sync] + 2 <= DataBuffersGLES::Get().GetCurrentFrame() ? GL_ALREADY_SIGNALED : GL_TIMEOUT_EXPIRED;
}

GfxBufferDesc Desc(uint32_t size, uint32_t usage, uint32_t mode)
{
    GfxBufferDesc desc;
    desc.size = size;
    desc.usage = usage;
    desc.mode = mode;
    return desc;
}

// The pool over the fixture's call layer, with or without fence objects; destroyed afterwards.
class DataBuffersGLESTest : public GLESTest
{
protected:
    // Dropping any pool left from before gives the test a fresh one at frame 4. The fence
    // capability is saved because tests change it in the shared capabilities.
    void SetUp() override
    {
        GLESTest::SetUp();
        m_SavedFenceSync = GetGraphicsCaps().gles.hasFenceSync;
        DataBuffersGLES::Destroy();
    }
    void TearDown() override
    {
        EXPECT_TRUE(CheckGLError(m_Api, "tear-down", __FILE__, __LINE__));
        DataBuffersGLES::Destroy();
        GetGraphicsCaps().gles.hasFenceSync = m_SavedFenceSync;
    }
    void WithoutFences() { GetGraphicsCaps().gles.hasFenceSync = false; }
    // Ends frames until the pool reaches the given one, and does nothing if it is already there.
    // Each multiple of ten reached on the way also trims the pool.
    void AdvanceTo(uint32_t frame)
    {
        while (DataBuffersGLES::Get().GetCurrentFrame() < frame)
            DataBuffersGLES::Get().OnFrameEnd();
    }

    bool m_SavedFenceSync = false;
};
}

// The first pass runs in pool frame 4. Its buffer is still in flight in frames 5 and 6, so those
// take a second and a third one; the end of frame 6 completes frame 4, and frame 7 gets the first
// buffer back. From then on the three rotate.
TEST_F(DataBuffersGLESTest, ADynamicBufferUpdatedEveryFrameCyclesThreeGLBuffersWhileTheGPULagsTwoFrames)
{
    ASSERT_TRUE(GetGraphicsCaps().gles.hasFenceSync);
    s_RealFenceSync = m_Api.glFenceSync;
    m_Api.glFenceSync = LaggingFenceSync;
    m_Api.glClientWaitSync = LaggingClientWaitSync;
    auto& generated = CountGLCalls<struct CycleGenBuffersTag>(m_Api.glGenBuffers);
    BufferGLES buffer(Desc(256, kGfxBufferTargetVertex, kGfxBufferModeDynamic), 1);
    const uint8_t bytes[256] = {};
    std::set<GLuint> names;
    for (int32_t frame = 0; frame < 12; ++frame)
    {
        buffer.EnsureDataBuffer(256);
        buffer.GetDataBuffer()->Upload(0, 256, bytes);
        buffer.GetDataBuffer()->RecordUse();
        names.insert(buffer.GetGLName());
        DataBuffersGLES::Get().OnFrameEnd();
        // Three passes have created the three buffers, so the count restarts here and must stay at
        // zero for the remaining nine.
        if (frame == 2)
            generated.s_Calls.clear();
    }
    EXPECT_EQ(3u, names.size());
    EXPECT_EQ(0u, generated.Count());
}

TEST_F(DataBuffersGLESTest, StaticRequestsTakeTheMinimumAndAcceptHalfAgainAsMuch)
{
    DataBuffersGLES& pool = DataBuffersGLES::Get();
    DataBufferGLES* small = pool.GetBuffer(10, kDataBufferVertexStatic, false);
    EXPECT_EQ(64u, small->GetSize());
    // No use was recorded, so the buffer is not in flight and goes straight to the free list
    // without a frame having to end.
    pool.ReleaseBuffer(small);
    // 64 is within max(60, 64) of a 40-byte request.
    EXPECT_EQ(small, pool.GetBuffer(40, kDataBufferVertexStatic, false));
    DataBufferGLES* large = pool.GetBuffer(100, kDataBufferVertexStatic, false);
    pool.ReleaseBuffer(large);
    // 100 exceeds max(45, 64).
    DataBufferGLES* fresh = pool.GetBuffer(30, kDataBufferVertexStatic, false);
    EXPECT_NE(large, fresh);
    EXPECT_EQ(64u, fresh->GetSize());
    // A dynamic request needs the exact size.
    DataBufferGLES* dynamic = pool.GetBuffer(512, kDataBufferVertexDynamic, false);
    pool.ReleaseBuffer(dynamic);
    DataBufferGLES* exact = pool.GetBuffer(256, kDataBufferVertexDynamic, false);
    EXPECT_NE(dynamic, exact);
    EXPECT_EQ(256u, exact->GetSize());
    // The other two, large and dynamic, are already in the free lists; releasing them again would
    // enter them twice.
    for (DataBufferGLES* buffer : {small, fresh, exact})
        pool.ReleaseBuffer(buffer);
}

TEST_F(DataBuffersGLESTest, WithoutFencesABufferUsedInFrame10IsReusableFromFrame14)
{
    WithoutFences();
    DataBuffersGLES& pool = DataBuffersGLES::Get();
    AdvanceTo(10);
    DataBufferGLES* used = pool.GetBuffer(64, kDataBufferVertexStatic, false);
    used->RecordUse();
    pool.ReleaseBuffer(used);
    EXPECT_EQ(1u, pool.GetPendingCount());
    // The completed frame is now 9, still below the 10 in which the buffer was used, so the pool
    // has to make another one. In frame 14 it is 10 and the first buffer is free.
    AdvanceTo(13);
    DataBufferGLES* other = pool.GetBuffer(64, kDataBufferVertexStatic, false);
    EXPECT_NE(used, other);
    AdvanceTo(14);
    EXPECT_EQ(used, pool.GetBuffer(64, kDataBufferVertexStatic, false));
    pool.ReleaseBuffer(used);
    pool.ReleaseBuffer(other);
}

TEST_F(DataBuffersGLESTest, TrimmingAtFrame20DeletesALargeIdleBufferAndKeepsASmallOne)
{
    WithoutFences();
    DataBuffersGLES& pool = DataBuffersGLES::Get();
    // Use in frame 11 leaves exactly 9 idle frames at the trim of frame 20. The large buffer then
    // scores 50 + 9 = 59, just enough to be deleted, and the small one 0.1 + 9 = 9.1. Use one
    // frame later would keep both.
    AdvanceTo(11);
    std::vector<uint8_t> bytes(600000);
    DataBufferGLES* large = pool.GetBuffer(600000, kDataBufferVertexStatic, false);
    DataBufferGLES* small = pool.GetBuffer(600, kDataBufferVertexStatic, false);
    for (DataBufferGLES* buffer : {large, small})
    {
        // The upload gives each buffer a GL name; without one, deleting the record would make no
        // glDeleteBuffers call to count.
        buffer->Upload(0, buffer->GetSize(), bytes.data());
        buffer->RecordUse();
        pool.ReleaseBuffer(buffer);
    }
    auto& deletes = CountGLCalls<struct TrimDeleteTag>(m_Api.glDeleteBuffers);
    // Both buffers left the pending list when frame 11 completed, in frame 15, and no trim has run
    // since, so both are in the free lists.
    AdvanceTo(19);
    EXPECT_EQ(2u, pool.GetPooledCount());
    AdvanceTo(20);
    EXPECT_EQ(1u, pool.GetPooledCount());
    EXPECT_EQ(1u, deletes.Count());
    EXPECT_EQ(small, pool.GetBuffer(600, kDataBufferVertexStatic, false));
    pool.ReleaseBuffer(small);
}

TEST_F(DataBuffersGLESTest, APartialFirstWriteAllocatesEmptyStorageAndAWholeWriteAllocatesWithTheData)
{
    auto& data = CountGLCalls<struct StorageBufferDataTag>(m_Api.glBufferData);
    auto& subData = CountGLCalls<struct StorageSubDataTag>(m_Api.glBufferSubData);
    const uint8_t bytes[128] = {1, 2, 3};
    DataBuffersGLES& pool = DataBuffersGLES::Get();
    DataBufferGLES* partial = pool.GetBuffer(128, kDataBufferVertexDynamic, false);
    partial->Upload(16, 32, bytes);
    ASSERT_EQ(1u, data.Count());
    // Argument 2 of glBufferData is the data pointer; null means that storage was allocated empty,
    // and the 32 bytes followed through glBufferSubData.
    EXPECT_EQ(nullptr, std::get<2>(data.s_Calls[0]));
    EXPECT_EQ(1u, subData.Count());
    // The first buffer is still held, so this is a new one without storage. Its whole write must
    // add a glBufferData call and leave the glBufferSubData count at 1.
    DataBufferGLES* whole = pool.GetBuffer(128, kDataBufferVertexDynamic, false);
    whole->Upload(0, 128, bytes);
    ASSERT_EQ(2u, data.Count());
    EXPECT_EQ(static_cast<const void*>(bytes), std::get<2>(data.s_Calls[1]));
    EXPECT_EQ(1u, subData.Count());
    EXPECT_EQ(pool.GetCurrentFrame(), whole->GetFrameUpdated());
    pool.ReleaseBuffer(partial);
    pool.ReleaseBuffer(whole);
}

TEST_F(DataBuffersGLESTest, UsageClassesFollowTheDescriptionAndAnInvalidOneFallsBack)
{
    struct Row
    {
        uint32_t usage, mode;
        int32_t expected;
    };
    // The index bit decides before the vertex bit: both together with mode 2 give 6, the index
    // stream class. A description with no target bits falls back to 0, static vertex data.
    const Row rows[] = {
        {kGfxBufferTargetIndex, 0, 4},
        {kGfxBufferTargetIndex, 3, 5},
        {kGfxBufferTargetIndex | kGfxBufferTargetVertex, 2, 6},
        {kGfxBufferTargetVertex, 3, 3},
        {kGfxBufferTargetVertex, 4, 1},
        {kGfxBufferTargetVertex, 7, 1},
        {kGLESBufferConstant, 0, 7},
        {kGLESBufferConstant, 9, 8},
        {0, 0, 0},
        {kGfxBufferTargetTransient | 1, 1, 1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.expected, ChooseDataBufferUsageGLES(Desc(16, row.usage, row.mode), false)) << row.usage << " " << row.mode;
    // The last argument decides here: with it the usage gives the compute class, while 0x10 alone
    // without it gives -1, no class at all.
    EXPECT_EQ(kDataBufferCompute, ChooseDataBufferUsageGLES(Desc(16, 0x10 | kGfxBufferTargetVertex, 0), true));
    EXPECT_EQ(-1, ChooseDataBufferUsageGLES(Desc(16, 0x10, 0), false));

    TestConsoleCapture console;
    // 11 is the count of classes and so the first invalid value. The hint falls back to dynamic
    // and prints the message, while the target reports its marker.
    EXPECT_EQ(static_cast<GLenum>(GL_DYNAMIC_DRAW), GetDataBufferUsageHintGLES(11));
    EXPECT_EQ("ERROR: Invalid DataBufferGLES usage: 11", console.GetText());
    EXPECT_EQ(0xDEADDEADu, GetDataBufferTargetGLES(11));
    EXPECT_EQ(static_cast<GLenum>(GL_STATIC_COPY), GetDataBufferUsageHintGLES(3));
    EXPECT_EQ(static_cast<GLenum>(GL_STREAM_DRAW), GetDataBufferUsageHintGLES(6));
}

TEST_F(DataBuffersGLESTest, ConstantBufferEntriesAreKeyedAndOnlyChangedBytesMakeThemDirty)
{
    ConstantBufferSetGLES set;
    const uint64_t key = ConstantBufferSetGLES::MakeKey(16, 7);
    const float values[4] = {1, 2, 3, 4};
    const int32_t index = set.CreateOrUpdate(key, nullptr, 0);
    // The same key finds the existing entry again, so the index stays the same and only the data
    // is filled in.
    EXPECT_EQ(index, set.CreateOrUpdate(key, values, sizeof(values)));
    EXPECT_EQ(2.0f, reinterpret_cast<const float*>(set.GetData(index).data())[1]);
    EXPECT_EQ(-1, set.FindIndex(ConstantBufferSetGLES::MakeKey(32, 7)));

    set.SetBinding(index, 3);
    auto& bindings = CountGLCalls<struct UniformBindTag>(m_Api.glBindBufferBase);
    // Applying uploads the changed entry and binds it, after which it is no longer dirty. In the
    // recorded call, argument 1 is the binding point and argument 2 the buffer name.
    set.Apply(1, false);
    EXPECT_FALSE(set.IsDirty(index));
    ASSERT_EQ(1u, bindings.Count());
    EXPECT_EQ(3u, std::get<1>(bindings.s_Calls[0]));
    EXPECT_EQ(set.GetBuffer(index)->GetName(), std::get<2>(bindings.s_Calls[0]));

    // Bytes 4 to 7 already hold 2.0, so writing the same value changes nothing; writing 4.0 there
    // does and marks the entry dirty.
    set.SetData(index, 4, &values[1], 4);
    EXPECT_FALSE(set.IsDirty(index));
    set.SetData(index, 4, &values[3], 4);
    EXPECT_TRUE(set.IsDirty(index));
    // Writes past the copy and unknown indices are ignored.
    set.SetData(index, 14, values, 4);
    set.SetData(5, 0, values, 4);
    set.SetBinding(-1, 0);
    // None of the ignored calls may have created an entry.
    EXPECT_EQ(1, set.GetCount());
}

TEST_F(DataBuffersGLESTest, ApplyingAnEyeUsesItsAlternateAndSkipsSharedEntriesWhenAsked)
{
    ConstantBufferSetGLES set;
    const float left[4] = {1, 1, 1, 1};
    const float right[4] = {2, 2, 2, 2};
    set.CreateOrUpdate(ConstantBufferSetGLES::MakeKey(16, 1), left, 16);
    set.CreateOrUpdate(ConstantBufferSetGLES::MakeKey(16, 2), right, 16);
    const int32_t combined = set.CreateOrUpdate(ConstantBufferSetGLES::MakeKey(16, 3), nullptr, 0);
    // Links the first two entries to the third as its alternates for the eyes. Only the third gets
    // a binding point, so one bind call is expected.
    set.LinkEyes(ConstantBufferSetGLES::MakeKey(16, 1), ConstantBufferSetGLES::MakeKey(16, 2), ConstantBufferSetGLES::MakeKey(16, 3));
    set.SetBinding(combined, 1);
    auto& bindings = CountGLCalls<struct EyeBindTag>(m_Api.glBindBufferBase);
    // Eye 1 binds the buffer of entry 1, which holds the right-hand values, at the combined
    // entry's binding point. Applying 2 afterwards binds the combined entry's own buffer.
    set.Apply(1, true);
    ASSERT_EQ(1u, bindings.Count());
    EXPECT_EQ(set.GetBuffer(1)->GetName(), std::get<2>(bindings.s_Calls[0]));
    set.Apply(2, true);
    EXPECT_EQ(set.GetBuffer(combined)->GetName(), std::get<2>(bindings.s_Calls.back()));
}
