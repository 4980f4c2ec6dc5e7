#pragma once
// Device queries the core runtime needs, answered by the host and cached.

// The number of processor cores online (at least 1), read once and cached.
int GetProcessorCount();
// The device's physical memory in megabytes, read once and cached.
int GetPhysicalMemoryMB();
