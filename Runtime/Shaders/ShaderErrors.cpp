/*
 * Keeps shader messages in one ordered set, whose comparison both sorts them and decides which
 * count as repeats.
 */
#include "Runtime/Shaders/ShaderErrors.h"
#include <cstring>

bool ShaderErrors::Error::operator<(const Error& other) const
{
    if (warning != other.warning)
        return warning < other.warning;
    if (const int order = std::strcmp(file.c_str(), other.file.c_str()); order != 0)
        return order < 0;
    if (platform != other.platform)
        return platform < other.platform;
    if (line != other.line)
        return line < other.line;
    return std::strcmp(message.c_str(), other.message.c_str()) < 0;
}

void ShaderErrors::AddError(const char* message, int32_t platform, bool warning)
{
    Error error;
    error.message = message;
    error.platform = platform;
    error.warning = warning;
    Add(error);
}

bool ShaderErrors::Add(const Error& error)
{
    return m_Errors.insert(error).second;
}

// Errors sort before warnings, so the first record settles it: if that one is a warning, no error
// is held.
bool ShaderErrors::HasErrors() const
{
    return !m_Errors.empty() && !m_Errors.begin()->warning;
}
