/*
 * Checks the device-information functions in two ways. The first two tests feed fixed model names,
 * language codes, version texts and memory sizes to the plain mapping functions and compare exact
 * results, including near misses and null. The last test calls the DeviceInformation getters from
 * eight threads at once, then compares their answers with the same mapping functions, so most of
 * its expectations follow the model reported and need no fixed device.
 */
#include "PlatformDependent/rEvoveZovize/DeviceInformation.h"
#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

TEST(DeviceInformation, GenerationDensityAndOrientationsByModel)
{
    // Names must match in full: "iPhone12,1" gives 48, but "iPhone12" and "iPhone12,1x" both fall
    // back to the unknown iPhone generation, which still has a density of 326. An unlisted
    // AppleTV, a Watch and an empty name give 0.
    const struct
    {
        const char* model;
        int generation;
        float density;
        int orientations;
    } cases[] = {
        {"iPhone10,3", 39, 458, 26},
        {"iPhone10,6", 39, 458, 26},
        {"iPhone12,1", 48, 326, 26},
        {"iPhone8,4", 29, 326, 30},
        {"iPhone7,1", 22, 401, 30},
        {"iPad8,1", 43, 264, 30},
        {"iPad9,1", kUnknownIPadGeneration, 264, 30},
        {"iPhone12,1x", kUnknownIPhoneGeneration, 326, 30},
        {"iPhone12", kUnknownIPhoneGeneration, 326, 30},
        {"iPod7,1", 33, 326, 30},
        {"iPod1,1", kUnknownIPodGeneration, 326, 30},
        {"AppleTV5,3", 1001, 0, 30},
        {"AppleTV9,9", 0, 0, 30},
        {"Watch1,1", 0, 0, 30},
        {"iPad2,5", 15, 163, 30},
        {"iPad2,1", 10, 132, 30},
        {"iPhone11,8", 42, 326, 26},
        {"iPad6,11", 34, 264, 30},
        {"", 0, 0, 30},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.model);
        const int generation = DeviceGenerationFromModel(c.model);
        EXPECT_EQ(c.generation, generation);
        EXPECT_EQ(c.density, DisplayDensityForGeneration(generation));
        EXPECT_EQ(c.orientations, SupportedOrientationsForGeneration(generation));
        // The two functions must agree: 30 goes with upside-down support, and 26, which is 30
        // without the bit of value 4, goes with none.
        EXPECT_EQ(c.orientations == 30, SupportsPortraitUpsideDownForGeneration(generation));
    }
    EXPECT_EQ(0, DeviceGenerationFromModel(nullptr));
    for (int generation : {27, 30, 35, 36})
        EXPECT_TRUE(SupportsPencilForGeneration(generation));
    EXPECT_FALSE(SupportsPencilForGeneration(39));
}

TEST(DeviceInformation, LanguagesVersionsAndMemory)
{
    // For Chinese the rest of the code decides: "zh-HK" and "zh-TW" give 41 like "zh-Hant-TW",
    // while bare "zh" gives 6. Unmatched, one-letter, empty and null codes share 42.
    const struct
    {
        const char* code;
        int language;
    } languages[] = {{"zh-Hant-TW", 41},
                     {"zh-Hans", 40},
                     {"zh-HK", 41},
                     {"zh-TW", 41},
                     {"zh", 6},
                     {"pt-BR", 28},
                     {"haw", 42},
                     {"en-US", 10},
                     {"iw", 17},
                     {"nb-NO", 26},
                     {"e", 42},
                     {"", 42},
                     {nullptr, 42}};
    for (const auto& c : languages)
        EXPECT_EQ(c.language, SystemLanguageFromCode(c.code)) << (c.code != nullptr ? c.code : "null");

    // The parts combine as major * 10000 + minor * 100 + patch, so "10.3.2" is 100000 + 300 + 2. A
    // missing part counts as zero.
    EXPECT_EQ(130300, SystemVersionNumberFromText("13.3"));
    EXPECT_EQ(100302, SystemVersionNumberFromText("10.3.2"));
    EXPECT_EQ(90000, SystemVersionNumberFromText("9"));
    EXPECT_EQ(0, SystemVersionNumberFromText(nullptr));

    // The step lies just above 2048: that size still gives 512, and 2049 already gives 1024.
    EXPECT_EQ(1024, GraphicsMemoryForPhysicalMemory(3072));
    EXPECT_EQ(512, GraphicsMemoryForPhysicalMemory(2048));
    EXPECT_EQ(1024, GraphicsMemoryForPhysicalMemory(2049));
}

// Every thread sees the same kept strings, filled once.
TEST(DeviceInformation, KeptAnswersAreTheSameFromEveryThread)
{
    std::vector<std::thread> threads;
    // Sized before the threads start, and each thread writes only its own index, so the writes
    // need no lock.
    std::vector<const char*> models(8);
    std::vector<const char*> systems(8);
    for (size_t i = 0; i < models.size(); ++i)
        threads.emplace_back([&, i] {
            models[i] = DeviceInformation::GetModel();
            systems[i] = DeviceInformation::GetOperatingSystem();
        });
    for (std::thread& thread : threads)
        thread.join();
    // The sets compare addresses, not text, so equal strings in separate buffers would fail here.
    EXPECT_EQ(1u, std::set<const char*>(models.begin(), models.end()).size());
    EXPECT_EQ(1u, std::set<const char*>(systems.begin(), systems.end()).size());
    ASSERT_NE(nullptr, models[0]);
    EXPECT_EQ(std::string("iOS ") + DeviceInformation::GetSystemVersion(), systems[0]);
    EXPECT_EQ(DeviceGenerationFromModel(models[0]), DeviceInformation::GetGeneration());
    EXPECT_EQ(std::strncmp(models[0], "iPhone", 6) == 0, DeviceInformation::IsIPhone());
    EXPECT_EQ(0x80 | (DeviceInformation::IsIPhone() ? 0x20 : 0), DeviceInformation::GetSensorFlags());
    EXPECT_GE(DeviceInformation::GetProcessorCount(), 1);
    EXPECT_EQ(GraphicsMemoryForPhysicalMemory(DeviceInformation::GetPhysicalMemoryMB()), DeviceInformation::GetGraphicsMemoryMB());
    EXPECT_STREQ("x86_64", DeviceInformation::GetProcessorType());
    EXPECT_EQ(36u, std::strlen(DeviceInformation::GetVendorIdentifier()));
    // Both start with values the checks below reject, so the test passes only if the call writes
    // both.
    const char* identifier = nullptr;
    bool tracking = true;
    EXPECT_TRUE(DeviceInformation::GetAdvertisingIdentifier(identifier, tracking));
    EXPECT_STREQ("", identifier);
    EXPECT_FALSE(tracking);
}
