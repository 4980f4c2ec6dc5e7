#pragma once
// Text operations a backend uses on shader source and on reflected uniform names: cutting the
// sections guarded by "#ifdef NAME" ... "#endif" out of a source (the stages of a combined program
// text), telling array names apart, and splitting the name of a member of an array of structures.
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Containers/String.h"

// The bodies of every "#ifdef name" block (to its matching "#endif", nested "#if" lines counted),
// concatenated, under the source's memory label. When remainder is given it receives the source
// without those blocks (the whole source when nothing was extracted).
core::string ExtractIfdefBlocks(const char* name, const core::string& source, core::string* remainder);

// True when the name ends with "[0]" (looked at for names of 4 or more characters) or the
// reflected array size is above 1; endsWithZeroIndex, when given, tells the former.
bool IsArrayParameterName(const char* name, size_t nameLength, int32_t arraySize, bool* endsWithZeroIndex);

// False when the name is no structure-member name ("base[i].member" or "baseArray.member").
// Otherwise true with either the structure name, member name and index filled, or the error
// text set (nested arrays, an index that is no number).
bool ParseStructParameterName(const char* name, core::string& structName, core::string& memberName, int32_t& index, core::string& error);
