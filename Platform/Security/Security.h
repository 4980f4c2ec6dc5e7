#pragma once
// The certificate-trust stand-in over OpenSSL: certificates from their DER bytes, the basic X.509
// policy and the TLS server policy, and trust objects that evaluate a chain (leaf first) against
// the one platform trust store: the system's certificate bundle plus the anchors a host added (a
// device's installed profile). An evaluation sorts its failures into the platform's results.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The system's bundle of trusted root certificates (the ca-certificates package).
inline constexpr char kSystemTrustBundle[] = "/etc/ssl/certs/ca-certificates.crt";

// A parsed certificate; its DER bytes as given.
class SecCertificate
{
public:
    // Null when the bytes are not one DER certificate.
    static std::shared_ptr<SecCertificate> CreateWithData(const uint8_t* bytes, size_t length);
    const std::vector<uint8_t>& CopyData() const { return m_Der; }

private:
    explicit SecCertificate(std::vector<uint8_t> der)
        : m_Der(std::move(der))
    {
    }
    std::vector<uint8_t> m_Der;
};

// What an evaluation checks beyond the chain to a trusted anchor and the dates.
struct SecPolicy
{
    // The server's name or address; empty: no name check.
    std::string host;
    // True: the leaf must be fit for a TLS server (its extended key usage).
    bool sslServer = false;
};
// The basic X.509 policy: chain, signatures and dates only.
SecPolicy SecPolicyCreateBasicX509();
// The TLS server policy for a host name or address.
SecPolicy SecPolicyCreateSSL(const std::string& host);

// The results of a trust evaluation, by the platform's numbers.
enum class SecTrustResultType
{
    kInvalid = 0,
    kProceed = 1,
    kDeny = 3,
    kUnspecified = 4,
    kRecoverableTrustFailure = 5,
    kFatalTrustFailure = 6,
    kOtherError = 7,
};

// The kinds of trust-evaluation failures, sorted into the platform's results: none is unspecified
// (trusted by the store), failures a user could accept (unknown or self-signed issuer, bad dates,
// another host's name) are recoverable, all others are fatal. errors holds OpenSSL verification
// error numbers.
SecTrustResultType ClassifyTrustErrors(const std::vector<int>& errors);

// A chain (leaf first) to evaluate under a policy. Evaluation runs once; afterwards the
// certificates are the evaluated chain from the leaf to the anchor (or as far as it was built).
class SecTrust
{
public:
    static std::shared_ptr<SecTrust> CreateWithCertificates(std::vector<std::shared_ptr<SecCertificate>> certificates, SecPolicy policy);

    // False when the evaluation could not run (no certificate, or a store that cannot be read).
    bool Evaluate(SecTrustResultType& result);
    size_t GetCertificateCount() const { return m_Chain.size(); }
    // The certificate at index (0: the leaf), null past the end.
    const SecCertificate* GetCertificateAtIndex(size_t index) const;
    // The OpenSSL verification errors the evaluation met, in order.
    const std::vector<int>& GetTrustErrors() const { return m_Errors; }

private:
    SecTrust(std::vector<std::shared_ptr<SecCertificate>> certificates, SecPolicy policy)
        : m_Chain(std::move(certificates))
        , m_Policy(std::move(policy))
    {
    }
    std::vector<std::shared_ptr<SecCertificate>> m_Chain;
    SecPolicy m_Policy;
    std::vector<int> m_Errors;
    SecTrustResultType m_Result = SecTrustResultType::kInvalid;
    bool m_Evaluated = false;
    bool m_EvaluationRan = false;
};

// Adds the certificates of a PEM file to the trust store, beside the system's. False when the
// file holds no certificate.
bool SecTrustStoreAddAnchors(const std::string& pemPath);
// Whether the certificate is itself one of the store's trusted anchors.
bool SecTrustStoreContains(const SecCertificate& certificate);
