/*
 * Checks the sorting of error numbers and the refusal of bad input on their own, then whole
 * evaluations and store lookups with certificates that openssl makes at run time. The fixture
 * makes these once and installs their authority as an anchor, which the chain tests rely on.
 * ReadChain turns the PEM files into the DER objects that the trust code takes.
 */
#include <gtest/gtest.h>
#include <openssl/x509_vfy.h>
#include "Platform/Security/Security.h"
#include "Platform/Security/SecurityTestSupport.h"

using namespace security_test;

namespace
{
TEST(SecTrust, TrustFailuresSortIntoThePlatformResults)
{
    struct Case
    {
        std::vector<int> errors;
        SecTrustResultType result;
    };
    // In the rows with two errors the worst one decides: two recoverable errors stay recoverable,
    // while an expired date beside a bad signature is fatal.
    const Case cases[] = {
        {{}, SecTrustResultType::kUnspecified},
        {{X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT}, SecTrustResultType::kRecoverableTrustFailure},
        {{X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, X509_V_ERR_CERT_HAS_EXPIRED}, SecTrustResultType::kRecoverableTrustFailure},
        {{X509_V_ERR_CERT_NOT_YET_VALID}, SecTrustResultType::kRecoverableTrustFailure},
        {{X509_V_ERR_HOSTNAME_MISMATCH}, SecTrustResultType::kRecoverableTrustFailure},
        {{X509_V_ERR_IP_ADDRESS_MISMATCH}, SecTrustResultType::kRecoverableTrustFailure},
        {{X509_V_ERR_INVALID_PURPOSE}, SecTrustResultType::kFatalTrustFailure},
        {{X509_V_ERR_CERT_HAS_EXPIRED, X509_V_ERR_CERT_SIGNATURE_FAILURE}, SecTrustResultType::kFatalTrustFailure},
        {{X509_V_ERR_CERT_REVOKED}, SecTrustResultType::kFatalTrustFailure},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyTrustErrors(c.errors), c.result) << (c.errors.empty() ? 0 : c.errors.front());
}

// The DER certificates of a PEM file, in order.
std::vector<std::shared_ptr<SecCertificate>> ReadChain(const std::vector<std::string>& pemPaths)
{
    std::vector<std::shared_ptr<SecCertificate>> chain;
    for (const std::string& path : pemPaths)
    {
        // Only the first certificate block of each file is read, and a file without one adds
        // nothing, so the chain can be shorter than the path list.
        const std::string text = ReadFile(path);
        const size_t begin = text.find("-----BEGIN CERTIFICATE-----");
        const size_t end = text.find("-----END CERTIFICATE-----");
        if (begin == std::string::npos || end == std::string::npos)
            continue;
        std::string body;
        for (size_t i = text.find('\n', begin) + 1; i < end; ++i)
            if (text[i] != '\n' && text[i] != '\r')
                body += text[i];
        static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::vector<uint8_t> bytes;
        uint32_t bits = 0;
        int count = 0;
        for (const char c : body)
        {
            if (c == '=')
                break;
            // Each character adds six bits, and a byte is taken once eight are waiting. For "MIIB"
            // the values 12, 8, 8 and 1 give nothing, 0x30, 0x82 and 0x01, leaving count at 6, 4,
            // 2 and 0. Bits already used stay above the new ones; the cast to uint8_t cuts them
            // off.
            bits = (bits << 6) | static_cast<uint32_t>(kAlphabet.find(c));
            if ((count += 6) >= 8)
                bytes.push_back(static_cast<uint8_t>(bits >> (count -= 8)));
        }
        // Bytes that do not parse add a null entry, which CreateWithCertificates then refuses.
        chain.push_back(SecCertificate::CreateWithData(bytes.data(), bytes.size()));
    }
    return chain;
}

class SecTrustStoreTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Certificates = new TestCertificates;
        if (s_Certificates->IsMade())
            SecTrustStoreAddAnchors(s_Certificates->Authority());
    }
    static void TearDownTestSuite()
    {
        delete s_Certificates;
        s_Certificates = nullptr;
    }
    // Stops each test at once when openssl could not make the certificates, as the files it reads
    // could be missing.
    void SetUp() override { ASSERT_TRUE(s_Certificates->IsMade()); }
    static TestCertificates* s_Certificates;
};
TestCertificates* SecTrustStoreTest::s_Certificates = nullptr;

TEST_F(SecTrustStoreTest, ChainsEvaluateAgainstTheSystemBundleAndTheAddedAnchors)
{
    struct Case
    {
        std::vector<std::string> chain;
        SecPolicy policy;
        SecTrustResultType result;
        size_t evaluatedLength;
    };
    const TestCertificates& c = *s_Certificates;
    // The length counts the leaf and what was found above it: 2 for a leaf whose authority is in
    // the store, 1 for "rogue" alone, and 2 again when its authority is supplied, which completes
    // the path but does not make it trusted.
    const Case cases[] = {
        {{c.PemPath("localhost")}, SecPolicyCreateBasicX509(), SecTrustResultType::kUnspecified, 2},
        {{c.PemPath("localhost")}, SecPolicyCreateSSL("localhost"), SecTrustResultType::kUnspecified, 2},
        {{c.PemPath("localhost")}, SecPolicyCreateSSL("other.invalid"), SecTrustResultType::kRecoverableTrustFailure, 2},
        {{c.PemPath("localexpired")}, SecPolicyCreateBasicX509(), SecTrustResultType::kRecoverableTrustFailure, 2},
        // The basic policy asks nothing of the leaf's use; the server policy does.
        {{c.PemPath("clientonly")}, SecPolicyCreateBasicX509(), SecTrustResultType::kUnspecified, 2},
        {{c.PemPath("clientonly")}, SecPolicyCreateSSL("127.0.0.1"), SecTrustResultType::kFatalTrustFailure, 2},
        {{c.PemPath("rogue")}, SecPolicyCreateBasicX509(), SecTrustResultType::kRecoverableTrustFailure, 1},
        {{c.PemPath("rogue"), c.PemPath("rogueca")}, SecPolicyCreateBasicX509(), SecTrustResultType::kRecoverableTrustFailure, 2},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.chain.front() + " " + test.policy.host);
        auto trust = SecTrust::CreateWithCertificates(ReadChain(test.chain), test.policy);
        ASSERT_NE(trust, nullptr);
        SecTrustResultType result = SecTrustResultType::kInvalid;
        // True even for an untrusted chain: the return value says that the evaluation ran, result
        // says how it ended.
        EXPECT_TRUE(trust->Evaluate(result));
        EXPECT_EQ(result, test.result);
        EXPECT_EQ(trust->GetCertificateCount(), test.evaluatedLength);
        // The leaf must still come first, byte for byte, although the chain was rebuilt from
        // OpenSSL's copy.
        EXPECT_EQ(trust->GetCertificateAtIndex(0)->CopyData(), ReadChain({test.chain.front()}).front()->CopyData());
        EXPECT_EQ(trust->GetCertificateAtIndex(test.evaluatedLength), nullptr);
    }
}

TEST_F(SecTrustStoreTest, OnlyTheStoresOwnAnchorsAreContainedInIt)
{
    EXPECT_TRUE(SecTrustStoreContains(*ReadChain({s_Certificates->Authority()}).front()));
    EXPECT_FALSE(SecTrustStoreContains(*ReadChain({s_Certificates->PemPath("rogueca")}).front()));
    // Being signed by an anchor is not enough: this leaf chains to the authority, yet is no entry
    // of the store.
    EXPECT_FALSE(SecTrustStoreContains(*ReadChain({s_Certificates->PemPath("localhost")}).front()));
    EXPECT_FALSE(SecTrustStoreAddAnchors(s_Certificates->KeyPath("localhost") + ".missing"));
}

TEST(SecCertificate, OnlyOneWholeDerCertificateIsACertificate)
{
    // Input that is no certificate, null input and an empty chain each give null instead of an
    // object.
    const uint8_t garbage[] = {0x30, 0x03, 0x02, 0x01, 0x01};
    EXPECT_EQ(SecCertificate::CreateWithData(garbage, sizeof(garbage)), nullptr);
    EXPECT_EQ(SecCertificate::CreateWithData(nullptr, 0), nullptr);
    EXPECT_EQ(SecTrust::CreateWithCertificates({}, SecPolicyCreateBasicX509()), nullptr);
}
}
