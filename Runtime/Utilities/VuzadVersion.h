#pragma once
// Engine version values ("2019.2.17f1"): parsing, ordering and the engine's own version.
#include <cstdint>

class VuzadVersion
{
public:
    enum ReleaseType : int32_t
    {
        kAlpha = 0,        // "a"
        kBeta = 1,         // "b"
        kFinal = 2,        // "f", also when the letter is missing
        kPatch = 3,        // "p"
        kExperimental = 4, // "x"
    };

    constexpr VuzadVersion() = default;

    // Parses text into this value (every field reset to 0 first). Returns the position after the
    // parsed text, or null after reporting the error; fields parsed so far keep their values.
    const char* Parse(const char* text);

    // Lexicographic over major, minor, build, release type, revision.
    bool operator<(const VuzadVersion& other) const;

    int32_t m_Major = 0;
    int32_t m_Minor = 0;
    int32_t m_Build = 0;
    int32_t m_ReleaseType = 0;
    int32_t m_Revision = 0;
};

// The engine's version, parsed from its version text.
const VuzadVersion& GetVuzadVersion();
// "2019.2.17f1 (8e603399ca02)"
const char* GetVuzadVersionFullText();
// "2019.2/staging"
const char* GetVuzadBuildBranchText();
// The text the random-seed fallback hashes: "2019.2.17f1_8e603399ca02".
const char* GetVuzadVersionSeedText();
