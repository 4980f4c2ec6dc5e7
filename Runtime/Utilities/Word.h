#pragma once
// Free text functions: printf-style formatting into engine strings and caller buffers, numbers
// to and from text, readable byte sizes, hexadecimal, "{0}" placeholders, C-string comparisons
// and prefix/suffix tests, and trim, split, join and replace. Stateless and thread-safe.
// Whitespace is space, tab, line feed, vertical tab, form feed and carriage return; case-insensitive
// forms fold only 'A'-'Z'.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Containers/StringRef.h"

// printf-style formatting. FormatToString cuts at 10239 characters; Format (label "TempAlloc")
// at 10240 and returns an empty string when formatting reports nothing or an error.
core::string FormatToString(const char* format, ...) __attribute__((format(printf, 1, 2)));
core::string VFormatToString(const char* format, va_list arguments);
core::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into the caller's buffer and terminates it in its last byte. Returns the length the
// full output needs, at most size; negative when formatting fails. A size of 0 writes nothing.
int FormatToBuffer(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int VFormatToBuffer(char* buffer, size_t size, const char* format, va_list arguments);

core::string IntToString(int32_t value);
core::string UnsignedIntToString(uint32_t value);
core::string Int64ToString(int64_t value);
core::string UnsignedInt64ToString(uint64_t value);
core::string DoubleToString(double value);

// Decimal integers after optional whitespace and sign; the first non-digit ends the number.
// A leading '-' negates the signed results and makes the unsigned ones 0.
int32_t StringToInt(core::string_ref text);
uint32_t StringToUInt32(core::string_ref text);
int64_t StringToSInt64(core::string_ref text);
uint64_t StringToUInt64(core::string_ref text);
// As StringToSInt64, but false (value untouched) when the number does not fit int64 instead of wrapping.
bool StringToSInt64Checked(core::string_ref text, int64_t& value);
// Optional sign, digits, optional '.' and digits (no exponent, no whitespace), rounded to the
// nearest float (ties to even) from all the digits. Stores the bytes consumed when consumed is given.
float StringToFloat(const char* text, size_t* consumed = nullptr);

// "512 B", "0.5 KB", "1.0 MB", "0.50 GB"; "Unknown" for negative sizes.
core::string FormatBytes(int64_t bytes);

// 2 * count lowercase hex characters, high nibble first, without a terminator.
void BytesToHexString(const void* data, size_t count, char* out);
// Reads 2 * count hex characters into count bytes (not validated).
void HexStringToBytes(const char* text, size_t count, void* out);

// Expands "{0}".."{9}" with the C-string arguments that follow format, ended by a null pointer;
// "{{" and "}}" are literal braces. Without arguments the format is returned unchanged.
core::string FormatPlaceholders(const char* format, ...);

int StrCmp(const char* a, const char* b);
int StrICmp(const char* a, const char* b);
int StrNCmp(const char* a, const char* b, size_t n);
int StrNICmp(const char* a, const char* b, size_t n);
bool BeginsWith(const char* text, const char* prefix);
bool BeginsWithCaseInsensitive(const char* text, const char* prefix);
bool EndsWith(const char* text, size_t length, const char* suffix, size_t suffixLength);
bool EndsWithCaseInsensitive(const char* text, size_t length, const char* suffix, size_t suffixLength);
const char* StrStr(const char* text, const char* pattern);
// First occurrence of pattern lying wholly within the first textLength bytes of text.
const char* StrNStr(const char* text, const char* pattern, size_t textLength);
// True for one or more ASCII letters followed by "://".
bool HasURLScheme(const char* text);
// Copies min(count, bufferSize - 1) bytes and terminates them; a buffer size of 0 writes nothing.
void CopyStringTruncated(char* destination, const char* source, size_t bufferSize, size_t count);

core::string ConcatStrings(const char* a, const char* b);
// first, then separator when both first and second are non-empty, then second.
core::string ConcatWithSeparator(core::string_ref first, core::string_ref separator, core::string_ref second);
// Without the leading and trailing bytes that occur in characters.
core::string Trim(core::string_ref text, core::string_ref characters);
core::string_ref TrimView(core::string_ref text, const char* characters);
// Appends the non-empty pieces between separators; with maxCount 2 left when a piece is
// appended, the rest after that separator is the final piece. -1: no limit.
void Split(core::string_ref text, char separator, std::vector<core::string>& out, int maxCount = -1);
void SplitToViews(core::string_ref text, char separator, std::vector<core::string_ref>& out, int maxCount = -1);
// The strings joined with separator in between (label "TempAlloc").
core::string Join(core::string_ref separator, const std::vector<core::string>& strings);
// Replaces, in place, every occurrence of find at or after startPosition.
void ReplaceAll(core::string& text, core::string_ref find, core::string_ref replacement, size_t startPosition = 0);
