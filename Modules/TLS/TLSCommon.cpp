// What the TLS table's units share: error states, references, flag mapping, the verification
// profile and the process's random generator.
#include <mbedtls/x509.h>
#include "Modules/TLS/TLSObjects.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<tls::SharedRandom> s_SharedRandom(kMemSecure, 16, "TLS", "SharedRandom");

// In order: the allowed hashes, key types and curves, then the least RSA bits. A certificate that
// breaks them gets library flags such as MBEDTLS_X509_BADCERT_BAD_MD, which MapVerifyFlags reports
// as kTLSVerifyUnknownError.
const mbedtls_x509_crt_profile kProfile = {
    MBEDTLS_X509_ID_FLAG(MBEDTLS_MD_SHA224) | MBEDTLS_X509_ID_FLAG(MBEDTLS_MD_SHA256) | MBEDTLS_X509_ID_FLAG(MBEDTLS_MD_SHA384) |
        MBEDTLS_X509_ID_FLAG(MBEDTLS_MD_SHA512),
    0x0FFFFFFF,
    0x0FFFFFFF,
    2048,
};
}

namespace tls
{
bool IsValid(const TLSErrorState* state)
{
    return state != nullptr && state->magic == kTLSErrorStateMagic && state->code == kTLSErrorNone;
}

void Raise(TLSErrorState* state, uint32_t code, int64_t libraryError)
{
    // A later failure changes neither field, so code and reserved describe the same first error.
    if (state == nullptr || state->magic != kTLSErrorStateMagic || state->code != kTLSErrorNone)
        return;
    state->code = code;
    state->reserved = libraryError;
}

const mbedtls_x509_crt* ChainOf(TLSCertificateListRef ref)
{
    if (ref.handle == kTLSInvalidHandle || ref.handle == 0)
        return nullptr;
    const auto* list = reinterpret_cast<const mbedtls_x509_crt*>(ref.handle);
    // An initialised list with nothing parsed into it has a null raw.p, so SharedRandom's
    // emptyList counts as no chain too.
    return list->raw.p != nullptr ? list : nullptr;
}

const mbedtls_x509_crt* CertificateOf(TLSCertificateRef ref)
{
    return ChainOf(TLSCertificateListRef{ref.handle});
}

TLSCertificateRef RefOf(const mbedtls_x509_crt* certificate)
{
    return {certificate != nullptr ? reinterpret_cast<uintptr_t>(certificate) : kTLSInvalidHandle};
}

TLSCertificateListRef ListRefOf(const mbedtls_x509_crt* list)
{
    return {list != nullptr ? reinterpret_cast<uintptr_t>(list) : kTLSInvalidHandle};
}

uint32_t MapVerifyFlags(uint32_t library)
{
    // These four bits have the same values in TLSVerifyFlags, so they pass unchanged.
    constexpr uint32_t kCopied =
        MBEDTLS_X509_BADCERT_EXPIRED | MBEDTLS_X509_BADCERT_REVOKED | MBEDTLS_X509_BADCERT_CN_MISMATCH | MBEDTLS_X509_BADCERT_NOT_TRUSTED;
    constexpr uint32_t kNotVerified = MBEDTLS_X509_BADCERT_MISSING | MBEDTLS_X509_BADCERT_SKIP_VERIFY;
    uint32_t flags = library & kCopied;
    if ((library & kNotVerified) != 0)
        flags |= kTLSVerifyNotVerified;
    // Whatever has no flag of its own is still reported: 0x248 (not trusted 0x8, missing 0x40, not
    // yet valid 0x200) becomes 0x88000008.
    if ((library & ~(kCopied | kNotVerified)) != 0)
        flags |= kTLSVerifyUnknownError;
    return flags;
}

const mbedtls_x509_crt_profile& VerificationProfile()
{
    return kProfile;
}

SharedRandom::SharedRandom()
{
    mbedtls_x509_crt_init(&emptyList);
    mbedtls_entropy_init(&entropy);
    mbedtls_ctr_drbg_init(&drbg);
    // The generator keeps the pointer to entropy for later reseeding, so this object must stay at
    // its address. A constructor has no return value, so seedResult holds the outcome, 0 on
    // success.
    seedResult = mbedtls_ctr_drbg_seed(&drbg, mbedtls_entropy_func, &entropy, nullptr, 0);
}

SharedRandom::~SharedRandom()
{
    // Freed before entropy, which it refers to.
    mbedtls_ctr_drbg_free(&drbg);
    mbedtls_entropy_free(&entropy);
    mbedtls_x509_crt_free(&emptyList);
}

SharedRandom& GetSharedRandom()
{
    return *s_SharedRandom;
}
}
