/*
 * Exercises the TLS layer through the function table returned by T(), from single calls on
 * certificates and keys up to full sessions and the module's registration. Calls report through a
 * TLSErrorState that keeps its first error and turns later calls into no-ops, so the tests take a
 * new one from Fresh() whenever an earlier step may have failed. Sessions run first over a
 * MemoryPair, where one thread plays both ends, then over loopback sockets against Python, the
 * openssl command line and deliberately misbehaving peers. Verification findings come back as
 * flags, while failures of a call come back in the state's code. The last test drives the global
 * module registry instead of a session.
 */
#include <gtest/gtest.h>
#include <thread>
#include "Modules/TLS/TLSModule.h"
#include "Modules/TLS/TLSTestSupport.h"
#include "Runtime/Misc/ModuleRegistry.h"
#include "Runtime/Scripting/ScriptingTLSProvider.h"

using namespace tls_test;

namespace
{
class TLSLayer : public testing::Test
{
protected:
    // A fatal failure in SetUp makes googletest skip the test body, so the tests of this fixture
    // can use the certificate files without checking that they exist.
    void SetUp() override { ASSERT_TRUE(Certificates().IsMade()); }
};

// ---- Error states and objects ---------------------------------------------------------------

TEST_F(TLSLayer, AnInvalidStateTurnsEveryOperationIntoANoOpWithItsFailureValue)
{
    MemoryPair pair;
    ASSERT_TRUE(pair.created);
    CertificateList chain({Certificates().PemPath("localhost")});
    const std::string pem = ReadFile(Certificates().PemPath("localhost"));
    const std::string keyPem = ReadFile(Certificates().KeyPath("localhost"));
    // A state is invalid in two ways, by a magic that does not match or by a code that is already
    // set. Both go through the same calls below.
    TLSErrorState wrongMagic = Fresh();
    wrongMagic.magic ^= 1;
    TLSErrorState alreadyFailed = Fresh();
    T().RaiseError(&alreadyFailed, kTLSErrorInvalidFormat);
    for (TLSErrorState* state : {&wrongMagic, &alreadyFailed})
    {
        // The snapshot is what proves the no-op: each call has to return its failure value and
        // also leave magic, code and reserved as they were.
        const TLSErrorState before = *state;
        TLSCertificateList* list = T().CreateCertificateList(state);
        EXPECT_EQ(list, nullptr);
        EXPECT_EQ(T().ParseKeyPem(keyPem.data(), keyPem.size(), nullptr, 0, state), nullptr);
        // 16 is no real key, only a pointer that is not null. The state has to be checked before
        // the key is looked at, or this call would read a wild address.
        EXPECT_EQ(T().GetKeyRef(reinterpret_cast<TLSKey*>(16), state).handle, kTLSInvalidHandle);
        EXPECT_EQ(T().GetCertificateListRef(chain.Get(), state).handle, kTLSInvalidHandle);
        EXPECT_EQ(T().GetCertificateAt(chain.Ref(), 0, state).handle, kTLSInvalidHandle);
        EXPECT_EQ(T().AppendCertificatePem(chain.Get(), pem.data(), pem.size(), state), 0u);
        EXPECT_EQ(T().ExportCertificateDer({chain.Ref().handle}, nullptr, 0, state), 0u);
        // The 9 is the length of "localhost"; names are passed as pointer and length.
        EXPECT_EQ(T().VerifyWithDefaultTrust(chain.Ref(), "localhost", 9, nullptr, nullptr, state), kTLSVerifyFatalError);
        EXPECT_EQ(T().VerifyWithExplicitCA(chain.Ref(), chain.Ref(), "localhost", 9, nullptr, nullptr, state), kTLSVerifyFatalError);
        EXPECT_EQ(T().CreateClientContext({0, 2}, {&MemoryRead, &MemoryWrite, nullptr}, "localhost", 9, state), nullptr);
        EXPECT_EQ(T().ProcessHandshake(pair.client, state), kTLSVerifyFatalError);
        EXPECT_EQ(T().GetProtocol(pair.client, state), kTLSProtocolUnknown);
        EXPECT_EQ(T().GetCipherSuite(pair.client, state), kTLSInvalidCipherSuite);
        uint8_t byte = 0;
        EXPECT_EQ(T().Read(pair.client, &byte, 1, state), 0u);
        EXPECT_EQ(T().Write(pair.client, &byte, 1, state), 0u);
        T().NotifyClose(pair.client, state);
        T().GenerateRandomBytes(&byte, 1, state);
        // The first error wins. For alreadyFailed the code has to stay kTLSErrorInvalidFormat and
        // not become kTLSErrorInternal.
        T().RaiseError(state, kTLSErrorInternal);
        EXPECT_EQ(state->magic, before.magic);
        EXPECT_EQ(state->code, before.code);
        EXPECT_EQ(state->reserved, before.reserved);
    }
    // Nothing reached the pipe or the contexts: a fresh handshake still succeeds.
    EXPECT_TRUE(pair.Pipe().toServer.empty());
    TLSErrorState state = Fresh();
    EXPECT_EQ(pair.Handshake(state), 0u);
    EXPECT_EQ(state.code, 0u);
}

TEST_F(TLSLayer, CertificatesAreFoundByIndexAndExportedAsDer)
{
    CertificateList chain({Certificates().PemPath("localhost"), Certificates().Authority()});
    ASSERT_TRUE(chain.IsValid());
    TLSErrorState state = Fresh();
    const TLSCertificateRef leaf = T().GetCertificateAt(chain.Ref(), 0, &state);
    const TLSCertificateRef authority = T().GetCertificateAt(chain.Ref(), 1, &state);
    EXPECT_NE(leaf.handle, kTLSInvalidHandle);
    EXPECT_NE(authority.handle, kTLSInvalidHandle);
    EXPECT_EQ(state.code, 0u);
    // The list holds two certificates, so index 2 is the first one past the end. The call leaves
    // its error in state, which is why a fresh one is needed before the next check.
    EXPECT_EQ(T().GetCertificateAt(chain.Ref(), 2, &state).handle, kTLSInvalidHandle);
    EXPECT_EQ(state.code, kTLSErrorInvalidArgument);
    CertificateList empty({});
    state = Fresh();
    EXPECT_EQ(T().GetCertificateAt(empty.Ref(), 0, &state).handle, kTLSInvalidHandle);

    state = Fresh();
    // A null buffer of size 0 asks for the length needed and is no error; the second call with a
    // buffer of that length does the copying.
    const size_t size = T().ExportCertificateDer(leaf, nullptr, 0, &state);
    ASSERT_GT(size, 100u);
    std::vector<uint8_t> der(size);
    // The refusal at one byte too few goes into a state of its own, so that state stays usable for
    // the export that follows.
    TLSErrorState tooSmall = Fresh();
    EXPECT_EQ(T().ExportCertificateDer(leaf, der.data(), size - 1, &tooSmall), 0u);
    EXPECT_EQ(tooSmall.code, kTLSErrorBufferTooSmall);
    EXPECT_EQ(T().ExportCertificateDer(leaf, der.data(), size, &state), size);
    // The exported bytes parse back into the same certificate.
    CertificateList copy({});
    // Neither append is checked alone. Since an error sticks, the one look at the code after both
    // covers them.
    T().AppendCertificateDer(copy.Get(), der.data(), der.size(), &state);
    // The authority is a reference into chain, so this also shows that a certificate of one list
    // can be appended to another.
    T().AppendCertificate(copy.Get(), authority, &state);
    EXPECT_EQ(state.code, 0u);
    std::vector<uint8_t> again(size);
    EXPECT_EQ(T().ExportCertificateDer(T().GetCertificateAt(copy.Ref(), 0, &state), again.data(), size, &state), size);
    EXPECT_EQ(again, der);
    EXPECT_NE(T().GetCertificateAt(copy.Ref(), 1, &state).handle, kTLSInvalidHandle);
    const uint8_t garbage[] = {0x30, 0x03, 0x01, 0x01, 0x00};
    T().AppendCertificateDer(copy.Get(), garbage, sizeof(garbage), &state);
    EXPECT_EQ(state.code, kTLSErrorInvalidFormat);
    // A parse failure fills reserved in addition to the code.
    EXPECT_NE(state.reserved, 0);
}

TEST_F(TLSLayer, PemTextsAppendEveryCertificateTheyHold)
{
    const std::string leaf = ReadFile(Certificates().PemPath("localhost"));
    const std::string authority = ReadFile(Certificates().Authority());
    struct Case
    {
        // The count and the code are independent: a text can add certificates and still report an
        // error, as the row with one broken and one good block does.
        std::string text;
        size_t appended;
        uint32_t code;
    };
    const Case cases[] = {
        {leaf + authority, 2, 0},
        {"Bag Attributes\n" + leaf + "\r\n" + authority + "\n\n", 2, 0},
        {" \t\r\n\n ", 0, 0},
        {"", 0, 0},
        {"this is no certificate", 0, kTLSErrorInvalidFormat},
        {"-----BEGIN CERTIFICATE-----\nnot base64 !!\n-----END CERTIFICATE-----\n", 0, kTLSErrorInvalidFormat},
        // A broken block is reported and the scan goes on to the next.
        {"-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n" + leaf, 1, kTLSErrorInvalidFormat},
        {leaf.substr(0, leaf.size() / 2), 0, kTLSErrorInvalidFormat},
    };
    for (const Case& c : cases)
    {
        // The trace is cut to 40 characters so that a failure does not print whole certificates.
        SCOPED_TRACE(c.text.substr(0, 40));
        CertificateList list({});
        TLSErrorState state = Fresh();
        EXPECT_EQ(T().AppendCertificatePem(list.Get(), c.text.data(), c.text.size(), &state), c.appended);
        EXPECT_EQ(state.code, c.code);
        // Index c.appended is the first one past the end, so an invalid handle there shows that
        // nothing beyond the count was added. With one appended, index 1 is asked. It needs a
        // state of its own, because a code left in state would give the invalid handle by itself.
        TLSErrorState probe = Fresh();
        EXPECT_EQ(T().GetCertificateAt(list.Ref(), c.appended, &probe).handle, kTLSInvalidHandle);
    }
}

TEST_F(TLSLayer, KeysParseFromPemAndDerAndRefuseWrongPasswords)
{
    TempFolder folder;
    const std::string plain = Certificates().KeyPath("localhost");
    const std::string encrypted = folder.File("encrypted.pem");
    const std::string der = folder.File("key.der");
    // The first command writes the key encrypted under the password "secret", the second writes
    // the same key unencrypted as DER. A nonzero exit status stops the test here, before the cases
    // read files that were never made.
    ASSERT_EQ(std::system(("openssl pkcs8 -topk8 -in " + plain + " -out " + encrypted + " -passout pass:secret -v2 des3").c_str()), 0);
    ASSERT_EQ(std::system(("openssl pkcs8 -topk8 -nocrypt -outform DER -in " + plain + " -out " + der).c_str()), 0);
    struct Case
    {
        std::string file;
        bool pem;
        // Null means that no password is given. For an encrypted key that yields the same code as
        // a wrong one, kTLSErrorInvalidPassword.
        const char* password;
        uint32_t code;
    };
    const Case cases[] = {
        {plain, true, nullptr, 0},
        {der, false, nullptr, 0},
        {encrypted, true, "secret", 0},
        {encrypted, true, "wrong", kTLSErrorInvalidPassword},
        {encrypted, true, nullptr, kTLSErrorInvalidPassword},
        {Certificates().PemPath("localhost"), true, nullptr, kTLSErrorInvalidFormat},
        {folder.File("missing"), true, nullptr, kTLSErrorInvalidFormat},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file + (c.password != nullptr ? c.password : ""));
        const std::string bytes = ReadFile(c.file);
        TLSErrorState state = Fresh();
        const size_t passwordLength = c.password != nullptr ? std::strlen(c.password) : 0;
        TLSKey* key = c.pem ? T().ParseKeyPem(bytes.data(), bytes.size(), c.password, passwordLength, &state)
                            : T().ParseKeyDer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), c.password, passwordLength, &state);
        EXPECT_EQ(state.code, c.code);
        // A key comes back exactly when the code is 0, so callers can test either one.
        EXPECT_EQ(key != nullptr, c.code == 0);
        // The refused cases pass null here, so FreeKey has to accept it.
        T().FreeKey(key);
    }
    TLSErrorState state = Fresh();
    // A null pointer with length 0 is an argument error. The missing file above is a format error
    // instead, since its string's data pointer is not null.
    EXPECT_EQ(T().ParseKeyDer(nullptr, 0, nullptr, 0, &state), nullptr);
    EXPECT_EQ(state.code, kTLSErrorInvalidArgument);
}

TEST_F(TLSLayer, ContextsRefuseBadRangesAndMissingArguments)
{
    struct Case
    {
        // A range is valid when min is not above max and max is at most 2. So {2, 2} is a range of
        // one version, {0, 3} ends too high and {2, 1} is reversed.
        TLSProtocolRange range;
        bool withRead;
        const char* name;
        uint32_t code;
    };
    const Case cases[] = {
        {{0, 2}, true, "localhost", 0},
        {{2, 2}, true, "localhost", 0},
        {{0, 3}, true, "localhost", kTLSErrorInvalidArgument},
        {{2, 1}, true, "localhost", kTLSErrorInvalidArgument},
        {{0, 2}, false, "localhost", kTLSErrorInvalidArgument},
        {{0, 2}, true, nullptr, kTLSErrorInvalidArgument},
    };
    // The end can stay all null because no handshake is ever driven over these contexts.
    MemoryEnd end{nullptr, nullptr, nullptr};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.range.max);
        TLSErrorState state = Fresh();
        TLSContext* context = T().CreateClientContext(
            c.range, {c.withRead ? &MemoryRead : nullptr, &MemoryWrite, &end}, c.name, c.name != nullptr ? std::strlen(c.name) : 0, &state);
        EXPECT_EQ(state.code, c.code);
        EXPECT_EQ(context != nullptr, c.code == 0);
        // Null for the refused cases, as with FreeKey.
        T().FreeContext(context);
    }
    TLSErrorState state = Fresh();
    TLSContext* context = T().CreateClientContext({0, 2}, {&MemoryRead, &MemoryWrite, &end}, "localhost", 9, &state);
    const uint32_t suites[] = {0xC02B, kTLSInvalidCipherSuite};
    // The array is valid but its count is 0, and an empty list of suites is refused.
    T().SetSupportedCipherSuites(context, suites, 0, &state);
    EXPECT_EQ(state.code, kTLSErrorInvalidArgument);
    // The next call is expected to fail with the same code, so without this reset the check would
    // pass on the old error.
    state = Fresh();
    // With a count of 2 the invalid suite in second place is included, and one bad entry is enough
    // to refuse the list.
    T().SetSupportedCipherSuites(context, suites, 2, &state);
    EXPECT_EQ(state.code, kTLSErrorInvalidArgument);
    state = Fresh();
    uint8_t byte = 0;
    // Reading before the handshake is neither "would block" nor a closed stream but
    // kTLSErrorInvalidState.
    EXPECT_EQ(T().Read(context, &byte, 1, &state), 0u);
    EXPECT_EQ(state.code, kTLSErrorInvalidState);
    T().FreeContext(context);
}

// Needs no certificates, so it does without the fixture and its setup check.
TEST(TLSRandom, BytesComeInPiecesAndDiffer)
{
    // 5000 is not a multiple of 1024: it makes four whole pieces, 4096 bytes, and a rest of 904.
    std::vector<uint8_t> a(5000), b(5000);
    TLSErrorState state = Fresh();
    T().GenerateRandomBytes(a.data(), a.size(), &state);
    T().GenerateRandomBytes(b.data(), b.size(), &state);
    EXPECT_EQ(state.code, 0u);
    EXPECT_NE(a, b);
    // The tail past the first 1024-byte piece is filled too.
    EXPECT_NE(std::vector<uint8_t>(a.begin() + 4096, a.end()), std::vector<uint8_t>(1000, 0));
}

// ---- Verification ---------------------------------------------------------------------------

// Corrupts the signature of a PEM certificate's DER (its last byte) and returns the PEM text.
std::string WithBrokenSignature(const std::string& pemPath)
{
    CertificateList list({pemPath});
    TLSErrorState state = Fresh();
    const TLSCertificateRef leaf = T().GetCertificateAt(list.Ref(), 0, &state);
    // The inner call returns the length, which becomes the size of the vector that the next call
    // fills.
    std::vector<uint8_t> der(T().ExportCertificateDer(leaf, nullptr, 0, &state));
    T().ExportCertificateDer(leaf, der.data(), der.size(), &state);
    // The signature is the last field of a certificate, so the change leaves the signed content
    // and all lengths intact and the result still parses. XOR with a nonzero value changes the
    // byte whatever it was.
    der.back() ^= 0x5A;
    TempFolder folder;
    WriteFile(folder.File("leaf.der"), std::string(der.begin(), der.end()));
    // openssl is used here only to turn DER into PEM, which it does without checking the
    // signature. Its exit status is not looked at; the caller asserts that the returned text is
    // not empty.
    std::system(("openssl x509 -inform DER -in " + folder.File("leaf.der") + " -out " + folder.File("leaf.pem") + " 2>/dev/null").c_str());
    // The text is read before folder goes out of scope, while the file still exists.
    return ReadFile(folder.File("leaf.pem"));
}

TEST_F(TLSLayer, TheDefaultTrustAnchorsOnlyCertificatesOfTheTrustStore)
{
    struct Case
    {
        std::vector<std::string> chain;
        const char* name;
        // The findings are a bit set. The code stays 0 in these rows even when flags are set: an
        // expired or untrusted certificate is a result, not a failed call.
        uint32_t flags;
        uint32_t code;
    };
    const TestCertificates& c = Certificates();
    const Case cases[] = {
        {{c.PemPath("localhost")}, "localhost", 0, 0},
        {{c.PemPath("localhost"), c.Authority()}, "localhost", 0, 0},
        {{c.PemPath("localhost")}, nullptr, 0, 0},
        {{c.PemPath("localexpired")}, "localhost", kTLSVerifyExpired, 0},
        {{c.PemPath("otherhost")}, "localhost", kTLSVerifyNameMismatch, 0},
        // The peer's own root is no anchor: the chain stays untrusted.
        {{c.PemPath("rogue"), c.PemPath("rogueca")}, "localhost", kTLSVerifyNotTrusted, 0},
        {{c.PemPath("rogue")}, "localhost", kTLSVerifyNotTrusted, 0},
        {{c.PemPath("selfsigned")}, nullptr, kTLSVerifyNotTrusted, 0},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.chain.front() + " " + std::to_string(test.chain.size()));
        CertificateList chain(test.chain);
        ASSERT_TRUE(chain.IsValid());
        TLSErrorState state = Fresh();
        // A null name leaves out the comparison of names and is passed with SIZE_MAX as its
        // length. The self-signed row therefore reports only the missing trust.
        EXPECT_EQ(
            T().VerifyWithDefaultTrust(chain.Ref(), test.name, test.name != nullptr ? std::strlen(test.name) : SIZE_MAX, nullptr, nullptr, &state),
            test.flags);
        EXPECT_EQ(state.code, test.code);
    }
}

TEST_F(TLSLayer, ABrokenLeafSignatureIsAFatalTrustFailure)
{
    const std::string broken = WithBrokenSignature(Certificates().PemPath("localhost"));
    ASSERT_FALSE(broken.empty());
    CertificateList chain({});
    TLSErrorState state = Fresh();
    // Parsing does not check signatures, so the damaged leaf is still appended and counted.
    ASSERT_EQ(T().AppendCertificatePem(chain.Get(), broken.data(), broken.size(), &state), 1u);
    // Unlike an expired or untrusted certificate, a bad signature gives no flag to combine with
    // others: the result is the fatal value and the code is set.
    EXPECT_EQ(T().VerifyWithDefaultTrust(chain.Ref(), "localhost", 9, nullptr, nullptr, &state), kTLSVerifyFatalError);
    EXPECT_EQ(state.code, kTLSErrorInternal);
}

uint32_t CountingJudge(void* userData, TLSCertificateRef, uint32_t flags, TLSErrorState*)
{
    // The flags are returned as they came, so counting does not alter the result. userData has to
    // point to an int that outlives the verification.
    ++*static_cast<int*>(userData);
    return flags;
}

uint32_t FatalJudge(void*, TLSCertificateRef, uint32_t, TLSErrorState*)
{
    // Returned whatever the flags say, to show that the callback alone can abort a verification.
    return kTLSVerifyFatalError;
}

TEST_F(TLSLayer, ExplicitCAVerificationAsksTheCallerAtEachCertificate)
{
    CertificateList chain({Certificates().PemPath("localexpired")});
    CertificateList authority({Certificates().Authority()});
    CertificateList none({});
    int calls = 0;
    TLSErrorState state = Fresh();
    // The leaf and the authority, the leaf last: its flags are the result.
    EXPECT_EQ(T().VerifyWithExplicitCA(chain.Ref(), authority.Ref(), "localhost", 9, &CountingJudge, &calls, &state), kTLSVerifyExpired);
    // The callback runs for the authority as well, although the chain passed in was loaded from
    // the leaf's file only.
    EXPECT_EQ(calls, 2);
    // With no authority to lead to, the expired leaf gets both flags. The callback may be null, in
    // which case the computed flags are the result.
    EXPECT_EQ(T().VerifyWithExplicitCA(chain.Ref(), none.Ref(), nullptr, SIZE_MAX, nullptr, nullptr, &state),
              kTLSVerifyExpired | kTLSVerifyNotTrusted);
    EXPECT_EQ(state.code, 0u);
    EXPECT_EQ(T().VerifyWithExplicitCA(chain.Ref(), authority.Ref(), nullptr, SIZE_MAX, &FatalJudge, nullptr, &state), kTLSVerifyFatalError);
    // An abort by the callback has a code of its own, distinct from the kTLSErrorInternal of a
    // broken signature.
    EXPECT_EQ(state.code, kTLSErrorVerifyFatal);
    state = Fresh();
    // An invalid chain reference is an argument error, yet the return value is the fatal one. Only
    // the code tells the two cases apart.
    EXPECT_EQ(T().VerifyWithExplicitCA({kTLSInvalidHandle}, authority.Ref(), nullptr, SIZE_MAX, nullptr, nullptr, &state), kTLSVerifyFatalError);
    EXPECT_EQ(state.code, kTLSErrorInvalidArgument);
}

// ---- Sessions in memory -----------------------------------------------------------------------

TEST_F(TLSLayer, AnInMemoryPairShakesHandsAndCarriesDataBothWays)
{
    MemoryPair pair;
    ASSERT_TRUE(pair.created);
    TLSErrorState state = Fresh();
    uint32_t serverFlags = 0;
    // The client's result is returned and the server's comes back through the pointer.
    EXPECT_EQ(pair.Handshake(state, &serverFlags), 0u);
    ASSERT_EQ(state.code, 0u);
    // The server asked for no client certificate.
    EXPECT_EQ(serverFlags, kTLSVerifyNotVerified);
    EXPECT_EQ(T().GetProtocol(pair.client, &state), kTLSProtocolTLS12);
    EXPECT_NE(T().GetCipherSuite(pair.client, &state), kTLSInvalidCipherSuite);
    EXPECT_EQ(T().GetCipherSuite(pair.client, &state), T().GetCipherSuite(pair.server, &state));
    // 100000 bytes do not fit into one TLS record, which carries at most 16384, so the message
    // spans at least seven. The 4096-byte buffer then needs at least 25 reads.
    const std::string message = PatternBytes(100000);
    // The whole message is written before the server reads any of it, on the same thread, so the
    // pipe has to hold all of it.
    ASSERT_TRUE(WriteAll(pair.client, message));
    std::string received;
    std::vector<uint8_t> buffer(4096);
    while (received.size() < message.size())
    {
        state = Fresh();
        const size_t n = T().Read(pair.server, buffer.data(), buffer.size(), &state);
        // Would-block can come together with bytes, when a read got some and then ran dry. Such a
        // read counts as progress.
        ASSERT_TRUE(state.code == 0 || state.code == kTLSErrorWouldBlock) << state.code;
        // Everything is in the pipe already, so would-block without a single byte would mean lost
        // data, and without this check the loop would never end.
        ASSERT_TRUE(n > 0 || state.code == 0);
        received.append(reinterpret_cast<const char*>(buffer.data()), n);
    }
    EXPECT_EQ(received, message);
    // Nothing more to read: would block, and nothing blocks.
    state = Fresh();
    EXPECT_EQ(T().Read(pair.server, buffer.data(), buffer.size(), &state), 0u);
    EXPECT_EQ(state.code, kTLSErrorWouldBlock);
    // A second handshake call returns the result at once.
    state = Fresh();
    EXPECT_EQ(T().ProcessHandshake(pair.client, &state), 0u);
}

TEST_F(TLSLayer, ACloseNotifyEndsTheStreamForReads)
{
    MemoryPair pair;
    TLSErrorState state = Fresh();
    ASSERT_EQ(pair.Handshake(state), 0u);
    T().NotifyClose(pair.server, &state);
    EXPECT_EQ(state.code, 0u);
    uint8_t buffer[64];
    // The second round shows that the end of the stream is lasting: a later read reports it again
    // and does not turn into would-block.
    for (int i = 0; i < 2; ++i)
    {
        state = Fresh();
        EXPECT_EQ(T().Read(pair.client, buffer, sizeof(buffer), &state), 0u);
        EXPECT_EQ(state.code, kTLSErrorStreamClosed);
    }
    state = Fresh();
    // Closing works on the sender's own side too: after its close-notify the server can no longer
    // write.
    EXPECT_EQ(T().Write(pair.server, buffer, sizeof(buffer), &state), 0u);
    EXPECT_EQ(state.code, kTLSErrorStreamClosed);
}

TEST_F(TLSLayer, APeerClosingMidHandshakeIsAnInternalError)
{
    MemoryPair pair;
    TLSErrorState state = Fresh();
    // The client hello goes out, then the server's side of the pipe ends.
    EXPECT_NE(T().ProcessHandshake(pair.client, &state), 0u);
    EXPECT_EQ(state.code, kTLSErrorWouldBlock);
    // From here the client's reads find the end of the stream instead of an empty pipe, which
    // turns would-block into a failure.
    pair.Pipe().clientReadsEnd = true;
    // The state still holds kTLSErrorWouldBlock, which counts as an error like any other, so
    // without a reset the second call would do nothing.
    state = Fresh();
    T().ProcessHandshake(pair.client, &state);
    EXPECT_EQ(state.code, kTLSErrorInternal);
    EXPECT_NE(state.reserved, 0);
}

uint32_t RefuseAll(void*, TLSCertificateListRef, TLSErrorState*)
{
    // Judges the chain as a whole and gets a list, unlike the callbacks above, which are asked
    // about single certificates.
    return kTLSVerifyNotTrusted;
}

TEST_F(TLSLayer, AVerifyCallbackReplacesTheDefaultTrust)
{
    MemoryPair pair;
    TLSErrorState state = Fresh();
    // Without the callback the same pair completes its handshake with result 0, so
    // kTLSVerifyNotTrusted can only come from RefuseAll.
    T().SetVerifyCallback(pair.client, &RefuseAll, nullptr, &state);
    EXPECT_EQ(pair.Handshake(state), kTLSVerifyNotTrusted);
    EXPECT_EQ(state.code, kTLSErrorInternal);
}

// Serves as userData for SupplyCertificate: chain and key are what it answers with, the name and
// the count record what it was asked. The references do not own anything here, so the lists and
// keys behind them have to outlive the handshake.
struct OwnCertificate
{
    TLSCertificateListRef chain;
    TLSKeyRef key;
    std::string requestedName;
    int calls = 0;
};

void SupplyCertificate(void* userData, TLSContext*, const char* name, size_t length, TLSCertificateListRef* chain, TLSKeyRef* key, TLSErrorState*)
{
    auto* own = static_cast<OwnCertificate*>(userData);
    // The name comes with a length, so it is copied by that length and not read up to a zero byte.
    own->requestedName.assign(name, length);
    ++own->calls;
    *chain = own->chain;
    *key = own->key;
}

TEST_F(TLSLayer, CertificateCallbacksAnswerNamesAndCertificateRequests)
{
    CertificateList serverChain({Certificates().PemPath("localhost")});
    Key serverKey(Certificates().KeyPath("localhost"));
    // A leaf for client use.
    CertificateList clientChain({Certificates().PemPath("clientonly")});
    Key clientKey(Certificates().KeyPath("clientonly"));
    CertificateList authority({Certificates().Authority()});
    struct Case
    {
        bool clientAnswers;
        bool keyOnly;
        uint32_t clientCode;
        uint32_t serverFlags;
    };
    const Case cases[] = {
        // The client's certificate is checked against the server's trusted clients (no name).
        {true, false, 0, 0},
        // No certificate offered: the optional check leaves the server's result "not verified".
        {false, false, 0, kTLSVerifyNotVerified},
        // A key without a certificate is refused by the client itself.
        {true, true, kTLSErrorInternal, kTLSVerifyNotVerified},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.clientAnswers) + std::to_string(c.keyOnly));
        MemoryPair pair;
        TLSErrorState state = Fresh();
        OwnCertificate serverOwn{serverChain.Ref(), serverKey.Ref(), "", 0};
        // The key-only case keeps a valid key beside an invalid chain handle, whereas a client
        // that does not answer has both handles invalid. The first is an error, the second a
        // legitimate "no certificate".
        OwnCertificate clientOwn{c.keyOnly ? TLSCertificateListRef{kTLSInvalidHandle} : clientChain.Ref(), clientKey.Ref(), "", 0};
        if (!c.clientAnswers)
            clientOwn = {{kTLSInvalidHandle}, {kTLSInvalidHandle}, "", 0};
        T().SetCertificateCallback(pair.server, &SupplyCertificate, &serverOwn, &state);
        T().RequireClientAuthentication(pair.server, authority.Ref(), &state);
        T().SetCertificateCallback(pair.client, &SupplyCertificate, &clientOwn, &state);
        // One check covers the three setters, since the first error would still be in the state.
        ASSERT_EQ(state.code, 0u);
        // Starts at a value that no row expects, so a handshake that never wrote the server's
        // result could not pass as a success.
        uint32_t serverFlags = kTLSVerifyFatalError;
        const uint32_t clientFlags = pair.Handshake(state, &serverFlags);
        EXPECT_EQ(state.code, c.clientCode);
        // The server is asked once in each case, also in the one where the client fails later,
        // because it needs its certificate before it can request the client's.
        EXPECT_EQ(serverOwn.calls, 1);
        EXPECT_EQ(serverOwn.requestedName, "localhost");
        EXPECT_EQ(clientOwn.calls, 1);
        if (c.clientCode == 0)
        {
            EXPECT_EQ(clientFlags, 0u);
            EXPECT_EQ(serverFlags, c.serverFlags);
        }
        else
        {
            EXPECT_EQ(clientFlags, kTLSVerifyFatalError);
        }
    }
}

// Global because RecordTrace makes no use of its userData. It keeps its contents between tests, so
// a test has to clear it before it starts recording.
std::vector<std::string> g_Trace;
void RecordTrace(void*, TLSContext*, const char* text, size_t length)
{
    // The text is copied, so it does not matter how long the pointer stays valid after the
    // callback.
    g_Trace.emplace_back(text, length);
}

TEST_F(TLSLayer, TraceCallbacksReceiveTheLibrarysDebugText)
{
    MemoryPair pair;
    TLSErrorState state = Fresh();
    g_Trace.clear();
    T().SetTraceCallback(pair.client, &RecordTrace, nullptr, &state);
    EXPECT_EQ(pair.Handshake(state), 0u);
    EXPECT_FALSE(g_Trace.empty());
    T().SetTraceCallback(pair.client, nullptr, nullptr, &state);
}

// ---- Real peers on 127.0.0.1 ----------------------------------------------------------------

// A client context over a fresh connection to port; freed with the socket.
struct SocketClient
{
    SocketClient(int port, TLSProtocolRange range = {0, 2}, const char* name = "localhost")
        : fd(Connect(port))
    {
        TLSErrorState state = Fresh();
        // An error is not reported from here, as the state is local. A caller that wants to know
        // tests context for null.
        context = T().CreateClientContext(range, SocketStream(fd), name, std::strlen(name), &state);
    }
    ~SocketClient()
    {
        // The context reads and writes through the descriptor, so it goes first and the socket is
        // closed after it.
        T().FreeContext(context);
        if (fd >= 0)
            close(fd);
    }
    int fd;
    TLSContext* context = nullptr;
};

// The body of an HTTP answer, read whole: as long as its Content-Length says, or without one until
// the server closes.
std::string HttpBody(TLSContext* context, const std::string& request)
{
    if (!WriteAll(context, request))
        return "write failed";
    TLSErrorState last = Fresh();
    std::string answer;
    std::vector<uint8_t> buffer(16384);
    size_t headerEnd = std::string::npos;
    // Not used until the header is complete: while headerEnd is npos the loop's first condition
    // decides alone.
    size_t length = SIZE_MAX - 4;
    while (headerEnd == std::string::npos || answer.size() < headerEnd + 4 + length)
    {
        last = Fresh();
        const size_t n = T().Read(context, buffer.data(), buffer.size(), &last);
        if (last.code != 0)
            break;
        answer.append(reinterpret_cast<const char*>(buffer.data()), n);
        // The whole answer is searched and not just the new bytes, so a blank line split between
        // two reads is still found.
        if (headerEnd == std::string::npos && (headerEnd = answer.find("\r\n\r\n")) != std::string::npos)
        {
            const size_t field = answer.find("Content-Length: ");
            // find returns npos, the largest value, when the field is absent. This one comparison
            // therefore rules out both a missing field and one that only appears in the body.
            if (field < headerEnd)
                length = std::strtoul(answer.c_str() + field + 16, nullptr, 10);
            else
                length = SIZE_MAX - 4 - headerEnd;
        }
    }
    return headerEnd == std::string::npos ? "no answer" : answer.substr(headerEnd + 4);
}

TEST_F(TLSLayer, AClientReadsAMebibyteFromPythonAndFromOpenSSLOverLoopback)
{
    urlsession_test::TestServer python({Certificates().Listener("localhost")});
    ASSERT_TRUE(python.IsRunning());
    TempFolder files;
    // 1 << 20 is 1048576, the n in the request to the Python server. That server has to generate
    // the same pattern as PatternBytes, or the comparison of the bodies fails.
    const std::string mebibyte = PatternBytes(1 << 20);
    ASSERT_TRUE(WriteFile(files.File("bytes"), mebibyte));
    // Serves the files of the folder, so the path in the second request is the name of the file
    // just written.
    OpenSSLServer openssl(files.Path(), "localhost");
    ASSERT_NE(openssl.Port(), 0);
    struct Case
    {
        int port;
        const char* request;
    };
    const Case cases[] = {
        {python.Port(), "GET /bytes?n=1048576 HTTP/1.1\r\nHost: localhost\r\n\r\n"},
        {openssl.Port(), "GET /bytes HTTP/1.0\r\n\r\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.request);
        SocketClient client(c.port);
        ASSERT_NE(client.context, nullptr);
        TLSErrorState state = Fresh();
        EXPECT_EQ(HandshakeOver(client.context, state), 0u);
        ASSERT_EQ(state.code, 0u);
        EXPECT_EQ(T().GetProtocol(client.context, &state), kTLSProtocolTLS12);
        const std::string body = HttpBody(client.context, c.request);
        EXPECT_EQ(body.size(), mebibyte.size());
        // Compared inside EXPECT_TRUE so that a mismatch does not print two mebibytes. The size
        // check before it already tells a short answer from a wrong one.
        EXPECT_TRUE(body == mebibyte);
    }
}

TEST_F(TLSLayer, ServerCertificateProblemsComeBackAsFlags)
{
    urlsession_test::TestServer servers({Certificates().Listener("localexpired"),
                                         Certificates().Listener("otherhost"),
                                         Certificates().Listener("rogue"),
                                         Certificates().Listener("localhost")});
    ASSERT_TRUE(servers.IsRunning());
    struct Case
    {
        // The index into the list given to TestServer above, so the order of the listeners and of
        // the rows has to change together.
        size_t listener;
        uint32_t flags;
    };
    const Case cases[] = {{0, kTLSVerifyExpired}, {1, kTLSVerifyNameMismatch}, {2, kTLSVerifyNotTrusted}, {3, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.listener);
        // The client asks for its default name "localhost" in each case, which is why the listener
        // for "otherhost" yields a name mismatch.
        SocketClient client(servers.Port(c.listener));
        TLSErrorState state = Fresh();
        EXPECT_EQ(HandshakeOver(client.context, state), c.flags);
        // A failed verification ends the handshake.
        EXPECT_EQ(state.code, c.flags == 0 ? 0u : kTLSErrorInternal);
    }
}

TEST_F(TLSLayer, AServerContextServesAMebibyteToOpenSSLsVerifyingClient)
{
    Listener listener;
    TempFolder folder;
    // exec replaces the shell, so the exit status waited for is that of openssl. With
    // -verify_return_error a certificate problem ends the connection. -quiet keeps session details
    // out of the received bytes and keeps the client reading although its input is empty from the
    // start.
    Command client("exec openssl s_client -connect 127.0.0.1:" + std::to_string(listener.Port()) +
                   " -servername localhost -verify_hostname localhost -verify_return_error -CAfile " + Certificates().Authority() +
                   " -quiet < /dev/null > " + folder.File("received") + " 2> " + folder.File("log"));
    const int fd = listener.Accept();
    ASSERT_GE(fd, 0);
    CertificateList chain({Certificates().PemPath("localhost")});
    Key key(Certificates().KeyPath("localhost"));
    TLSErrorState state = Fresh();
    TLSContext* server = T().CreateServerContext({0, 2}, SocketStream(fd), chain.Ref(), key.Ref(), &state);
    ASSERT_NE(server, nullptr);
    HandshakeOver(server, state);
    ASSERT_EQ(state.code, 0u) << ReadFile(folder.File("log"));
    const std::string mebibyte = PatternBytes(1 << 20);
    EXPECT_TRUE(WriteAll(server, mebibyte));
    // The order matters: the close-notify needs the context, and shutdown then ends the sending
    // direction while the socket stays open. Closing at once with unread bytes from the client
    // could reset the connection and lose data still on its way.
    T().NotifyClose(server, &state);
    T().FreeContext(server);
    shutdown(fd, SHUT_WR);
    EXPECT_EQ(client.Wait(), 0) << ReadFile(folder.File("log"));
    close(fd);
    // Read only after Wait, when the client has ended and its output is complete.
    const std::string received = ReadFile(folder.File("received"));
    EXPECT_EQ(received.size(), mebibyte.size());
    EXPECT_TRUE(received == mebibyte);
}

// A peer on a socket of its own thread: it accepts one connection and runs behave on it.
class BadPeer
{
public:
    template<typename Behave>
    explicit BadPeer(Behave behave)
        : m_Thread([this, behave] {
            const int fd = m_Listener.Accept();
            // A failed accept ends the thread without running behave, so the destructor's join
            // still returns.
            if (fd >= 0)
            {
                behave(fd);
                // The descriptor belongs to the peer and is closed here, so behave must not close
                // it. A behave that simply returns is thereby a peer that hangs up.
                close(fd);
            }
        })
    {
    }
    // Blocks until behave has returned, so whatever behave waits for has to happen before the peer
    // is destroyed.
    ~BadPeer() { m_Thread.join(); }
    int Port() const { return m_Listener.Port(); }

private:
    // Members are built in the order of declaration and destroyed in reverse. The listener has to
    // stand before the thread, which starts using it at once.
    Listener m_Listener;
    std::thread m_Thread;
};

TEST_F(TLSLayer, BadPeersEndTheHandshakeWithTheLibrarysNumber)
{
    struct Case
    {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*behave)(int fd);
    };
    const Case cases[] = {
        {"garbage for a server hello",
         [](int fd) {
             char hello[512];
             // Waits for the client's first bytes, so the answer or the close arrives in the
             // middle of the handshake and not before it.
             recv(fd, hello, sizeof(hello), 0);
             const char garbage[] = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
             // The size less one leaves out the terminating zero. MSG_NOSIGNAL keeps a client that
             // has already gone from ending the test process with SIGPIPE.
             send(fd, garbage, sizeof(garbage) - 1, MSG_NOSIGNAL);
         }},
        {"a close mid-handshake",
         [](int fd) {
             char hello[512];
             recv(fd, hello, sizeof(hello), 0);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BadPeer peer(c.behave);
        SocketClient client(peer.Port());
        TLSErrorState state = Fresh();
        EXPECT_NE(HandshakeOver(client.context, state), 0u);
        EXPECT_EQ(state.code, kTLSErrorInternal);
        EXPECT_LT(state.reserved, 0);
    }
}

TEST_F(TLSLayer, ASilentPeerMakesTheHandshakeWouldBlockWithoutBlocking)
{
    // Declared before the peer, whose thread reads it by reference, so it is destroyed only after
    // that thread has been joined.
    std::atomic<bool> done{false};
    BadPeer peer([&done](int) {
        while (!done)
            usleep(1000);
    });
    SocketClient client(peer.Port());
    // The peer never sends anything, so on a blocking socket the first read would wait for ever.
    // The other flags of the descriptor are kept.
    fcntl(client.fd, F_SETFL, fcntl(client.fd, F_GETFL) | O_NONBLOCK);
    // Asking again without new data has to give the same answer, so a caller may poll. Each round
    // needs a fresh state, as would-block sticks like other errors.
    for (int i = 0; i < 3; ++i)
    {
        TLSErrorState state = Fresh();
        EXPECT_EQ(T().ProcessHandshake(client.context, &state), kTLSVerifyNotVerified);
        EXPECT_EQ(state.code, kTLSErrorWouldBlock);
    }
    // Has to be reached on every path: the peer's destructor joins a thread that loops until this
    // is set. An ASSERT in the loop above would return early and hang the test, so the checks
    // there are EXPECTs.
    done = true;
}

TEST_F(TLSLayer, ARangeEndingAtTLS10IsRefusedByAModernServer)
{
    urlsession_test::TestServer python({Certificates().Listener("localhost")});
    ASSERT_TRUE(python.IsRunning());
    // Lowest and highest are the same, so the client has a single version to offer. The same kind
    // of listener accepts a client with the range {0, 2}.
    SocketClient client(python.Port(), {0, 0});
    TLSErrorState state = Fresh();
    HandshakeOver(client.context, state);
    EXPECT_EQ(state.code, kTLSErrorInternal);
    EXPECT_NE(state.reserved, 0);
}

// ---- The module -------------------------------------------------------------------------------

TEST(TLSModule, TheModuleRegistersFirstAndLastAndHandsTheTableToTheScriptingRuntimeOnce)
{
    // Registration has to come before InitializeModules, and the callbacks are invoked only after
    // that.
    RegisterNetworkingLibrary();
    ModuleRegistry& registry = GetModuleRegistry();
    registry.InitializeModules();
    const dynamic_array<const ComponentRequirementList*>& lists = registry.GetComponentRequirementLists();
    // With at least two entries the first and the last are different places in the list, so the
    // next two checks show that the module is entered twice.
    ASSERT_GE(lists.size(), 2u);
    EXPECT_EQ(lists[0], &GetTLSComponentRequirements());
    EXPECT_EQ(lists[lists.size() - 1], &GetTLSComponentRequirements());
    registry.GetInitializeCallbacks().Invoke();
    const TLSInterface* provider = GetScriptingTLSProvider();
    // Compares addresses: the scripting runtime holds the module's own table and not a copy of it.
    EXPECT_EQ(provider, &GetTLSInterface());
    EXPECT_EQ(provider->invalidHandle, kTLSInvalidHandle);
    EXPECT_EQ(provider->defaultProtocolRange.min, kTLSProtocolTLS10);
    EXPECT_EQ(provider->defaultProtocolRange.max, kTLSProtocolTLS12);
    // After a cleanup and a second initialization the runtime still has the same table. The
    // registry is global, so this test leaves it initialized for whatever runs later in the
    // process.
    registry.GetCleanupCallbacks().Invoke();
    registry.GetInitializeCallbacks().Invoke();
    EXPECT_EQ(GetScriptingTLSProvider(), provider);
}
}
