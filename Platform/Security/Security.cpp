/*
 * Builds certificates from DER bytes and evaluates chains with OpenSSL against one process-wide
 * trust store. An evaluation takes its own reference through AcquireStore, parses the chain again
 * from its DER bytes, gathers verification errors through RecordError and lets ClassifyTrustErrors
 * choose the result. Adding anchors drops the cached store, so the next evaluation or lookup
 * builds it again with the new file. The store and its file list are shared under one mutex; the
 * error list is reached through a thread-local pointer.
 */
#include "Platform/Security/Security.h"
#include <arpa/inet.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <algorithm>
#include <mutex>

namespace
{
// The one trust store: the system bundle and the added anchor files, built on first use and again
// after an anchor file was added. Evaluations hold a reference of their own while they run.
struct TrustStore
{
    std::mutex mutex;
    std::vector<std::string> anchorFiles;
    X509_STORE* store = nullptr;
};

TrustStore& GetTrustStore()
{
    static TrustStore trustStore;
    return trustStore;
}

// A reference to the current store; null when it cannot be made.
X509_STORE* AcquireStore()
{
    TrustStore& t = GetTrustStore();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (t.store == nullptr)
    {
        X509_STORE* store = X509_STORE_new();
        if (store == nullptr)
            return nullptr;
        // A missing system bundle leaves only the added anchors.
        X509_STORE_load_file(store, kSystemTrustBundle);
        for (const std::string& file : t.anchorFiles)
            X509_STORE_load_file(store, file.c_str());
        t.store = store;
    }
    // The reference is taken while the lock is held; otherwise SecTrustStoreAddAnchors could free
    // the last one between reading the pointer and counting it. The caller releases it with
    // X509_STORE_free.
    X509_STORE_up_ref(t.store);
    return t.store;
}

X509* ParseDer(const std::vector<uint8_t>& der)
{
    const unsigned char* in = der.data();
    X509* certificate = d2i_X509(nullptr, &in, static_cast<long>(der.size()));
    // d2i_X509 moves in past what it read, so a certificate followed by even one more byte is
    // refused: with 600 bytes given and 599 read, the result is null.
    if (certificate != nullptr && in != der.data() + der.size())
    {
        X509_free(certificate);
        return nullptr;
    }
    return certificate;
}

std::shared_ptr<SecCertificate> FromX509(X509* certificate)
{
    const int length = i2d_X509(certificate, nullptr);
    if (length <= 0)
        return nullptr;
    std::vector<uint8_t> der(static_cast<size_t>(length));
    unsigned char* out = der.data();
    i2d_X509(certificate, &out);
    return SecCertificate::CreateWithData(der.data(), der.size());
}

// Where RecordError puts its errors, set only around X509_verify_cert in Evaluate. Each thread has
// its own pointer, so evaluations on different threads do not mix their lists.
thread_local std::vector<int>* t_Errors = nullptr;

// OpenSSL passes ok as 0 for a failed check, and only those are stored. Because the answer is
// always 1, the verdict has to come from the stored list, not from the return value of
// X509_verify_cert alone.
int RecordError(int ok, X509_STORE_CTX* context)
{
    if (ok == 0 && t_Errors != nullptr)
        t_Errors->push_back(X509_STORE_CTX_get_error(context));
    // Go on through the whole chain, so that every failure is known before the decision.
    return 1;
}
}

std::shared_ptr<SecCertificate> SecCertificate::CreateWithData(const uint8_t* bytes, size_t length)
{
    if (bytes == nullptr || length == 0)
        return nullptr;
    std::vector<uint8_t> der(bytes, bytes + length);
    X509* parsed = ParseDer(der);
    if (parsed == nullptr)
        return nullptr;
    X509_free(parsed);
    return std::shared_ptr<SecCertificate>(new SecCertificate(std::move(der)));
}

SecPolicy SecPolicyCreateBasicX509()
{
    return SecPolicy{};
}

SecPolicy SecPolicyCreateSSL(const std::string& host)
{
    return SecPolicy{host, true};
}

SecTrustResultType ClassifyTrustErrors(const std::vector<int>& errors)
{
    static constexpr int kRecoverable[] = {
        X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT,
        X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN,
        X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT,
        X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY,
        X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE,
        X509_V_ERR_CERT_UNTRUSTED,
        X509_V_ERR_CERT_HAS_EXPIRED,
        X509_V_ERR_CERT_NOT_YET_VALID,
        X509_V_ERR_HOSTNAME_MISMATCH,
        X509_V_ERR_IP_ADDRESS_MISMATCH,
    };
    if (errors.empty())
        return SecTrustResultType::kUnspecified;
    // One error outside the list decides, wherever it stands: an expired date followed by a bad
    // signature is fatal, though the date alone would be recoverable.
    for (const int error : errors)
        if (std::find(std::begin(kRecoverable), std::end(kRecoverable), error) == std::end(kRecoverable))
            return SecTrustResultType::kFatalTrustFailure;
    return SecTrustResultType::kRecoverableTrustFailure;
}

std::shared_ptr<SecTrust> SecTrust::CreateWithCertificates(std::vector<std::shared_ptr<SecCertificate>> certificates, SecPolicy policy)
{
    // Evaluate uses the first entry and dereferences the others without a check, so an empty chain
    // or a null entry is refused here.
    if (certificates.empty() || std::find(certificates.begin(), certificates.end(), nullptr) != certificates.end())
        return nullptr;
    return std::shared_ptr<SecTrust>(new SecTrust(std::move(certificates), std::move(policy)));
}

const SecCertificate* SecTrust::GetCertificateAtIndex(size_t index) const
{
    // The pointer belongs to m_Chain, which the first Evaluate may replace; take it again after
    // evaluating.
    return index < m_Chain.size() ? m_Chain[index].get() : nullptr;
}

bool SecTrust::Evaluate(SecTrustResultType& result)
{
    if (!m_EvaluationRan)
    {
        // Set before the work, so a failed attempt is not repeated either: later calls return the
        // stored result.
        m_EvaluationRan = true;
        X509_STORE* store = AcquireStore();
        X509* leaf = ParseDer(m_Chain.front()->CopyData());
        STACK_OF(X509)* untrusted = sk_X509_new_null();
        X509_STORE_CTX* context = X509_STORE_CTX_new();
        // Certificates after the leaf only help to build the path and give no trust of their own.
        // One that does not parse is left out. The stack owns what is pushed.
        for (size_t i = 1; i < m_Chain.size() && untrusted != nullptr; ++i)
            if (X509* intermediate = ParseDer(m_Chain[i]->CopyData()))
                sk_X509_push(untrusted, intermediate);
        if (store != nullptr && leaf != nullptr && untrusted != nullptr && context != nullptr &&
            X509_STORE_CTX_init(context, store, leaf, untrusted) == 1)
        {
            // This profile turns on the purpose check: a leaf for client use only yields
            // X509_V_ERR_INVALID_PURPOSE, which ClassifyTrustErrors sorts as fatal.
            if (m_Policy.sslServer)
                X509_STORE_CTX_set_default(context, "ssl_server");
            X509_VERIFY_PARAM* parameters = X509_STORE_CTX_get0_param(context);
            unsigned char address[16];
            if (!m_Policy.host.empty())
            {
                const bool isAddress =
                    inet_pton(AF_INET, m_Policy.host.c_str(), address) == 1 || inet_pton(AF_INET6, m_Policy.host.c_str(), address) == 1;
                if (isAddress)
                    X509_VERIFY_PARAM_set1_ip_asc(parameters, m_Policy.host.c_str());
                else
                    X509_VERIFY_PARAM_set1_host(parameters, m_Policy.host.c_str(), 0);
            }
            X509_STORE_CTX_set_verify_cb(context, RecordError);
            t_Errors = &m_Errors;
            const int verified = X509_verify_cert(context);
            t_Errors = nullptr;
            m_Evaluated = verified >= 0;
            // An empty list would be classified as kUnspecified, so a failure that never reached
            // RecordError is added by hand.
            if (verified == 0 && m_Errors.empty())
                m_Errors.push_back(X509_STORE_CTX_get_error(context));
            m_Result = m_Evaluated ? ClassifyTrustErrors(m_Errors) : SecTrustResultType::kOtherError;
            // The evaluated chain replaces the given one.
            if (STACK_OF(X509)* built = X509_STORE_CTX_get0_chain(context); built != nullptr && sk_X509_num(built) > 0)
            {
                // The built chain belongs to the context, so its certificates are copied out
                // through DER before the context is freed.
                std::vector<std::shared_ptr<SecCertificate>> chain;
                for (int i = 0; i < sk_X509_num(built); ++i)
                    if (auto certificate = FromX509(sk_X509_value(built, i)))
                        chain.push_back(std::move(certificate));
                if (!chain.empty())
                    m_Chain = std::move(chain);
            }
        }
        X509_STORE_CTX_free(context);
        sk_X509_pop_free(untrusted, X509_free);
        X509_free(leaf);
        X509_STORE_free(store);
    }
    result = m_Result;
    return m_Evaluated;
}

bool SecTrustStoreAddAnchors(const std::string& pemPath)
{
    X509_STORE* probe = X509_STORE_new();
    const bool loaded = probe != nullptr && X509_STORE_load_file(probe, pemPath.c_str()) == 1;
    X509_STORE_free(probe);
    if (!loaded)
        return false;
    TrustStore& t = GetTrustStore();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.anchorFiles.push_back(pemPath);
    // Drops only the cached reference; evaluations already running keep the old store alive
    // through their own.
    X509_STORE_free(t.store);
    t.store = nullptr;
    return true;
}

bool SecTrustStoreContains(const SecCertificate& certificate)
{
    X509* wanted = ParseDer(certificate.CopyData());
    X509_STORE* store = AcquireStore();
    bool found = false;
    if (wanted != nullptr && store != nullptr && X509_STORE_lock(store) == 1)
    {
        STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(store);
        for (int i = 0; i < sk_X509_OBJECT_num(objects) && !found; ++i)
        {
            // Null for an entry that is not a certificate, such as a revocation list.
            X509* anchor = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objects, i));
            found = anchor != nullptr && X509_cmp(anchor, wanted) == 0;
        }
        X509_STORE_unlock(store);
    }
    X509_STORE_free(store);
    X509_free(wanted);
    return found;
}
