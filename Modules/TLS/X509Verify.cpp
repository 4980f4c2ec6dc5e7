// Chain verification: against an explicit CA list with the library, and against the platform trust
// store through the certificate-trust stand-in, which decides which anchor the library verifies
// the chain against.
#include <mbedtls/x509.h>
#include <cstring>
#include <memory>
#include <vector>
#include "Modules/TLS/TLSObjects.h"
#include "Modules/TLS/TLSTempBuffer.h"
#include "Platform/Security/Security.h"

namespace
{
struct VerifyAdapterData
{
    TLSCertificateVerifyCallback callback;
    void* userData;
    TLSErrorState* state;
    uint32_t lastResult;
};

// Called by the library at each certificate of the chain: the caller's judgement replaces the
// library's flags, and any non-zero result or error fails the library's check.
int VerifyAdapter(void* data, mbedtls_x509_crt* certificate, int, uint32_t* flags)
{
    auto& adapter = *static_cast<VerifyAdapterData*>(data);
    adapter.lastResult = adapter.callback(adapter.userData, tls::RefOf(certificate), tls::MapVerifyFlags(*flags), adapter.state);
    *flags = adapter.lastResult != 0 || !tls::IsValid(adapter.state) ? MBEDTLS_X509_BADCERT_OTHER : 0;
    return 0;
}

// Every certificate of the list, as the stand-in's certificates; empty when one does not convert.
std::vector<std::shared_ptr<SecCertificate>> PlatformCertificates(const mbedtls_x509_crt* chain)
{
    std::vector<std::shared_ptr<SecCertificate>> certificates;
    for (const mbedtls_x509_crt* c = chain; c != nullptr && c->raw.p != nullptr; c = c->next)
    {
        auto certificate = SecCertificate::CreateWithData(c->raw.p, c->raw.len);
        if (certificate == nullptr)
            return {};
        certificates.push_back(std::move(certificate));
    }
    return certificates;
}

bool InChain(const mbedtls_x509_crt* chain, const SecCertificate& certificate)
{
    const std::vector<uint8_t>& der = certificate.CopyData();
    for (const mbedtls_x509_crt* c = chain; c != nullptr && c->raw.p != nullptr; c = c->next)
        if (c->raw.len == der.size() && std::memcmp(c->raw.p, der.data(), der.size()) == 0)
            return true;
    return false;
}
}

namespace tls
{
uint32_t VerifyWithExplicitCA(TLSCertificateListRef chainRef, TLSCertificateListRef caRef, const char* expectedName, size_t nameLength,
                              TLSCertificateVerifyCallback callback, void* userData, TLSErrorState* state)
{
    if (!IsValid(state))
        return kTLSVerifyFatalError;
    const mbedtls_x509_crt* chain = ChainOf(chainRef);
    const mbedtls_x509_crt* ca = caRef.handle != kTLSInvalidHandle ? reinterpret_cast<const mbedtls_x509_crt*>(caRef.handle) : nullptr;
    if (chain == nullptr || ca == nullptr)
    {
        Raise(state, kTLSErrorInvalidArgument);
        return kTLSVerifyFatalError;
    }
    // A length of all ones (or no name) means no name check.
    const bool checkName = expectedName != nullptr && nameLength != SIZE_MAX;
    TLSTempBuffer name(checkName ? nameLength + 1 : 1);
    if (name.Data() == nullptr)
    {
        Raise(state, kTLSErrorInternal);
        return kTLSVerifyFatalError;
    }
    if (checkName)
    {
        std::memcpy(name.Data(), expectedName, nameLength);
        name.Data()[nameLength] = 0;
    }
    VerifyAdapterData adapter{callback, userData, state, 0};
    uint32_t libraryFlags = 0;
    const int result = mbedtls_x509_crt_verify_with_profile(const_cast<mbedtls_x509_crt*>(chain),
                                                            const_cast<mbedtls_x509_crt*>(ca),
                                                            nullptr,
                                                            &VerificationProfile(),
                                                            checkName ? reinterpret_cast<const char*>(name.Data()) : nullptr,
                                                            &libraryFlags,
                                                            callback != nullptr ? &VerifyAdapter : nullptr,
                                                            &adapter);
    if (result != 0 && result != MBEDTLS_ERR_X509_CERT_VERIFY_FAILED)
        Raise(state, kTLSErrorInternal, result);
    const uint32_t flags = callback != nullptr ? adapter.lastResult : MapVerifyFlags(libraryFlags);
    if (flags == kTLSVerifyFatalError)
        Raise(state, kTLSErrorVerifyFatal);
    return IsValid(state) ? flags : kTLSVerifyFatalError;
}

uint32_t VerifyWithDefaultTrust(TLSCertificateListRef chainRef, const char* expectedName, size_t nameLength, TLSCertificateVerifyCallback callback,
                                void* userData, TLSErrorState* state)
{
    if (!IsValid(state))
        return kTLSVerifyFatalError;
    const mbedtls_x509_crt* chain = ChainOf(chainRef);
    if (chain == nullptr)
    {
        Raise(state, kTLSErrorInvalidArgument);
        return kTLSVerifyFatalError;
    }
    std::vector<std::shared_ptr<SecCertificate>> certificates = PlatformCertificates(chain);
    if (certificates.empty())
    {
        Raise(state, kTLSErrorInvalidFormat);
        return kTLSVerifyFatalError;
    }
    auto trust = SecTrust::CreateWithCertificates(std::move(certificates), SecPolicyCreateBasicX509());
    SecTrustResultType result = SecTrustResultType::kInvalid;
    if (trust == nullptr || !trust->Evaluate(result) ||
        (result != SecTrustResultType::kProceed && result != SecTrustResultType::kUnspecified &&
         result != SecTrustResultType::kRecoverableTrustFailure))
    {
        Raise(state, kTLSErrorInternal);
        return kTLSVerifyFatalError;
    }
    // The CA list: the evaluated chain's anchor, but only when it is one of the store's own anchors
    // (a chain that merely ends in a self-signed certificate of the peer's brings no anchor), then
    // the certificates below it down to the first that the peer sent.
    TLSCertificateList caList;
    mbedtls_x509_crt_init(&caList.crt);
    const size_t count = trust->GetCertificateCount();
    if (count >= 2 && SecTrustStoreContains(*trust->GetCertificateAtIndex(count - 1)))
    {
        const SecCertificate* anchor = trust->GetCertificateAtIndex(count - 1);
        mbedtls_x509_crt_parse_der(&caList.crt, anchor->CopyData().data(), anchor->CopyData().size());
        for (size_t i = count - 1; i-- > 0;)
        {
            const SecCertificate* certificate = trust->GetCertificateAtIndex(i);
            if (InChain(chain, *certificate))
                break;
            mbedtls_x509_crt_parse_der(&caList.crt, certificate->CopyData().data(), certificate->CopyData().size());
        }
    }
    const uint32_t flags = VerifyWithExplicitCA(chainRef, ListRefOf(&caList.crt), expectedName, nameLength, callback, userData, state);
    mbedtls_x509_crt_free(&caList.crt);
    return flags;
}
}
