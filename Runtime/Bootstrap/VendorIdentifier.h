#pragma once
// The device's per-vendor identifier as text, made on first use and kept for the process; null
// when the platform gives none. The host's device identifier serves (on Linux the machine
// identifier, "/etc/machine-id"): a stable per-device text.
const char* GetVendorIdentifierText();
