// The texts of the kit's result codes: one per code from 0 to 95.
#include "Platform/AudioKit/AudioKit.h"

namespace
{
// A text belongs to its code by position alone: the numbers at the line ends are only comments,
// and the compiler doesn't check them. Adding or removing a line in the middle shifts the text of
// each later code, so a code without a message of its own keeps a numbered filler that holds its
// place. For example, code 23 picks the twenty-fourth entry, "The file was not found.". The array
// size comes from FMOD_RESULT_TEXT_COUNT, not from the list: more texts than the count fail to
// compile, while fewer compile and leave null pointers at the tail, so the count and the list must
// change together.
const char* const kResultTexts[FMOD_RESULT_TEXT_COUNT] = {
    "No errors.",                                                                     // 0
    "Audio kit error 1 (not raised by this kit).",                                    // 1
    "Audio kit error 2 (not raised by this kit).",                                    // 2
    "Audio kit error 3 (not raised by this kit).",                                    // 3
    "Audio kit error 4 (not raised by this kit).",                                    // 4
    "Audio kit error 5 (not raised by this kit).",                                    // 5
    "Audio kit error 6 (not raised by this kit).",                                    // 6
    "Audio kit error 7 (not raised by this kit).",                                    // 7
    "Audio kit error 8 (not raised by this kit).",                                    // 8
    "Audio kit error 9 (not raised by this kit).",                                    // 9
    "No free channel is left to play the sound on.",                                  // 10
    "Audio kit error 11 (not raised by this kit).",                                   // 11
    "Audio kit error 12 (not raised by this kit).",                                   // 12
    "Audio kit error 13 (not raised by this kit).",                                   // 13
    "Audio kit error 14 (not raised by this kit).",                                   // 14
    "Audio kit error 15 (not raised by this kit).",                                   // 15
    "Audio kit error 16 (not raised by this kit).",                                   // 16
    "Audio kit error 17 (not raised by this kit).",                                   // 17
    "Audio kit error 18 (not raised by this kit).",                                   // 18
    "The file cannot be read, or its data is cut short.",                             // 19
    "Audio kit error 20 (not raised by this kit).",                                   // 20
    "Audio kit error 21 (not raised by this kit).",                                   // 21
    "The file ended before the bytes asked for.",                                     // 22
    "The file was not found.",                                                        // 23
    "Audio kit error 24 (not raised by this kit).",                                   // 24
    "The data is of a kind the audio kit does not decode.",                           // 25
    "Audio kit error 26 (not raised by this kit).",                                   // 26
    "Audio kit error 27 (not raised by this kit).",                                   // 27
    "Audio kit error 28 (not raised by this kit).",                                   // 28
    "Audio kit error 29 (not raised by this kit).",                                   // 29
    "Audio kit error 30 (not raised by this kit).",                                   // 30
    "Audio kit error 31 (not raised by this kit).",                                   // 31
    "Audio kit error 32 (not raised by this kit).",                                   // 32
    "The object the callback works on is missing.",                                   // 33
    "Audio kit error 34 (not raised by this kit).",                                   // 34
    "Audio kit error 35 (not raised by this kit).",                                   // 35
    "The handle names a channel that no longer plays or an object already released.", // 36
    "An argument is out of range or missing.",                                        // 37
    "The call is only allowed before the system is initialised.",                     // 38
    "Audio kit error 39 (not raised by this kit).",                                   // 39
    "The chosen output could not be started.",                                        // 40
    "The call needs an initialised system.",                                          // 41
    "Audio kit error 42 (not raised by this kit).",                                   // 42
    "Not enough memory.",                                                             // 43
    "Audio kit error 44 (not raised by this kit).",                                   // 44
    "Audio kit error 45 (not raised by this kit).",                                   // 45
    "Audio kit error 46 (not raised by this kit).",                                   // 46
    "Audio kit error 47 (not raised by this kit).",                                   // 47
    "Audio kit error 48 (not raised by this kit).",                                   // 48
    "Audio kit error 49 (not raised by this kit).",                                   // 49
    "Audio kit error 50 (not raised by this kit).",                                   // 50
    "Audio kit error 51 (not raised by this kit).",                                   // 51
    "Audio kit error 52 (not raised by this kit).",                                   // 52
    "Audio kit error 53 (not raised by this kit).",                                   // 53
    "The sound is still being opened.",                                               // 54
    "Audio kit error 55 (not raised by this kit).",                                   // 55
    "Audio kit error 56 (not raised by this kit).",                                   // 56
    "Audio kit error 57 (not raised by this kit).",                                   // 57
    "Audio kit error 58 (not raised by this kit).",                                   // 58
    "Audio kit error 59 (not raised by this kit).",                                   // 59
    "Error initializing output device, or a handle names no registered unit.",        // 60
    "Audio kit error 61 (not raised by this kit).",                                   // 61
    "Audio kit error 62 (not raised by this kit).",                                   // 62
    "Audio kit error 63 (not raised by this kit).",                                   // 63
    "Audio kit error 64 (not raised by this kit).",                                   // 64
    "Audio kit error 65 (not raised by this kit).",                                   // 65
    "Audio kit error 66 (not raised by this kit).",                                   // 66
    "Audio kit error 67 (not raised by this kit).",                                   // 67
    "Audio kit error 68 (not raised by this kit).",                                   // 68
    "Audio kit error 69 (not raised by this kit).",                                   // 69
    "Audio kit error 70 (not raised by this kit).",                                   // 70
    "Audio kit error 71 (not raised by this kit).",                                   // 71
    "Audio kit error 72 (not raised by this kit).",                                   // 72
    "Audio kit error 73 (not raised by this kit).",                                   // 73
    "Audio kit error 74 (not raised by this kit).",                                   // 74
    "Audio kit error 75 (not raised by this kit).",                                   // 75
    "Audio kit error 76 (not raised by this kit).",                                   // 76
    "Audio kit error 77 (not raised by this kit).",                                   // 77
    "Audio kit error 78 (not raised by this kit).",                                   // 78
    "Audio kit error 79 (not raised by this kit).",                                   // 79
    "The audio kit does not offer this operation.",                                   // 80
    "A callback of the caller answered an error.",                                    // 81
    "Audio kit error 82 (not raised by this kit).",                                   // 82
    "Audio kit error 83 (not raised by this kit).",                                   // 83
    "Audio kit error 84 (not raised by this kit).",                                   // 84
    "Audio kit error 85 (not raised by this kit).",                                   // 85
    "Audio kit error 86 (not raised by this kit).",                                   // 86
    "Audio kit error 87 (not raised by this kit).",                                   // 87
    "Audio kit error 88 (not raised by this kit).",                                   // 88
    "Audio kit error 89 (not raised by this kit).",                                   // 89
    "Audio kit error 90 (not raised by this kit).",                                   // 90
    "Audio kit error 91 (not raised by this kit).",                                   // 91
    "Audio kit error 92 (not raised by this kit).",                                   // 92
    "Audio kit error 93 (not raised by this kit).",                                   // 93
    "Audio kit error 94 (not raised by this kit).",                                   // 94
    "Audio kit error 95 (not raised by this kit).",                                   // 95
};
}

// Turns a result code into a text by a plain table lookup. It reads only constant data, so it
// takes no system lock and needs no initialised system, and it can be called from any thread or
// from inside a callback. The pointer returned refers to a string literal that lasts for the whole
// program: the caller neither frees it nor writes to it, and a later call doesn't overwrite it. A
// filler text still carries its code's number, but the fallback for codes outside the table
// doesn't, so a caller that wants to report such a code has to print the number itself.
const char* FMOD_ErrorString(FMOD_RESULT result)
{
    // Both bounds are tested before the table is indexed, because a value cast from an integer can
    // lie outside the named codes. The conditional operator evaluates the subscript only when both
    // tests pass, so an outside value never touches the array. Code 0 passes and gives "No
    // errors.", and 37 gives "An argument is out of range or missing.". A value of -1, or one
    // equal to FMOD_RESULT_TEXT_COUNT, gives "Unknown error."; the upper test is a strict
    // less-than because the last valid index is the count minus one. The range test doesn't look
    // at the entry itself, so it relies on each slot of the table having a text.
    return result >= 0 && result < FMOD_RESULT_TEXT_COUNT ? kResultTexts[result] : "Unknown error.";
}
