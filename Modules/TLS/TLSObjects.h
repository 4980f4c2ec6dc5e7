#pragma once
// The objects behind the TLS provider table's handles (label "Secure"), and the helpers the
// table's units share. Only the TLS module's own units include this.
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/pk.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>
#include "Modules/TLS/TLSInterface.h"

struct TLSKey
{
    mbedtls_pk_context pk;
};

struct TLSCertificateList
{
    mbedtls_x509_crt crt;
};

struct TLSContext
{
    mbedtls_ssl_context ssl;
    mbedtls_ssl_config config;
    TLSStreamCallbacks stream = {};
    char* serverName = nullptr;
    size_t serverNameLength = 0;
    bool isServer = false;
    TLSCertificateCallback certificateCallback = nullptr;
    void* certificateUserData = nullptr;
    TLSVerifyCallback verifyCallback = nullptr;
    void* verifyUserData = nullptr;
    TLSTraceCallback traceCallback = nullptr;
    void* traceUserData = nullptr;
    uint32_t verifyResult = kTLSVerifyNotVerified;
    // The states the stream adapters hand to the read and write callbacks.
    TLSErrorState readState = {};
    TLSErrorState writeState = {};
    bool handshakeDone = false;
    bool closed = false;
    // The chain last offered for verification (the library's, valid during the handshake).
    const mbedtls_x509_crt* lastChain = nullptr;
    mbedtls_x509_crt ownCertificates;
    mbedtls_pk_context ownKey;
    mbedtls_x509_crt trustedClients;
    int* cipherSuites = nullptr;
};

namespace tls
{
// True when the state may be worked with: non-null, the right magic, no error yet.
bool IsValid(const TLSErrorState* state);
// Sets code and the library's number on a state of the right magic when no error is set yet (the
// first error wins).
void Raise(TLSErrorState* state, uint32_t code, int64_t libraryError = 0);
// A certificate node of a list that holds a certificate; null for the invalid handle or an empty list.
const mbedtls_x509_crt* CertificateOf(TLSCertificateRef ref);
const mbedtls_x509_crt* ChainOf(TLSCertificateListRef ref);
TLSCertificateRef RefOf(const mbedtls_x509_crt* certificate);
TLSCertificateListRef ListRefOf(const mbedtls_x509_crt* list);
// Library verification flags as the table's flags.
uint32_t MapVerifyFlags(uint32_t libraryFlags);
// The fixed verification profile: SHA-224 and up, any key type and curve, RSA of 2048 bits or more.
const mbedtls_x509_crt_profile& VerificationProfile();

uint32_t VerifyWithDefaultTrust(TLSCertificateListRef chain, const char* expectedName, size_t nameLength, TLSCertificateVerifyCallback callback,
                                void* userData, TLSErrorState* state);
uint32_t VerifyWithExplicitCA(TLSCertificateListRef chain, TLSCertificateListRef ca, const char* expectedName, size_t nameLength,
                              TLSCertificateVerifyCallback callback, void* userData, TLSErrorState* state);

// The process's random generator and the empty list every context starts with as its CA chain.
struct SharedRandom
{
    SharedRandom();
    ~SharedRandom();
    mbedtls_x509_crt emptyList;
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context drbg;
    int seedResult = 0;
};
SharedRandom& GetSharedRandom();

// The provider table's functions in their order.
TLSInterface BuildInterface();
}
