#pragma once
// Source locations printed in log lines and memory reports are unit paths: the source file's
// path in the tree without its extension ("Runtime/Allocator/MemoryManager"). The build maps
// __FILE__ to the tree-relative path; VZ_SOURCE_UNIT drops the extension at compile time.
#include <cstddef>

namespace vz::detail
{
template<size_t N>
struct UnitPath
{
    char text[N] = {};

    consteval UnitPath(const char (&file)[N])
    {
        size_t end = N - 1;
        for (size_t i = N - 1; i > 0; --i)
        {
            if (file[i - 1] == '/')
                break;
            if (file[i - 1] == '.')
            {
                end = i - 1;
                break;
            }
        }
        for (size_t i = 0; i < end; ++i)
            text[i] = file[i];
    }
};
}

#define VZ_SOURCE_UNIT                                                                                                                               \
    ([]() -> const char* {                                                                                                                           \
        static constexpr ::vz::detail::UnitPath<sizeof(__FILE__)> unit(__FILE__);                                                                    \
        return unit.text;                                                                                                                            \
    }())
