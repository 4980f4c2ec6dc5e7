#pragma once
// PEM blocks in outside text: "-----BEGIN TYPE-----", Base64 lines, "-----END TYPE-----". The
// text need not end in NUL; nothing is read past its length.
#include <cstddef>
#include <cstdint>

struct PemBlock
{
    // Where "-----BEGIN " starts and where the Base64 text starts and ends (at the line feed before
    // "-----END "); next is where the search for a following block goes on.
    size_t begin = 0;
    size_t dataBegin = 0;
    size_t dataEnd = 0;
    size_t next = 0;
    // Whether a BEGIN line was found (also when its END line is missing).
    bool foundBegin = false;
    // The text after "-----BEGIN " up to the next '-', at most kTypeMax characters of it.
    static constexpr size_t kTypeMax = 32;
    char type[kTypeMax + 1] = {};
};

// The first block whose BEGIN line starts at or after from. False when there is no BEGIN line, or
// it has no END line after it (block.next is then past the BEGIN line, or the text's length).
bool FindPemBlock(const char* text, size_t length, size_t from, PemBlock& block);
// Whether the text holds nothing but white space (space, tab, line breaks, vertical tab, form feed).
bool IsPemWhiteSpace(const char* text, size_t length);
