#pragma once
// The errors and warnings found in a shader's programs, kept ordered (warnings after errors, then
// by file, platform, line and message) and without repeats: a record equal to one held in those
// five is not added again.
#include <cstdint>
#include <set>
#include "Runtime/Core/Containers/String.h"

class ShaderErrors
{
public:
    struct Error
    {
        core::string message;
        core::string messageDetails;
        core::string file;
        int32_t line = -1;
        int32_t platform = 0;
        bool warning = false;
        bool programError = false;

        bool operator<(const Error& other) const;
    };

    // A record of the message for the platform with no details, no file and line -1.
    void AddError(const char* message, int32_t platform, bool warning);
    // False when an equal record is held already.
    bool Add(const Error& error);
    const std::set<Error>& GetErrors() const { return m_Errors; }
    bool IsEmpty() const { return m_Errors.empty(); }
    bool HasErrors() const;
    void Clear() { m_Errors.clear(); }

private:
    std::set<Error> m_Errors;
};
