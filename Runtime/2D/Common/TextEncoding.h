#pragma once
// Code-point level UTF-8 and the length-reporting UTF-8 / UTF-16 converters. Every read stops at
// the end of its input: a truncated sequence and a value past U+10FFFF become U+FFFD, and so does
// an unpaired surrogate; a byte that starts no sequence (a stray continuation byte, 0xF8-0xFF)
// stands for itself.
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Containers/String.h"

// Reads one code point at cursor (before end) and moves the cursor past it.
uint32_t DecodeUTF8CodePoint(const uint8_t*& cursor, const uint8_t* end);
// Writes 1 to 4 bytes; answers the position after the last one.
char* EncodeUTF8CodePoint(uint32_t codePoint, char* out);
void AppendUTF8CodePoint(uint32_t codePoint, core::string& text);
// The caller's buffer holds at least byteLength units; outLength takes the units written.
bool ConvertUTF8toUTF16(const char* utf8, size_t byteLength, uint16_t* out, size_t& outLength);
// The caller's buffer holds at least 3 bytes per unit; outLength takes the bytes written.
bool ConvertUTF16toUTF8(const uint16_t* utf16, size_t unitCount, char* out, size_t& outLength);
