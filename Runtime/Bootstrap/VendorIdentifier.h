#pragma once
// The device's per-vendor identifier as text, made on first use and kept for the process; null
// when the platform gives none. On Linux the machine identifier ("/etc/machine-id") serves: a
// stable per-device text.
const char* GetVendorIdentifierText();

// The identifier read from one file: its first line without surrounding whitespace, or null when
// the file is missing or empty. The result is kept in a process-wide buffer (at most 64 bytes).
const char* ReadVendorIdentifierFrom(const char* path);
