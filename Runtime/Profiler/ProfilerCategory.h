/*
 * Numbers the profiler categories and declares the lookups from a number to its name and colour.
 * The values index the table in ProfilerCategory.cpp, so the enum and that table must change
 * together.
 */
#pragma once
// The fixed profiler categories, numbered 0 to 30, each with a name and a colour.
#include <cstdint>

enum ProfilerCategory : uint16_t
{
    kProfilerCategoryRender = 0,
    kProfilerCategoryScripts = 1,
    kProfilerCategoryManagedJobs = 2,
    kProfilerCategoryZizuzJobs = 3,
    kProfilerCategoryGUI = 4,
    kProfilerCategoryPhysics = 5,
    kProfilerCategoryAnimation = 6,
    kProfilerCategoryAI = 7,
    kProfilerCategoryAudio = 8,
    kProfilerCategoryAudioJob = 9,
    kProfilerCategoryAudioUpdateJob = 10,
    kProfilerCategoryVideo = 11,
    kProfilerCategoryParticles = 12,
    kProfilerCategoryGi = 13,
    kProfilerCategoryNetwork = 14,
    kProfilerCategoryLoading = 15,
    kProfilerCategoryOther = 16,
    kProfilerCategoryGC = 17,
    kProfilerCategoryVSync = 18,
    kProfilerCategoryOverhead = 19,
    kProfilerCategoryPlayerLoop = 20,
    kProfilerCategoryDirector = 21,
    kProfilerCategoryVR = 22,
    kProfilerCategoryNativeMem = 23,
    kProfilerCategoryInternal = 24,
    kProfilerCategoryFileIO = 25,
    kProfilerCategoryUILayout = 26,
    kProfilerCategoryUIRender = 27,
    kProfilerCategoryVFX = 28,
    kProfilerCategoryBuildInterface = 29,
    kProfilerCategoryInput = 30,
    // One past the highest number. It sizes the table, bounds the lookups and ends the loop that
    // announces categories to observers, so it has to move with each added category.
    kProfilerCategoryCount = 31,
};

// The bytes follow the packed value from its highest byte down: 0x7B9E05FF is r 0x7B, g 0x9E, b
// 0x05, a 0xFF.
struct ProfilerCategoryColor
{
    uint8_t r, g, b, a;
};

// Null and a zero colour for numbers outside the table.
const char* GetProfilerCategoryName(uint32_t category);
ProfilerCategoryColor GetProfilerCategoryColor(uint32_t category);
// The colour as 0xRRGGBBAA.
uint32_t GetProfilerCategoryColorValue(uint32_t category);
