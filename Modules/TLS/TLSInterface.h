#pragma once
// The TLS provider table: certificates, private keys, chain verification (against the platform
// trust store or an explicit CA list) and TLS sessions over a caller's byte stream, as 31 plain
// functions behind two header words. Built once by the TLS module and handed to the scripting
// runtime. The cryptography and the protocol are mbedTLS's.
//
// Every operation takes a TLSErrorState: it works only when the state is valid (right magic,
// code 0), otherwise it does nothing and returns its failure value (null, 0, the invalid handle,
// all ones). The first error raised wins. No operation throws or aborts.
#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kTLSErrorStateMagic = 0x06CBFAC7;

enum TLSErrorCode : uint32_t
{
    kTLSErrorNone = 0,
    kTLSErrorInvalidArgument = 1,
    kTLSErrorInvalidFormat = 2,
    kTLSErrorInvalidPassword = 3,
    // No completed handshake.
    kTLSErrorInvalidState = 4,
    kTLSErrorBufferTooSmall = 5,
    // A library failure; the state's reserved word keeps the library's number.
    kTLSErrorInternal = 7,
    kTLSErrorNotEnoughRandomness = 9,
    kTLSErrorStreamClosed = 10,
    // The stream cannot proceed now; call again later.
    kTLSErrorWouldBlock = 0x100001,
    kTLSErrorVerifyFatal = 0x100004,
};

struct TLSErrorState
{
    uint32_t magic;
    uint32_t code;
    // The library's raw error number, when there is one.
    int64_t reserved;
};
static_assert(sizeof(TLSErrorState) == 16);

// Verification result flags.
enum TLSVerifyFlags : uint32_t
{
    kTLSVerifySuccess = 0,
    kTLSVerifyExpired = 0x1,
    kTLSVerifyRevoked = 0x2,
    kTLSVerifyNameMismatch = 0x4,
    kTLSVerifyNotTrusted = 0x8,
    kTLSVerifyUnknownError = 0x08000000,
    kTLSVerifyNotVerified = 0x80000000,
    kTLSVerifyFatalError = 0xFFFFFFFF,
};

// Protocol versions: 0 TLS 1.0, 1 TLS 1.1, 2 TLS 1.2; 3 unknown.
enum TLSProtocol : uint32_t
{
    kTLSProtocolTLS10 = 0,
    kTLSProtocolTLS11 = 1,
    kTLSProtocolTLS12 = 2,
    kTLSProtocolUnknown = 3,
};

struct TLSProtocolRange
{
    uint32_t min;
    uint32_t max;
};

// The invalid handle and the value of a reference to nothing.
inline constexpr uintptr_t kTLSInvalidHandle = 1;
// The cipher suite of no (or an unknown) suite.
inline constexpr uint32_t kTLSInvalidCipherSuite = 0xFFFFFF;

// Objects the table creates and frees.
struct TLSKey;
struct TLSCertificateList;
struct TLSContext;

// References: the object's address, or kTLSInvalidHandle.
struct TLSKeyRef
{
    uintptr_t handle;
};
struct TLSCertificateRef
{
    uintptr_t handle;
};
struct TLSCertificateListRef
{
    uintptr_t handle;
};

// The caller's byte stream. A callback that cannot proceed now raises kTLSErrorWouldBlock and
// returns 0; a read of 0 without an error is the end of the stream.
struct TLSStreamCallbacks
{
    size_t (*read)(void* userData, uint8_t* buffer, size_t capacity, TLSErrorState* state);
    size_t (*write)(void* userData, const uint8_t* bytes, size_t length, TLSErrorState* state);
    void* userData;
};

// Judges one certificate of a chain being verified: its flags in, the result's flags out.
typedef uint32_t (*TLSCertificateVerifyCallback)(void* userData, TLSCertificateRef certificate, uint32_t flags, TLSErrorState* state);
// Replaces a context's default verification of the peer's chain: the result's flags.
typedef uint32_t (*TLSVerifyCallback)(void* userData, TLSCertificateListRef chain, TLSErrorState* state);
// Supplies an own certificate chain and key for a server name (a server's name indication, or the
// server's name when a server asks a client for its certificate).
typedef void (*TLSCertificateCallback)(void* userData, TLSContext* context, const char* serverName, size_t nameLength,
                                       TLSCertificateListRef* outCertificate, TLSKeyRef* outKey, TLSErrorState* state);
// Receives the library's debug text.
typedef void (*TLSTraceCallback)(void* userData, TLSContext* context, const char* text, size_t length);

struct TLSInterface
{
    uintptr_t invalidHandle;
    TLSProtocolRange defaultProtocolRange;

    TLSErrorState (*CreateErrorState)();
    void (*RaiseError)(TLSErrorState* state, uint32_t code);
    TLSKeyRef (*GetKeyRef)(TLSKey* key, TLSErrorState* state);
    TLSKey* (*ParseKeyDer)(const uint8_t* bytes, size_t length, const char* password, size_t passwordLength, TLSErrorState* state);
    TLSKey* (*ParseKeyPem)(const char* text, size_t length, const char* password, size_t passwordLength, TLSErrorState* state);
    void (*FreeKey)(TLSKey* key);
    size_t (*ExportCertificateDer)(TLSCertificateRef certificate, uint8_t* buffer, size_t capacity, TLSErrorState* state);
    TLSCertificateListRef (*GetCertificateListRef)(TLSCertificateList* list, TLSErrorState* state);
    TLSCertificateRef (*GetCertificateAt)(TLSCertificateListRef list, size_t index, TLSErrorState* state);
    TLSCertificateList* (*CreateCertificateList)(TLSErrorState* state);
    void (*AppendCertificate)(TLSCertificateList* list, TLSCertificateRef certificate, TLSErrorState* state);
    void (*AppendCertificateDer)(TLSCertificateList* list, const uint8_t* bytes, size_t length, TLSErrorState* state);
    size_t (*AppendCertificatePem)(TLSCertificateList* list, const char* text, size_t length, TLSErrorState* state);
    void (*FreeCertificateList)(TLSCertificateList* list);
    uint32_t (*VerifyWithDefaultTrust)(TLSCertificateListRef chain, const char* expectedName, size_t nameLength,
                                       TLSCertificateVerifyCallback callback, void* userData, TLSErrorState* state);
    uint32_t (*VerifyWithExplicitCA)(TLSCertificateListRef chain, TLSCertificateListRef ca, const char* expectedName, size_t nameLength,
                                     TLSCertificateVerifyCallback callback, void* userData, TLSErrorState* state);
    TLSContext* (*CreateServerContext)(TLSProtocolRange range, TLSStreamCallbacks stream, TLSCertificateListRef ownChain, TLSKeyRef ownKey,
                                       TLSErrorState* state);
    TLSContext* (*CreateClientContext)(TLSProtocolRange range, TLSStreamCallbacks stream, const char* serverName, size_t nameLength,
                                       TLSErrorState* state);
    void (*RequireClientAuthentication)(TLSContext* context, TLSCertificateListRef ca, TLSErrorState* state);
    void (*SetCertificateCallback)(TLSContext* context, TLSCertificateCallback callback, void* userData, TLSErrorState* state);
    void (*SetTraceCallback)(TLSContext* context, TLSTraceCallback callback, void* userData, TLSErrorState* state);
    void (*SetVerifyCallback)(TLSContext* context, TLSVerifyCallback callback, void* userData, TLSErrorState* state);
    void (*SetSupportedCipherSuites)(TLSContext* context, const uint32_t* suites, size_t count, TLSErrorState* state);
    uint32_t (*GetCipherSuite)(TLSContext* context, TLSErrorState* state);
    uint32_t (*GetProtocol)(TLSContext* context, TLSErrorState* state);
    uint32_t (*ProcessHandshake)(TLSContext* context, TLSErrorState* state);
    size_t (*Read)(TLSContext* context, uint8_t* buffer, size_t length, TLSErrorState* state);
    size_t (*Write)(TLSContext* context, const uint8_t* bytes, size_t length, TLSErrorState* state);
    void (*NotifyClose)(TLSContext* context, TLSErrorState* state);
    void (*FreeContext)(TLSContext* context);
    void (*GenerateRandomBytes)(uint8_t* buffer, size_t length, TLSErrorState* state);
};

// The table, built on the first call and never rebuilt.
const TLSInterface& GetTLSInterface();
