/*
 * Checks the shader-level mapping, the aspect-fitting rectangle and the release list, the first
 * two with tables of inputs and expected results. The list tests push entries that note their own
 * stamp when released, so one shared vector shows which entries went and in what order, for a
 * partial release and for the list's destruction.
 */
#include "Runtime/GfxDevice/GfxDeviceUtilities.h"
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/GfxDevice/FrameReleaseList.h"

namespace
{
TEST(GfxDeviceUtilities, ShaderLevelFollowsTheFeatureBits)
{
    // Some rows write the mask as a base plus one bit to show what that bit adds: 0xEEB gives 35,
    // and with 0x1000 it gives 40.
    const struct
    {
        uint32_t bits;
        int32_t level;
    } cases[] = {
        {0, 30},                  // no level at all falls back to 30
        {0x1, 20},                //
        {0x21, 25},               //
        {0x8, 30},                // a single feature lifts level 20/25 to 30
        {0x1 | 0x400, 35},        // any of 0xC00 gives 35
        {0xEEB, 35},              //
        {0xEEB | 0x1000, 40},     // step B
        {0x1EEB, 40},             //
        {0x1EEB | 0x4000, 45},    // step C
        {0x10CEEB, 45},           //
        {0x1EEB | 0x20000, 46},   // step D after C keeps running
        {0x131EEB, 46},           //
        {0x131EEB | 0x40000, 50}, //
        {0x24000, 50},            // the pair alone gives the top level
        {0x13DEEB, 50},           //
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.level, GetShaderLevelFromCaps(c.bits)) << std::hex << c.bits;
}

TEST(GfxDeviceUtilities, FitRectKeepsTheAspectCentred)
{
    // In the first row the width is the limit: the height is 1000 * 1080 / 1920 = 562.5, cut to
    // 562, and y is (1000 - 562) / 2 = 219.
    const struct
    {
        int32_t a, b, c, d;
        RectInt expected;
    } cases[] = {
        {1920, 1080, 1000, 1000, {0, 219, 1000, 562}},
        {1080, 1920, 1000, 1000, {219, 0, 562, 1000}},
        {0, 1080, 1000, 1000, {0, 0, 0, 0}},
        {1920, 0, 1000, 1000, {0, 0, 0, 0}},
        {100, 100, 300, 200, {50, 0, 200, 200}},
        // Products beyond 32 bits still fit.
        {100000, 50000, 80000, 80000, {0, 20000, 80000, 40000}},
    };
    for (const auto& c : cases)
    {
        const RectInt r = FitRectKeepAspect(c.a, c.b, c.c, c.d);
        EXPECT_EQ(c.expected, r) << c.a << "x" << c.b << " -> " << r.x << "," << r.y << "," << r.width << "," << r.height;
    }
}

class RecordedEntry : public FrameReleaseEntry
{
public:
    RecordedEntry(uint64_t stamp, std::vector<uint64_t>& released)
        : m_Released(released)
    {
        m_Stamp = stamp;
    }
    void Release() override
    {
        // An entry has to be unlinked before its release, so it no longer leads to entries the
        // list still holds.
        EXPECT_EQ(nullptr, m_Next);
        m_Released.push_back(m_Stamp);
    }
    std::vector<uint64_t>& m_Released;
};

std::vector<uint64_t> Kept(const FrameReleaseList& list)
{
    std::vector<uint64_t> stamps;
    for (const FrameReleaseEntry* e = list.GetHead(); e != nullptr; e = e->m_Next)
        stamps.push_back(e->m_Stamp);
    return stamps;
}

TEST(FrameReleaseList, ReleaseStopsAtTheFirstReachedStamp)
{
    // Stamps 3, 5, 7 and 9 are pushed in turn, so the list runs 9, 7, 5, 3. With upTo 6, entry 5
    // is the first one not above 6: it stays and 3 behind it goes.
    const struct
    {
        uint64_t upTo;
        std::vector<uint64_t> kept, released;
        bool onlyHead;
    } cases[] = {
        {6, {9, 7, 5}, {3}, false},
        {10, {9}, {7, 5, 3}, true},
        {2, {9, 7, 5, 3}, {}, false}, // nothing reached: the last entry stays
        {7, {9, 7}, {5, 3}, false},
    };
    for (const auto& c : cases)
    {
        std::vector<uint64_t> released;
        // Declared outside the inner scope because the list's destructor still calls Release on
        // them.
        RecordedEntry entries[] = {{3, released}, {5, released}, {7, released}, {9, released}};
        {
            FrameReleaseList list;
            for (RecordedEntry& e : entries)
                list.Push(&e);
            EXPECT_EQ(c.onlyHead, list.ReleaseUpTo(c.upTo)) << c.upTo;
            EXPECT_EQ(c.kept, Kept(list)) << c.upTo;
            EXPECT_EQ(c.released, released) << c.upTo;
            released.clear();
        }
        // Destruction releases what was kept: the tail in list order, then the head.
        std::vector<uint64_t> rest(c.kept.begin() + 1, c.kept.end());
        // For kept 9, 7, 5 the expected order is 7, 5, 9.
        rest.push_back(c.kept.front());
        EXPECT_EQ(rest, released) << c.upTo;
    }
}

TEST(FrameReleaseList, AnEmptyListHasNothingLeft)
{
    FrameReleaseList list;
    // True means nothing is left behind the head, even when there is no head.
    EXPECT_TRUE(list.ReleaseUpTo(0));
    EXPECT_EQ(nullptr, list.GetHead());
}
}
