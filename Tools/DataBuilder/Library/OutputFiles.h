#pragma once
// Writing a set of output files so that a crash cannot leave any of them half-written: every file
// is first written in full to a temporary file beside its place and flushed to disk, and only
// when all of them are, each replaces its target by a rename.
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

struct OutputFile
{
    core::string name; // the file name inside the folder, possibly in a subfolder ("Sub/name")
    dynamic_array<uint8_t> bytes;
};

// Writes the files into folder, which is made when missing. False after an error report; when a
// temporary file cannot be written, no target has been touched and no temporary file is left.
bool WriteOutputFiles(const core::string& folder, const OutputFile* files, size_t count);
