// The GPU-fence pool: records handed out from two pools, kept pending until the device reports
// their fence passed, then released and back in their pool once nothing else holds them.
#include <gtest/gtest.h>
#include <set>
#include <vector>
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/GPUFence.h"

namespace
{
class FenceDevice : public RecordingGfxDevice
{
public:
    bool HasGPUFencePassed(uint64_t handle) override { return m_Passed.count(handle) != 0; }
    void ReleaseGPUFence(uint64_t handle) override { m_Released.push_back(handle); }

    std::set<uint64_t> m_Passed;
    std::vector<uint64_t> m_Released;
};

class GPUFenceTest : public ::testing::Test
{
protected:
    void SetUp() override { GPUFenceManager::Create(m_Device); }
    void TearDown() override { GPUFenceManager::Destroy(); }

    GPUFenceManager& Manager() { return *GPUFenceManager::Get(); }
    FenceDevice m_Device;
};
}

TEST_F(GPUFenceTest, APassedFenceGoesBackToItsPoolWhenNothingElseHoldsIt)
{
    GPUFence* fence = Manager().Acquire(1);
    ASSERT_NE(fence, nullptr);
    EXPECT_EQ(fence->pool, 1);
    EXPECT_EQ(fence->version.load(), 1);
    fence->deviceFence = 7;
    // A second holder (a command buffer waiting on it).
    fence->references.fetch_add(1);

    // Not passed: pending across polls.
    Manager().Poll();
    Manager().Poll();
    EXPECT_EQ(fence->version.load(), 1);
    EXPECT_EQ(fence->references.load(), 2);

    // Passed: the version moves on and the pending list lets go; the holder still has it.
    m_Device.m_Passed.insert(7);
    m_Device.EndGraphicsJobs();
    EXPECT_EQ(fence->version.load(), 2);
    EXPECT_EQ(fence->references.load(), 1);
    EXPECT_TRUE(m_Device.m_Released.empty());
    GPUFence* other = Manager().Acquire(1);
    EXPECT_NE(other, fence);

    // The last release destroys the device fence and returns the record for reuse.
    GPUFence::Release(fence);
    EXPECT_EQ(m_Device.m_Released, std::vector<uint64_t>{7});
    EXPECT_EQ(fence->deviceFence, 0u);
    EXPECT_EQ(Manager().Acquire(1), fence);
}

TEST_F(GPUFenceTest, AnEmptyPoolAllocatesAndOnlyTwoPoolsExist)
{
    std::set<GPUFence*> records;
    for (int i = 0; i < 40; ++i)
        records.insert(Manager().Acquire(0));
    EXPECT_EQ(records.size(), 40u);
    EXPECT_EQ(records.count(nullptr), 0u);
    EXPECT_EQ(Manager().Acquire(2), nullptr);
    EXPECT_EQ(Manager().Acquire(-1), nullptr);
    // Every one passes (fence 0 on this device): all of them return to pool 0.
    m_Device.m_Passed.insert(0);
    Manager().Poll();
    for (GPUFence* record : records)
        EXPECT_EQ(record->references.load(), 0);
}
