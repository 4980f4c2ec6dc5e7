/*
 * Parses version texts, orders the values and serves the engine's own version. Parse passes a
 * cursor through ParseNumber and ParseSeparator in turn; each returns the next position, or null
 * once ReportUnexpected has logged the problem, and a null stops the chain.
 */
#include "Runtime/Utilities/VuzadVersion.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
const char* const kVersionText = "2019.2.17f1";

const char* ReportUnexpected(const char* expected, char got)
{
    // The null returned below is what the parsing helpers hand on as their failure result.
    VZ_REPORT(kModeError, "Invalid version provided - %s or end of string expected, got %c", expected, got);
    return nullptr;
}

// At the end of the text nothing is consumed; a '.' is skipped.
const char* ParseSeparator(const char* p)
{
    if (*p == 0)
        return p;
    if (*p == '.')
        return p + 1;
    return ReportUnexpected("separator (.)", *p);
}

// A run of decimal digits; 0 at the end of the text. Accumulated unsigned so long runs wrap
// instead of overflowing.
const char* ParseNumber(const char* p, int32_t& out)
{
    if (*p == 0)
    {
        out = 0;
        return p;
    }
    if (*p < '0' || *p > '9')
        return ReportUnexpected("number digit(0 - 9)", *p);
    uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = value * 10u + uint32_t(*p - '0');
    out = int32_t(value);
    return p;
}
}

const char* VuzadVersion::Parse(const char* text)
{
    *this = VuzadVersion();
    const char* p = ParseNumber(text, m_Major);
    if (p != nullptr)
        p = ParseSeparator(p);
    if (p != nullptr)
        p = ParseNumber(p, m_Minor);
    if (p != nullptr)
        p = ParseSeparator(p);
    if (p != nullptr)
        p = ParseNumber(p, m_Build);
    if (p == nullptr)
        return nullptr;

    // Reached at the end of a short text too: "2019.2" leaves build at 0, finds the terminator
    // here and becomes a final release with revision 0.
    switch (*p)
    {
        case 0: m_ReleaseType = kFinal; return p;
        case 'a':
        case 'A': m_ReleaseType = kAlpha; break;
        case 'b':
        case 'B': m_ReleaseType = kBeta; break;
        case 'f':
        case 'F': m_ReleaseType = kFinal; break;
        case 'p':
        case 'P': m_ReleaseType = kPatch; break;
        case 'x':
        // No revision is read after an x, so "2019.2.17x7" stops in front of the 7.
        case 'X': m_ReleaseType = kExperimental; return p + 1;
        default: return ReportUnexpected("release type(a|b|f|p|x)", *p);
    }
    return ParseNumber(p + 1, m_Revision);
}

bool VuzadVersion::operator<(const VuzadVersion& other) const
{
    // The order of the entries is the order of significance. Release type precedes revision, so
    // 2019.2.17b5 sorts before 2019.2.17f1.
    const int32_t left[] = {m_Major, m_Minor, m_Build, m_ReleaseType, m_Revision};
    const int32_t right[] = {other.m_Major, other.m_Minor, other.m_Build, other.m_ReleaseType, other.m_Revision};
    for (int i = 0; i < 5; ++i)
    {
        if (left[i] != right[i])
            return left[i] < right[i];
    }
    return false;
}

const VuzadVersion& GetVuzadVersion()
{
    // Parsed on the first call; the language runs this initialisation once even when threads race
    // to it.
    static const VuzadVersion version = [] {
        VuzadVersion parsed;
        parsed.Parse(kVersionText);
        return parsed;
    }();
    return version;
}

const char* GetVuzadVersionFullText()
{
    return "2019.2.17f1 (8e603399ca02)";
}

const char* GetVuzadBuildBranchText()
{
    return "2019.2/staging";
}

const char* GetVuzadVersionSeedText()
{
    return "2019.2.17f1_8e603399ca02";
}
