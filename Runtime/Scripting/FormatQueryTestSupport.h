#pragma once
// The device's format answers that the scripting tests' managed faces see: every format samples
// and renders but those a test refuses; a compatible format is the format asked for unless a test
// names a fallback. Registered under the calls' names by every test that needs them, so that
// whichever registers first, the runtime binds the same answers.
#include <cstdint>
#include <map>
#include <set>
#include "Runtime/ScriptingBackend/ScriptingApi.h"

inline std::set<int32_t>& RefusedTestFormats()
{
    static std::set<int32_t> refused;
    return refused;
}

inline std::map<int32_t, int32_t>& TestFormatFallbacks()
{
    static std::map<int32_t, int32_t> fallbacks;
    return fallbacks;
}

inline bool TestFormatSupported(int32_t format, int32_t)
{
    return RefusedTestFormats().count(format) == 0;
}

inline bool TestTextureFormatSupported(int32_t)
{
    return true;
}

inline int32_t TestCompatibleFormat(int32_t format, int32_t)
{
    const auto found = TestFormatFallbacks().find(format);
    return found != TestFormatFallbacks().end() ? found->second : format;
}

inline void RegisterTestFormatQueries()
{
    ScriptingRegisterRawInternalCall("VuzadEngine.SystemInfo::IsFormatSupported", reinterpret_cast<const void*>(&TestFormatSupported));
    ScriptingRegisterRawInternalCall("VuzadEngine.SystemInfo::SupportsTextureFormatNative",
                                     reinterpret_cast<const void*>(&TestTextureFormatSupported));
    ScriptingRegisterRawInternalCall("VuzadEngine.SystemInfo::GetCompatibleFormat", reinterpret_cast<const void*>(&TestCompatibleFormat));
}
