#pragma once
// An answer found on its first query and kept for the process: filled exactly once even when
// several threads ask at the same time, and never changed afterwards.
#include <mutex>

template<typename T>
struct KeptAnswer
{
    std::once_flag once;
    T value{};

    template<typename Fill>
    const T& Get(Fill fill)
    {
        std::call_once(once, [&] { value = fill(); });
        return value;
    }
};
