// A small shared library that the plug-in loading tests open.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int32_t VuzadTestPluginAnswer();

int32_t VuzadTestPluginAnswer()
{
    return 42;
}
