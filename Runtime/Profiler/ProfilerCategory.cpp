/*
 * Answers name and colour lookups from a constant table indexed by category number. Each entry
 * keeps its colour both packed and as separate bytes, made from the same RGB constant so that the
 * two forms agree.
 */
#include "Runtime/Profiler/ProfilerCategory.h"

namespace
{
struct CategoryInfo
{
    const char* name;
    uint32_t color; // 0xRRGGBBAA
    ProfilerCategoryColor bytes;
};

constexpr CategoryInfo MakeCategory(const char* name, uint32_t rgb, uint8_t alpha = 0xFF)
{
    // Shifting by 8 makes room for alpha in the low byte: 0x7B9E05 with 0xFF packs to 0x7B9E05FF
    // and splits into 0x7B, 0x9E, 0x05 and 0xFF.
    return CategoryInfo{name, (rgb << 8) | alpha, {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), alpha}};
}

// An entry's position is its category number, so the order must follow the enum. An extra entry
// doesn't compile, but a missing one would silently leave the last category with a null name and a
// zero colour.
constexpr CategoryInfo kCategories[kProfilerCategoryCount] = {
    MakeCategory("Render", 0x7B9E05),
    MakeCategory("Scripts", 0x3488A7),
    MakeCategory("Managed Jobs", 0x3488A7),
    MakeCategory("Zizuz Jobs", 0x3488A7),
    MakeCategory("GUI", 0x7A7B1E),
    MakeCategory("Physics", 0xCC7000),
    MakeCategory("Animation", 0x5AB2BC),
    MakeCategory("AI", 0x7A7B1E),
    MakeCategory("Audio", 0x50A05D),
    MakeCategory("Audio Job", 0x7142B7),
    MakeCategory("Audio Update Job", 0xA242B7),
    MakeCategory("Video", 0x7A7B1E),
    MakeCategory("Particles", 0x7A7B1E),
    MakeCategory("Gi", 0x882807),
    MakeCategory("Network", 0x7A7B1E),
    MakeCategory("Loading", 0x7A7B1E),
    MakeCategory("Other", 0x7A7B1E),
    MakeCategory("GC", 0x72680C),
    MakeCategory("VSync", 0xC5A206),
    MakeCategory("Overhead", 0x7A7B1E),
    MakeCategory("PlayerLoop", 0x7A7B1E),
    MakeCategory("Director", 0x7A7B1E),
    MakeCategory("VR", 0x7A7B1E),
    MakeCategory("NativeMem", 0xB2194C),
    MakeCategory("Internal", 0x646464, 0xBF),
    MakeCategory("FileIO", 0x7A7B1E),
    MakeCategory("UI Layout", 0x614985),
    MakeCategory("UI Render", 0x614985),
    MakeCategory("VFX", 0x7A7B1E),
    MakeCategory("Build Interface", 0x4EC9B0),
    MakeCategory("Input", 0x4EC9F0),
};
}

const char* GetProfilerCategoryName(uint32_t category)
{
    return category < kProfilerCategoryCount ? kCategories[category].name : nullptr;
}

ProfilerCategoryColor GetProfilerCategoryColor(uint32_t category)
{
    return category < kProfilerCategoryCount ? kCategories[category].bytes : ProfilerCategoryColor{0, 0, 0, 0};
}

uint32_t GetProfilerCategoryColorValue(uint32_t category)
{
    return category < kProfilerCategoryCount ? kCategories[category].color : 0;
}
