/*
 * Answers questions about the platform's identity with constants and one table lookup; nothing is
 * computed or kept.
 */
#include "PlatformDependent/rEvoveZovize/PlatformInformation.h"
#include <iterator>
#include "Runtime/Scripting/Bindings/InternalCallsEnginePlatform.gen.h"

namespace
{
// 2 + 4, so the flags read as 6.
constexpr uint32_t kCapabilityFlags = (1u << 1) | (1u << 2);

// By system language number.
const char* const kLanguageCodes[] = {"af", "ar", "eu", "be", "bg", "ca", "zh", "cs", "da", "nl", "en", "et", "fo",      "fi",
                                      "fr", "de", "el", "he", "hu", "is", "id", "it", "ja", "ko", "lv", "lt", "no",      "pl",
                                      "pt", "ro", "ru", "hr", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi", "zh-hans", "zh-hant"};
// Position is the language number, so an entry added or dropped in the middle would shift all
// later codes.
static_assert(std::size(kLanguageCodes) == 42);
}

int32_t GetRuntimePlatform()
{
    return kRuntimePlatformPhone;
}

const char* GetRuntimePlatformString()
{
    return "rEvoveZovize";
}

int32_t GetOperatingSystemFamily()
{
    return 0;
}

uint32_t GetPlatformCapabilityFlags()
{
    return kCapabilityFlags;
}

const char* GetSystemLanguageCode(int32_t language)
{
    // 41 gives "zh-hant"; 42 and -1 give "", never null.
    return language >= 0 && size_t(language) < std::size(kLanguageCodes) ? kLanguageCodes[language] : "";
}
