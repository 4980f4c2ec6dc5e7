#pragma once
// The console printer of native XR plug-ins: the trace interface, registered when the trace
// object is created (at start-up, and again by a trace call when it is missing). A message is cut
// to 1,023 characters and printed as "[XR] <message>" at the caller's level, from any thread.
#include <cstdint>

typedef int32_t (*XRTraceFunction)(int32_t level, const char* format, ...);

struct IXRTraceInterface
{
    XRTraceFunction Trace;
};

inline constexpr uint64_t kXRTraceInterfaceFirst = 0xC633A7C9398B4A95ull;
inline constexpr uint64_t kXRTraceInterfaceSecond = 0xC225399ED5A2328Full;
// The formatting buffer, its NUL included.
inline constexpr int kXRTraceBufferSize = 1024;

class XRTrace
{
public:
    XRTrace();
};

int32_t XRTracePrint(int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Creates the trace object when it does not exist.
XRTrace& GetXRTrace();
