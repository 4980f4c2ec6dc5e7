/*
 * Answers questions about the device by feeding raw facts, such as the model, version text, memory
 * and preferred languages, through free functions that hold the rules. The model string leads to a
 * generation number, and that number alone decides density, orientations and pencil support. Most
 * getters keep their result in a function-local KeptAnswer and may call one another while filling
 * it, so a change in the underlying profile is not seen after the first query. The rule functions
 * keep no state and can be called with chosen inputs.
 */
#include "PlatformDependent/rEvoveZovize/DeviceInformation.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <sys/utsname.h>
#include "Platform/Foundation/Foundation.h"
#include "PlatformDependent/rEvoveZovize/KeptAnswer.h"
#include "Runtime/Utilities/SystemInfo.h"

namespace
{
enum DeviceFamily : unsigned char
{
    kFamilyNone = 0,
    kFamilyIPhone = 1,
    kFamilyIPad = 2,
    kFamilyIPod = 3,
    kFamilyAppleTV = 4,
};

// Maps one family and major number, with an inclusive range of minor numbers, to a generation. The
// numbers are bytes, so a row can hold values up to 255.
struct GenerationRow
{
    unsigned char family, major, firstMinor, lastMinor;
    int generation;
};

// Rows for the same family and major number have ranges that do not overlap, so their order does
// not affect the result. Keep it so when adding a row, and raise the count asserted below.
const GenerationRow kGenerations[] = {
    {kFamilyIPhone, 2, 1, 1, 3},     {kFamilyIPhone, 3, 1, 3, 8},     {kFamilyIPhone, 4, 1, 1, 11},  {kFamilyIPhone, 5, 3, 4, 17},
    {kFamilyIPhone, 5, 1, 2, 13},    {kFamilyIPhone, 6, 1, 2, 18},    {kFamilyIPhone, 7, 2, 2, 21},  {kFamilyIPhone, 7, 1, 1, 22},
    {kFamilyIPhone, 8, 1, 1, 25},    {kFamilyIPhone, 8, 2, 2, 26},    {kFamilyIPhone, 8, 4, 4, 29},  {kFamilyIPhone, 9, 1, 1, 31},
    {kFamilyIPhone, 9, 3, 3, 31},    {kFamilyIPhone, 9, 2, 2, 32},    {kFamilyIPhone, 9, 4, 4, 32},  {kFamilyIPhone, 10, 1, 1, 37},
    {kFamilyIPhone, 10, 4, 4, 37},   {kFamilyIPhone, 10, 2, 2, 38},   {kFamilyIPhone, 10, 5, 5, 38}, {kFamilyIPhone, 10, 3, 3, 39},
    {kFamilyIPhone, 10, 6, 6, 39},   {kFamilyIPhone, 11, 8, 8, 42},   {kFamilyIPhone, 11, 2, 2, 40}, {kFamilyIPhone, 11, 4, 4, 41},
    {kFamilyIPhone, 11, 6, 6, 41},   {kFamilyIPhone, 12, 1, 1, 48},   {kFamilyIPhone, 12, 3, 3, 49}, {kFamilyIPhone, 12, 5, 5, 50},
    {kFamilyIPod, 4, 1, 1, 9},       {kFamilyIPod, 5, 1, 1, 14},      {kFamilyIPod, 7, 1, 1, 33},    {kFamilyIPad, 2, 5, 7, 15},
    {kFamilyIPad, 4, 4, 6, 20},      {kFamilyIPad, 4, 7, 9, 23},      {kFamilyIPad, 5, 1, 2, 28},    {kFamilyIPad, 2, 1, 4, 10},
    {kFamilyIPad, 3, 1, 3, 12},      {kFamilyIPad, 3, 4, 6, 16},      {kFamilyIPad, 6, 11, 12, 34},  {kFamilyIPad, 7, 5, 6, 45},
    {kFamilyIPad, 4, 1, 3, 19},      {kFamilyIPad, 5, 3, 4, 24},      {kFamilyIPad, 6, 7, 8, 27},    {kFamilyIPad, 7, 1, 2, 35},
    {kFamilyIPad, 6, 3, 4, 30},      {kFamilyIPad, 7, 3, 4, 36},      {kFamilyIPad, 8, 1, 4, 43},    {kFamilyIPad, 8, 5, 8, 44},
    {kFamilyAppleTV, 5, 3, 3, 1001}, {kFamilyAppleTV, 6, 2, 2, 1002},
};
static_assert(sizeof(kGenerations) / sizeof(kGenerations[0]) == 50, "one row per known device");

struct LanguageCode
{
    const char* code;
    int language;
};

// Tried before the two-letter codes, where "zh" would otherwise catch these as 6. "zh-Hans-CN"
// gives 40, "zh-TW" gives 41, and a plain "zh" falls through to 6.
const LanguageCode kLanguagePrefixes[] = {{"zh-Hans", 40}, {"zh-Hant", 41}, {"zh-HK", 41}, {"zh-TW", 41}};
// Several codes share a number: "he" and "iw" are both 17, "id" and "in" both 20, "no" and "nb"
// both 26, "hr" and "sr" both 31.
const LanguageCode kLanguageCodes[] = {
    {"af", 0},  {"ar", 1},  {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},  {"hr", 31}, {"cs", 7},  {"da", 8},  {"nl", 9},
    {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14}, {"de", 15}, {"el", 16}, {"he", 17}, {"iw", 17}, {"hu", 18}, {"is", 19},
    {"id", 20}, {"in", 20}, {"it", 21}, {"ja", 22}, {"ko", 23}, {"lv", 24}, {"lt", 25}, {"no", 26}, {"nb", 26}, {"pl", 27}, {"pt", 28},
    {"ro", 29}, {"ru", 30}, {"sr", 31}, {"sk", 32}, {"sl", 33}, {"es", 34}, {"sv", 35}, {"th", 36}, {"tr", 37}, {"uk", 38}, {"vi", 39},
};
static_assert(sizeof(kLanguageCodes) / sizeof(kLanguageCodes[0]) == 44, "44 two-letter codes");

// A text that may be absent (a null answer).
struct OptionalText
{
    std::string text;
    bool present = false;
    const char* Get() const { return present ? text.c_str() : nullptr; }
};

// Copies the text, so the source need not outlive the call, and keeps null distinct from an empty
// string.
OptionalText Text(const char* text)
{
    return text != nullptr ? OptionalText{text, true} : OptionalText{};
}

// Reads decimal digits and moves text past them. Fails without moving when the first character is
// not a digit, so signs and spaces are refused.
bool ParseNumber(const char*& text, int& value)
{
    if (*text < '0' || *text > '9')
        return false;
    long parsed = 0;
    // Stops once the value reaches 1000000, so it never exceeds 9999999 and fits an int. Digits
    // left over make the caller's check of the next character fail or the lookup miss.
    while (*text >= '0' && *text <= '9' && parsed < 1000000)
        parsed = parsed * 10 + (*text++ - '0');
    value = int(parsed);
    return true;
}

bool InGenerations(int generation, std::initializer_list<int> generations)
{
    for (int g : generations)
        if (g == generation)
            return true;
    return false;
}

bool NarrowOrientationGeneration(int generation)
{
    return (generation >= 39 && generation <= 42) || (generation >= 48 && generation <= 50);
}
}

int DeviceGenerationFromModel(const char* model)
{
    if (model == nullptr)
        return 0;
    const struct
    {
        const char* prefix;
        DeviceFamily family;
        int unknown;
    } kFamilies[] = {{"iPhone", kFamilyIPhone, kUnknownIPhoneGeneration},
                     {"iPad", kFamilyIPad, kUnknownIPadGeneration},
                     {"iPod", kFamilyIPod, kUnknownIPodGeneration},
                     {"AppleTV", kFamilyAppleTV, 0}};
    for (const auto& family : kFamilies)
    {
        const size_t length = std::strlen(family.prefix);
        if (std::strncmp(model, family.prefix, length) != 0)
            continue;
        const char* text = model + length;
        int major = 0;
        int minor = 0;
        // "iPhone10" ends after the major number and gets the family's unknown value, as does a
        // name without digits.
        if (!ParseNumber(text, major) || *text == 0)
            return family.unknown;
        // Steps over the one separator character. For "iPhone10,3" major is 10, the comma is
        // skipped and minor becomes 3, which matches the row for 39.
        ++text;
        // The minor number must end the string; trailing characters make the model unknown.
        if (!ParseNumber(text, minor) || *text != 0)
            return family.unknown;
        for (const GenerationRow& row : kGenerations)
            if (row.family == family.family && row.major == major && minor >= row.firstMinor && minor <= row.lastMinor)
                return row.generation;
        // A well-formed model without a row, such as "iPhone13,1", still reports its family: 10001
        // here. For an Apple TV the unknown value is 0, the same as for an unrecognised family.
        return family.unknown;
    }
    return 0;
}

float DisplayDensityForGeneration(int generation)
{
    // The unknown values lie far above 50, so they must be answered before the range check turns
    // them into 0.
    if (generation == kUnknownIPhoneGeneration || generation == kUnknownIPodGeneration)
        return 326;
    if (generation == kUnknownIPadGeneration)
        return 264;
    if (generation < 3 || generation > 50)
        return 0;
    if (generation == 3 || generation == 15)
        return 163;
    if (generation == 10)
        return 132;
    if (InGenerations(generation, {12, 16, 19, 24, 27, 30, 34, 35, 36, 43, 44, 45}))
        return 264;
    if (InGenerations(generation, {22, 26, 32, 38}))
        return 401;
    if (InGenerations(generation, {39, 40, 41, 49, 50}))
        return 458;
    // No row in kGenerations yields these numbers; they are listed so that they do not fall into
    // the default below.
    if (InGenerations(generation, {4, 5, 6, 7, 46, 47}))
        return 0;
    // What remains gets 326, for example 42 and 48. A new generation within the range lands here
    // unless it is added to a list above.
    return 326;
}

bool SupportsPortraitUpsideDownForGeneration(int generation)
{
    return !NarrowOrientationGeneration(generation);
}

// The two masks differ in the bit of value 4 (30 - 26), which is missing for exactly those
// generations where SupportsPortraitUpsideDownForGeneration is false. Unknown generations get the
// full 30.
int SupportedOrientationsForGeneration(int generation)
{
    return NarrowOrientationGeneration(generation) ? 26 : 30;
}

bool SupportsPencilForGeneration(int generation)
{
    return InGenerations(generation, {27, 30, 35, 36});
}

int SystemLanguageFromCode(const char* code)
{
    if (code == nullptr)
        return kUnknownLanguage;
    for (const LanguageCode& prefix : kLanguagePrefixes)
        if (std::strncmp(code, prefix.code, std::strlen(prefix.code)) == 0)
            return prefix.language;
    // Only the first two characters are compared, so "en-US" matches "en" and gives 10. The
    // comparison is case-sensitive.
    for (const LanguageCode& two : kLanguageCodes)
        if (std::strncmp(code, two.code, 2) == 0)
            return two.language;
    return kUnknownLanguage;
}

int SystemVersionNumberFromText(const char* version)
{
    int major = 0;
    int minor = 0;
    int patch = 0;
    if (version != nullptr)
        std::sscanf(version, "%d.%d.%d\n", &major, &minor, &patch);
    return major * 10000 + minor * 100 + patch;
}

int GraphicsMemoryForPhysicalMemory(int megabytes)
{
    // 3000 MB rounds up to 4096 and gives 1024; exactly 2048 stays and gives 512. Amounts of 2 or
    // less give 0 by integer division. The wide type keeps the doubling from overflowing for any
    // int.
    long long power = 1;
    while (power < megabytes)
        power <<= 1;
    return int(power / 4);
}

const char* DeviceInformation::GetDeviceName()
{
    static KeptAnswer<OptionalText> s_Name;
    return s_Name.Get([] { return Text(CurrentDeviceProfile().name); }).Get();
}

const char* DeviceInformation::GetSystemName()
{
    static KeptAnswer<OptionalText> s_Name;
    return s_Name.Get([] { return Text(DeviceSystemName()); }).Get();
}

const char* DeviceInformation::GetSystemVersion()
{
    static KeptAnswer<OptionalText> s_Version;
    return s_Version.Get([] { return Text(CurrentDeviceProfile().systemVersion); }).Get();
}

const char* DeviceInformation::GetOperatingSystem()
{
    static KeptAnswer<std::string> s_System;
    return s_System
        .Get([] {
            // A missing part is written as "(null)", so this answer is never a null pointer,
            // unlike the two it is built from.
            const char* name = GetSystemName();
            const char* version = GetSystemVersion();
            return std::string(name != nullptr ? name : "(null)") + " " + (version != nullptr ? version : "(null)");
        })
        .c_str();
}

int DeviceInformation::GetSystemVersionNumber()
{
    static KeptAnswer<int> s_Number;
    return s_Number.Get([] { return SystemVersionNumberFromText(GetSystemVersion()); });
}

const char* DeviceInformation::GetModel()
{
    static KeptAnswer<OptionalText> s_Model;
    return s_Model.Get([] { return Text(CurrentDeviceProfile().model); }).Get();
}

bool DeviceInformation::IsIPhone()
{
    static KeptAnswer<bool> s_IsIPhone;
    return s_IsIPhone.Get([] {
        const char* model = GetModel();
        return model != nullptr && std::strncmp(model, "iPhone", 6) == 0;
    });
}

// Density, orientations and pencil support start from this number: "iPhone10,3" gives 39, which
// leads to density 458 and orientation mask 26.
int DeviceInformation::GetGeneration()
{
    static KeptAnswer<int> s_Generation;
    return s_Generation.Get([] { return DeviceGenerationFromModel(GetModel()); });
}

int DeviceInformation::GetProcessorCount()
{
    static KeptAnswer<int> s_Count;
    // The :: is needed: an unqualified name would find this member function and call back into the
    // answer being computed.
    return s_Count.Get([] { return ::GetProcessorCount(); });
}

const char* DeviceInformation::GetProcessorType()
{
    static KeptAnswer<std::string> s_Type;
    return s_Type
        .Get([] {
            utsname name;
            return uname(&name) == 0 && name.machine[0] != 0 ? std::string(name.machine) : std::string("UNKNOWN");
        })
        .c_str();
}

int DeviceInformation::GetPhysicalMemoryMB()
{
    // Asked afresh on each call, and so is the graphics memory derived from it.
    return ::GetPhysicalMemoryMB();
}

int DeviceInformation::GetGraphicsMemoryMB()
{
    return GraphicsMemoryForPhysicalMemory(GetPhysicalMemoryMB());
}

float DeviceInformation::GetDisplayDensity()
{
    static KeptAnswer<float> s_Density;
    return s_Density.Get([] { return DisplayDensityForGeneration(GetGeneration()); });
}

bool DeviceInformation::SupportsPortraitUpsideDown()
{
    return SupportsPortraitUpsideDownForGeneration(GetGeneration());
}

int DeviceInformation::GetSupportedOrientations()
{
    return SupportedOrientationsForGeneration(GetGeneration());
}

bool DeviceInformation::SupportsPencil()
{
    return SupportsPencilForGeneration(GetGeneration());
}

bool DeviceInformation::HasWideColorDisplay()
{
    // 100000 is version 10.0.0 in the packed form, so older systems report false whatever the
    // profile says.
    return GetSystemVersionNumber() >= 100000 && CurrentDeviceProfile().wideGamut;
}

const char* DeviceInformation::GetSystemLanguageCode()
{
    static KeptAnswer<OptionalText> s_Code;
    return s_Code
        .Get([] {
            PlistValue languages;
            // The type of the list is checked before its first item is read; a missing setting,
            // another type or a first item that is not a string gives null.
            if (!UserDefaults::Standard().GetValue("AppleLanguages", languages) || languages.GetType() != PlistType::kArray ||
                languages.GetItem(0).GetType() != PlistType::kString)
                return OptionalText{};
            // The text belongs to the local languages value, so it has to be copied before the
            // lambda returns.
            return Text(languages.GetItem(0).GetText().c_str());
        })
        .Get();
}

int DeviceInformation::GetSystemLanguage()
{
    static KeptAnswer<int> s_Language;
    return s_Language.Get([] { return SystemLanguageFromCode(GetSystemLanguageCode()); });
}

const char* DeviceInformation::GetVendorIdentifier()
{
    static KeptAnswer<std::string> s_Vendor;
    return s_Vendor.Get([] { return DeviceVendorIdentifier(Bundle::Main().GetIdentifier()); }).c_str();
}

bool DeviceInformation::GetAdvertisingIdentifier(const char*& identifier, bool& trackingEnabled)
{
    // This host has no advertising framework: no identifier, no tracking.
    identifier = "";
    trackingEnabled = false;
    return true;
}

int DeviceInformation::GetSensorFlags()
{
    // Gives 160 (128 + 32) on an iPhone and 128 on other devices.
    return (1 << 7) | (IsIPhone() ? 1 << 5 : 0);
}
