#pragma once
// The web error codes a request ends with (0 and 1 mean no error; the first code of 2 or more
// wins) and their texts.
#include <cstdint>

enum WebError : int32_t
{
    kWebErrorNone = 0,
    kWebErrorUnknown = 2,
    kWebErrorBackendInitialization = 3,
    kWebErrorMalformedURL = 5,
    kWebErrorCannotResolveProxy = 6,
    kWebErrorCannotResolveHost = 7,
    kWebErrorCannotConnect = 8,
    kWebErrorHTTPError = 10,
    kWebErrorWriteFailed = 11,
    kWebErrorReadFailed = 12,
    kWebErrorOutOfMemory = 13,
    kWebErrorTimeout = 14,
    kWebErrorSSLConnect = 16,
    kWebErrorAborted = 17,
    kWebErrorRedirectLimitExceeded = 18,
    kWebErrorNoResponse = 19,
    kWebErrorSSLNotSupported = 20,
    kWebErrorSSLCertificate = 23,
    kWebErrorContentEncoding = 26,
    kWebErrorLoginFailed = 27,
    kWebErrorRedirectLimitInvalid = 29,
    kWebErrorInvalidRedirect = 30,
    kWebErrorCannotModifyRequest = 31,
    kWebErrorHeaderNameContainsInvalidCharacters = 32,
    kWebErrorHeaderValueContainsInvalidCharacters = 33,
    kWebErrorCannotOverrideSystemHeaders = 34,
    kWebErrorAlreadySent = 35,
    kWebErrorInvalidMethod = 36,
    kWebErrorNoInternetConnection = 38,
};

// Whether a code is an error (2 or more).
inline bool IsWebError(int64_t code)
{
    return code >= 2;
}

// The text of codes 2 to 38, null for every other code.
const char* GetWebErrorString(int64_t code);
