#pragma once
// The internal calls of the managed Animator that this system answers itself: name hashing.
#include <cstddef>
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"

// The Animator's name hash (parameters, states, layers): CRC-32 of the UTF-8 bytes.
uint32_t AnimatorNameHash(const char* text, size_t length);

// CRC-32 of the string's UTF-8 bytes up to the first NUL, as a signed value; 0 for null.
int32_t ScriptingStringToCRC32(ScriptingStringPtr name);

void AddAnimatorBindings();
