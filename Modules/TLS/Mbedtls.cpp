// The TLS provider table over mbedTLS: error states, keys, certificate lists, contexts with their
// stream, verification, certificate and trace adapters, the handshake, reads and writes.
#include <mbedtls/asn1.h>
#include <mbedtls/debug.h>
#include <mbedtls/error.h>
#include <mbedtls/platform_util.h>
#include <algorithm>
#include <cstring>
#include "Modules/TLS/PemBlock.h"
#include "Modules/TLS/TLSObjects.h"
#include "Modules/TLS/TLSTempBuffer.h"
#include "Runtime/Utilities/Base64.h"

namespace
{
using tls::IsValid;
using tls::Raise;

// The password given to the library when the caller gives none, so that an encrypted key fails
// as "wrong password" instead of asking for one.
constexpr char kPlaceholderPassword[] = "8f0c5d2e-3b71-4a96-9e4d-6a2f1c7b0e53";
// The count is 36 characters and the terminating zero; ParseKeyDer passes sizeof - 1, so the
// library sees just the 36 characters.
static_assert(sizeof(kPlaceholderPassword) == 37);
// The largest DER form of an own key a server context exports and parses back.
constexpr size_t kKeyExportCapacity = 5679;
// The library's debug threshold for trace callbacks.
constexpr int kTraceThreshold = 4;

// The result can be null, and each caller turns that into an internal error. The mbedTLS structs
// inside T still need their own init calls, which the callers make right after this.
template<typename T>
T* NewSecure()
{
    void* memory = AllocateWithLabel(sizeof(T), alignof(T), kMemSecure, kAllocNullOnFailure, VZ_SOURCE_UNIT, __LINE__);
    return memory != nullptr ? new (memory) T : nullptr;
}

// Ends the object and returns its memory under the label NewSecure used. It does not release what
// the mbedTLS structs inside have allocated, so the matching mbedtls free calls must come first.
template<typename T>
void DeleteSecure(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    FreeWithLabel(object, kMemSecure);
}

// Besides being part of the provider table, this gives the callbacks and PEM blocks below a clean
// state of their own, so their outcome can be examined before anything reaches the caller's state.
TLSErrorState CreateErrorState()
{
    return TLSErrorState{kTLSErrorStateMagic, kTLSErrorNone, 0};
}

void RaiseError(TLSErrorState* state, uint32_t code)
{
    Raise(state, code);
}

// The handle is the key's address, so the ref only borrows the key: it must not be used after
// FreeKey. CreateServerContext and the certificate callbacks' adapters cast it straight back to a
// TLSKey.
TLSKeyRef GetKeyRef(TLSKey* key, TLSErrorState* state)
{
    if (!IsValid(state))
        return {kTLSInvalidHandle};
    if (key == nullptr)
    {
        Raise(state, kTLSErrorInvalidArgument);
        return {kTLSInvalidHandle};
    }
    return {reinterpret_cast<uintptr_t>(key)};
}

namespace
{
// Whether the bytes are a PKCS #8 encrypted key: a sequence whose algorithm is a PKCS #5 or
// PKCS #12 password-based scheme (1.2.840.113549.1.5.* or 1.2.840.113549.1.12.1.*).
bool IsEncryptedKeyInfo(const uint8_t* bytes, size_t length)
{
    // The library's ASN.1 readers take a non-const cursor, but they move the pointer and do not
    // write through it.
    unsigned char* p = const_cast<unsigned char*>(bytes);
    const unsigned char* end = bytes + length;
    size_t size = 0;
    mbedtls_asn1_buf algorithm;
    mbedtls_asn1_buf parameters;
    // An unencrypted PKCS #8 key has an integer version where the algorithm is expected here, so
    // the second read fails on it and the answer is false.
    if (mbedtls_asn1_get_tag(&p, end, &size, MBEDTLS_ASN1_CONSTRUCTED | MBEDTLS_ASN1_SEQUENCE) != 0 ||
        mbedtls_asn1_get_alg(&p, p + size, &algorithm, &parameters) != 0)
        return false;
    static const uint8_t kPkcs5[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x05};
    static const uint8_t kPkcs12[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x0C, 0x01};
    const auto startsWith = [&](const uint8_t* prefix, size_t prefixLength) {
        // The length must exceed the prefix, because the prefix names just the family and at least
        // one more byte must name the scheme. For PKCS #5, a 9-byte identifier can match and the
        // bare 8 bytes cannot.
        return algorithm.len > prefixLength && std::memcmp(algorithm.p, prefix, prefixLength) == 0;
    };
    return startsWith(kPkcs5, sizeof(kPkcs5)) || startsWith(kPkcs12, sizeof(kPkcs12));
}
}

// Returns a key the caller releases with FreeKey, or null with the error in state. A state that is
// not valid on entry makes the call do nothing, so a caller can chain several calls and look at
// the state once at the end.
TLSKey* ParseKeyDer(const uint8_t* bytes, size_t length, const char* password, size_t passwordLength, TLSErrorState* state)
{
    if (!IsValid(state))
        return nullptr;
    if (bytes == nullptr || length == 0)
    {
        Raise(state, kTLSErrorInvalidArgument);
        return nullptr;
    }
    TLSKey* key = NewSecure<TLSKey>();
    if (key == nullptr)
    {
        Raise(state, kTLSErrorInternal);
        return nullptr;
    }
    // Comes before the parse so that the failure path can call mbedtls_pk_free whatever the parse
    // left behind.
    mbedtls_pk_init(&key->pk);
    // An empty password counts as none. The placeholder does not disturb an unencrypted key, which
    // parses with or without a password.
    if (password == nullptr || passwordLength == 0)
    {
        password = kPlaceholderPassword;
        passwordLength = sizeof(kPlaceholderPassword) - 1;
    }
    const int result = mbedtls_pk_parse_key(&key->pk, bytes, length, reinterpret_cast<const unsigned char*>(password), passwordLength);
    if (result != 0)
    {
        // The library's allocations go first, then the object that holds them. The password test
        // below reads the caller's bytes and not the key, so it can still run after this.
        mbedtls_pk_free(&key->pk);
        DeleteSecure(key);
        // The library tells a wrong password only by the padding and first tag it decrypts to, so
        // now and then a wrong password decrypts to bytes that merely fail to parse: an encrypted
        // key that does not parse is taken as a password problem too.
        const bool passwordProblem =
            result == MBEDTLS_ERR_PK_PASSWORD_REQUIRED || result == MBEDTLS_ERR_PK_PASSWORD_MISMATCH || IsEncryptedKeyInfo(bytes, length);
        Raise(state, passwordProblem ? kTLSErrorInvalidPassword : kTLSErrorInvalidFormat, result);
        return nullptr;
    }
    return key;
}

// Decodes the PEM block found at or after from and hands its bytes to use; false (error 2) when
// there is no block or it does not decode.
template<typename Use>
bool DecodePemBlock(const char* text, size_t length, size_t from, size_t& next, TLSErrorState* state, Use use)
{
    PemBlock block;
    const bool found = FindPemBlock(text, length, from, block);
    // Set even when no complete block was found, because AppendCertificatePem continues its scan
    // from this position after a failure.
    next = block.next;
    if (!found)
    {
        Raise(state, kTLSErrorInvalidFormat);
        return false;
    }
    const char* data = text + block.dataBegin;
    const size_t dataLength = block.dataEnd - block.dataBegin;
    // Four base64 characters give three bytes, and the extra 3 makes up for the rounding down. For
    // 65 characters, 65 * 3 / 4 is 48, so 51 bytes are reserved.
    TLSTempBuffer decoded(dataLength * 3 / 4 + 3);
    if (decoded.Data() == nullptr)
    {
        Raise(state, kTLSErrorInternal);
        return false;
    }
    const size_t size = Base64Decode(data, dataLength, decoded.Data(), decoded.Size()).size;
    // Size 0 stands for failure, so a block that decodes to nothing is a format error as well.
    if (size == 0)
    {
        Raise(state, kTLSErrorInvalidFormat);
        return false;
    }
    // The decoded bytes live only until this function returns, so use must parse or copy them at
    // once and keep no pointer.
    use(decoded.Data(), size);
    return true;
}

// Tries only the first block and ignores the text after it. Errors from the decoding and from
// ParseKeyDer land in the same state, and the key stays null in both cases.
TLSKey* ParseKeyPem(const char* text, size_t length, const char* password, size_t passwordLength, TLSErrorState* state)
{
    if (!IsValid(state))
        return nullptr;
    TLSKey* key = nullptr;
    size_t next = 0;
    DecodePemBlock(
        text, length, 0, next, state, [&](const uint8_t* der, size_t size) { key = ParseKeyDer(der, size, password, passwordLength, state); });
    return key;
}

// Accepts null. Refs made from this key by GetKeyRef dangle afterwards.
void FreeKey(TLSKey* key)
{
    if (key == nullptr)
        return;
    mbedtls_pk_free(&key->pk);
    DeleteSecure(key);
}

// Meant for two calls: one with a null buffer to learn the size, one to copy. For a 900-byte
// certificate, a null buffer returns 900, a capacity of 512 raises an error and returns 0, and a
// capacity of 900 copies and returns 900.
size_t ExportCertificateDer(TLSCertificateRef ref, uint8_t* buffer, size_t capacity, TLSErrorState* state)
{
    if (!IsValid(state))
        return 0;
    const mbedtls_x509_crt* certificate = tls::CertificateOf(ref);
    if (certificate == nullptr)
    {
        Raise(state, kTLSErrorInvalidArgument);
        return 0;
    }
    if (buffer == nullptr)
        return certificate->raw.len;
    if (capacity < certificate->raw.len)
    {
        Raise(state, kTLSErrorBufferTooSmall);
        return 0;
    }
    std::memcpy(buffer, certificate->raw.p, certificate->raw.len);
    return certificate->raw.len;
}

// The ref points at the chain head inside the list object, so it is good only while the list
// lives. An empty list gives a ref too; GetCertificateAt then finds nothing in it.
TLSCertificateListRef GetCertificateListRef(TLSCertificateList* list, TLSErrorState* state)
{
    if (!IsValid(state))
        return {kTLSInvalidHandle};
    if (list == nullptr)
    {
        Raise(state, kTLSErrorInvalidArgument);
        return {kTLSInvalidHandle};
    }
    return tls::ListRefOf(&list->crt);
}

TLSCertificateRef GetCertificateAt(TLSCertificateListRef listRef, size_t index, TLSErrorState* state)
{
    if (!IsValid(state))
        return {kTLSInvalidHandle};
    const mbedtls_x509_crt* certificate = tls::ChainOf(listRef);
    // Follows the chain link by link, so the cost grows with the index. With two certificates,
    // index 2 ends on null.
    for (size_t i = 0; certificate != nullptr && i < index; ++i)
        certificate = certificate->next;
    // The second test catches an empty list, whose head node exists but holds no bytes. Either way
    // the result is an error, so a caller who walks by index sees the end of the list as an
    // invalid argument.
    if (certificate == nullptr || certificate->raw.p == nullptr)
    {
        Raise(state, kTLSErrorInvalidArgument);
        return {kTLSInvalidHandle};
    }
    return tls::RefOf(certificate);
}

TLSCertificateList* CreateCertificateList(TLSErrorState* state)
{
    if (!IsValid(state))
        return nullptr;
    TLSCertificateList* list = NewSecure<TLSCertificateList>();
    if (list == nullptr)
    {
        Raise(state, kTLSErrorInternal);
        return nullptr;
    }
    // Marks the head node as unused; the first parsed certificate then fills it, and later ones
    // become nodes linked after it.
    mbedtls_x509_crt_init(&list->crt);
    return list;
}

void AppendCertificateDer(TLSCertificateList* list, const uint8_t* bytes, size_t length, TLSErrorState* state)
{
    if (!IsValid(state))
        return;
    if (list == nullptr || bytes == nullptr || length == 0)
    {
        Raise(state, kTLSErrorInvalidArgument);
        return;
    }
    // The library copies the bytes and adds the certificate at the end of the chain, so the order
    // of the calls is the order of the chain.
    const int result = mbedtls_x509_crt_parse_der(&list->crt, bytes, length);
    if (result != 0)
        Raise(state, kTLSErrorInvalidFormat, result);
}

void AppendCertificate(TLSCertificateList* list, TLSCertificateRef ref, TLSErrorState* state)
{
    if (!IsValid(state))
        return;
    const mbedtls_x509_crt* certificate = tls::CertificateOf(ref);
    if (certificate == nullptr)
    {
        Raise(state, kTLSErrorInvalidArgument);
        return;
    }
    // Going through the DER bytes gives the list its own copy, which does not depend on the ref's
    // owner later. A null list is rejected there.
    AppendCertificateDer(list, certificate->raw.p, certificate->raw.len, state);
}

// Returns how many blocks were added, and can do so together with an error: of three blocks with a
// broken second one, two are appended, the error is raised and 2 is returned.
size_t AppendCertificatePem(TLSCertificateList* list, const char* text, size_t length, TLSErrorState* state)
{
    if (!IsValid(state))
        return 0;
    // Null text is accepted when the length is 0, since an empty text is a valid request to add
    // nothing.
    if (list == nullptr || (text == nullptr && length != 0))
    {
        Raise(state, kTLSErrorInvalidArgument);
        return 0;
    }
    size_t appended = 0;
    PemBlock block;
    // A BEGIN line without a complete block must still enter the loop: DecodePemBlock then reports
    // the format error and next moves past that line. Without the second condition the scan would
    // end there, and later blocks would be lost.
    for (size_t from = 0; FindPemBlock(text, length, from, block) || block.foundBegin;)
    {
        // Each block with a state of its own: a failing block's error goes to the caller and the
        // scan goes on after its BEGIN line.
        TLSErrorState blockState = CreateErrorState();
        size_t next = from;
        DecodePemBlock(
            text, length, from, next, &blockState, [&](const uint8_t* der, size_t size) { AppendCertificateDer(list, der, size, &blockState); });
        if (IsValid(&blockState))
            ++appended;
        else
            Raise(state, blockState.code, blockState.reserved);
        from = next;
    }
    // Text that holds something but gave no certificate is an error, while a text of blanks alone
    // returns 0 without one.
    if (appended == 0 && !IsPemWhiteSpace(text, length))
        Raise(state, kTLSErrorInvalidFormat);
    return appended;
}

// The library frees the nodes linked after the head, and the head itself goes with the list
// object. List and certificate refs into this list end here.
void FreeCertificateList(TLSCertificateList* list)
{
    if (list == nullptr)
        return;
    mbedtls_x509_crt_free(&list->crt);
    DeleteSecure(list);
}
}

namespace
{
// ---- Contexts -----------------------------------------------------------------------------

// The stream adapters: the caller's callback with the context's own state; a callback that cannot
// proceed becomes the library's want-read or want-write.
int StreamAdapterResult(size_t result, const TLSErrorState& state, int wouldBlock)
{
    // Tested before the general error case, or a stream that is merely not ready would end the
    // connection.
    if (state.code == kTLSErrorWouldBlock)
        return wouldBlock;
    // The library sees a plain failure. For Read and Write the real cause is still in the
    // context's stream state, where TransferResult picks it up.
    if (state.code != kTLSErrorNone)
        return -1;
    // The library counts in int, so a larger count is capped: 3000000000 becomes 2147483647
    // instead of turning negative, which would read as an error.
    return static_cast<int>(std::min<size_t>(result, INT32_MAX));
}

// Runs inside library calls such as a handshake step or Write. The state is reset on entry, so
// after the library returns it describes the last attempt to write.
int SendAdapter(void* data, const unsigned char* bytes, size_t length)
{
    auto* context = static_cast<TLSContext*>(data);
    context->writeState = CreateErrorState();
    const size_t written = context->stream.write(context->stream.userData, bytes, length, &context->writeState);
    return StreamAdapterResult(written, context->writeState, MBEDTLS_ERR_SSL_WANT_WRITE);
}

// The counterpart for incoming bytes, with a separate state so that reading and writing do not
// overwrite each other's errors. Zero bytes without an error reach the library as the end of the
// stream.
int ReceiveAdapter(void* data, unsigned char* buffer, size_t capacity)
{
    auto* context = static_cast<TLSContext*>(data);
    context->readState = CreateErrorState();
    const size_t read = context->stream.read(context->stream.userData, buffer, capacity, &context->readState);
    return StreamAdapterResult(read, context->readState, MBEDTLS_ERR_SSL_WANT_READ);
}

// Installed in every context: certificates above the leaf pass; at the leaf the context's verify
// callback (by default the platform trust store with the expected name) judges the chain, and its
// result is kept as the context's verification result.
int ContextVerifyAdapter(void* data, mbedtls_x509_crt* certificate, int depth, uint32_t* flags)
{
    auto* context = static_cast<TLSContext*>(data);
    *flags = 0;
    // The library calls this for the upper certificates first and for the leaf, depth 0, last.
    // Clearing the flags each time drops its own findings, which the empty CA chain from
    // CreateContext would otherwise fill with "not trusted".
    if (depth != 0)
        return 0;
    // A borrowed pointer: the library owns the peer's chain.
    context->lastChain = certificate;
    TLSErrorState state = CreateErrorState();
    const TLSCertificateListRef chain = tls::ListRefOf(certificate);
    // A server context has no serverName, so its default check of a client passes a null name with
    // SIZE_MAX as the length.
    const uint32_t result =
        context->verifyCallback != nullptr
            ? context->verifyCallback(context->verifyUserData, chain, &state)
            : tls::VerifyWithDefaultTrust(
                  chain, context->serverName, context->serverName != nullptr ? context->serverNameLength : SIZE_MAX, nullptr, nullptr, &state);
    // A callback that raises an error has no usable verdict, so its return value is dropped and
    // the chain counts as failed.
    context->verifyResult = IsValid(&state) ? result : kTLSVerifyFatalError;
    // One general flag is enough for the library; the detailed reason stays in verifyResult. A
    // client requires verification by default, so this flag fails its handshake, while the
    // optional mode of RequireClientAuthentication lets it go on.
    if (context->verifyResult != 0)
        *flags = MBEDTLS_X509_BADCERT_OTHER;
    // Zero even for a rejected chain: the verdict travels in the flags, and a nonzero return would
    // abort the verification itself.
    return 0;
}

// The server's name indication: the certificate callback supplies the chain and key for the name.
int ServerNameAdapter(void* data, mbedtls_ssl_context* ssl, const unsigned char* name, size_t length)
{
    auto* context = static_cast<TLSContext*>(data);
    TLSErrorState state = CreateErrorState();
    TLSCertificateListRef chain{kTLSInvalidHandle};
    TLSKeyRef key{kTLSInvalidHandle};
    context->certificateCallback(context->certificateUserData, context, reinterpret_cast<const char*>(name), length, &chain, &key, &state);
    // The server needs both parts for the requested name, so a missing chain or key ends the
    // handshake. AnswerCertificateRequest differs: there, giving neither is allowed.
    if (!IsValid(&state) || tls::ChainOf(chain) == nullptr || key.handle == kTLSInvalidHandle)
        return -1;
    // Applies to the current handshake only. The library stores the two pointers without copying,
    // so the callback's chain and key must outlive the handshake.
    return mbedtls_ssl_set_hs_own_cert(ssl, const_cast<mbedtls_x509_crt*>(tls::ChainOf(chain)), &reinterpret_cast<TLSKey*>(key.handle)->pk);
}

// Passes on the message text alone; the library's level, file and line are dropped.
void TraceAdapter(void* data, int, const char*, int, const char* text)
{
    auto* context = static_cast<TLSContext*>(data);
    if (context->traceCallback != nullptr)
        context->traceCallback(context->traceUserData, context, text, std::strlen(text));
}

// Accepts null and a context whose creation stopped halfway, since CreateContext initialises the
// library objects before its first call here.
void FreeContext(TLSContext* context)
{
    if (context == nullptr)
        return;
    mbedtls_x509_crt_free(&context->ownCertificates);
    mbedtls_pk_free(&context->ownKey);
    mbedtls_x509_crt_free(&context->trustedClients);
    mbedtls_ssl_free(&context->ssl);
    mbedtls_ssl_config_free(&context->config);
    // The name and the suite list are the context's own allocations, so the library's free calls
    // above do not release them.
    FreeWithLabel(context->serverName, kMemSecure);
    FreeWithLabel(context->cipherSuites, kMemSecure);
    DeleteSecure(context);
}

// What both kinds of context share: checked range and callbacks, library defaults, the shared
// random generator and empty CA chain, the verification and stream adapters.
TLSContext* CreateContext(int endpoint, TLSProtocolRange range, TLSStreamCallbacks stream, TLSErrorState* state)
{
    // The protocol range must be ordered and end at TLS 1.2 at the latest, and both stream
    // callbacks are required because the adapters call them unchecked.
    if (range.max < range.min || stream.read == nullptr || stream.write == nullptr || range.max > kTLSProtocolTLS12)
    {
        Raise(state, kTLSErrorInvalidArgument);
        return nullptr;
    }
    tls::SharedRandom& random = tls::GetSharedRandom();
    // The generator is shared, so a failed seeding stops the creation of every context and hands
    // on the library's seeding error.
    if (random.seedResult != 0)
    {
        Raise(state, kTLSErrorNotEnoughRandomness, random.seedResult);
        return nullptr;
    }
    TLSContext* context = NewSecure<TLSContext>();
    if (context == nullptr)
    {
        Raise(state, kTLSErrorInternal);
        return nullptr;
    }
    // All five init calls come before the first step that can fail, because FreeContext runs the
    // matching free calls on all of them.
    mbedtls_ssl_init(&context->ssl);
    mbedtls_ssl_config_init(&context->config);
    mbedtls_x509_crt_init(&context->ownCertificates);
    mbedtls_pk_init(&context->ownKey);
    mbedtls_x509_crt_init(&context->trustedClients);
    context->stream = stream;
    context->isServer = endpoint == MBEDTLS_SSL_IS_SERVER;
    int result = mbedtls_ssl_config_defaults(&context->config, endpoint, MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT);
    if (result != 0)
    {
        Raise(state, kTLSErrorInternal, result);
        FreeContext(context);
        return nullptr;
    }
    mbedtls_ssl_conf_rng(&context->config, mbedtls_ctr_drbg_random, &random.drbg);
    // Protocol numbers are one below the library's minor versions: number 2 becomes minor version
    // 3, which is TLS 1.2. GetProtocol does the reverse.
    mbedtls_ssl_conf_min_version(&context->config, MBEDTLS_SSL_MAJOR_VERSION_3, static_cast<int>(range.min) + 1);
    mbedtls_ssl_conf_max_version(&context->config, MBEDTLS_SSL_MAJOR_VERSION_3, static_cast<int>(range.max) + 1);
    // The library refuses a handshake that requires verification when it has no CA chain at all,
    // so it gets an empty one and ContextVerifyAdapter does the judging.
    mbedtls_ssl_conf_ca_chain(&context->config, &random.emptyList, nullptr);
    mbedtls_ssl_conf_cert_profile(&context->config, &tls::VerificationProfile());
    mbedtls_ssl_conf_verify(&context->config, &ContextVerifyAdapter, context);
    // The adapters get the context itself as their data, so it must stay at this address for as
    // long as the session lives.
    mbedtls_ssl_set_bio(&context->ssl, context, &SendAdapter, &ReceiveAdapter, nullptr);
    return context;
}

// Binds the session to the configuration, which the library keeps as a pointer. The creators call
// it after their own configuration steps; on failure the caller still has to free the context.
bool SetUpContext(TLSContext* context, TLSErrorState* state)
{
    const int result = mbedtls_ssl_setup(&context->ssl, &context->config);
    if (result != 0)
        Raise(state, kTLSErrorInternal, result);
    return result == 0;
}

// Copies the chain and the key into the context, so the caller may free both once this returns. A
// failure after CreateContext frees the half-built context and returns null.
TLSContext* CreateServerContext(TLSProtocolRange range, TLSStreamCallbacks stream, TLSCertificateListRef ownChain, TLSKeyRef ownKey,
                                TLSErrorState* state)
{
    if (!IsValid(state))
        return nullptr;
    const mbedtls_x509_crt* chain = tls::ChainOf(ownChain);
    if (chain == nullptr || ownKey.handle == kTLSInvalidHandle)
    {
        Raise(state, kTLSErrorInvalidArgument);
        return nullptr;
    }
    TLSContext* context = CreateContext(MBEDTLS_SSL_IS_SERVER, range, stream, state);
    if (context == nullptr)
        return nullptr;
    int result = 0;
    // Parses each certificate again from its bytes, in order, and stops at the first failure. The
    // raw.p test ends the loop at the unused head of an empty list.
    for (const mbedtls_x509_crt* c = chain; c != nullptr && c->raw.p != nullptr && result == 0; c = c->next)
        result = mbedtls_x509_crt_parse_der(&context->ownCertificates, c->raw.p, c->raw.len);
    if (result == 0)
    {
        // The key is copied through its DER form, so that the context owns its own.
        TLSTempBuffer der(kKeyExportCapacity);
        const int length = der.Data() != nullptr ? mbedtls_pk_write_key_der(&reinterpret_cast<TLSKey*>(ownKey.handle)->pk, der.Data(), der.Size())
                                                 : MBEDTLS_ERR_PK_ALLOC_FAILED;
        // The library writes the DER form at the end of the buffer, not the start. With a buffer
        // of 5679 bytes and a key of 1200, the parse starts at offset 4479. A negative length is
        // an error code and is passed on as the result.
        result =
            length < 0 ? length : mbedtls_pk_parse_key(&context->ownKey, der.Data() + der.Size() - length, static_cast<size_t>(length), nullptr, 0);
        // The buffer held the private key unencrypted, so it is wiped whether or not the parse
        // succeeded.
        if (der.Data() != nullptr)
            mbedtls_platform_zeroize(der.Data(), der.Size());
    }
    // The library stores pointers to the chain and key, which is why they are members of the
    // context and not locals.
    if (result == 0)
        result = mbedtls_ssl_conf_own_cert(&context->config, &context->ownCertificates, &context->ownKey);
    if (result != 0)
    {
        Raise(state, kTLSErrorInternal, result);
        FreeContext(context);
        return nullptr;
    }
    if (!SetUpContext(context, state))
    {
        FreeContext(context);
        return nullptr;
    }
    return context;
}

// The name is mandatory: it goes out as the server name indication, is what the default trust
// check compares with, and is handed to the certificate callback.
TLSContext* CreateClientContext(TLSProtocolRange range, TLSStreamCallbacks stream, const char* serverName, size_t nameLength, TLSErrorState* state)
{
    if (!IsValid(state))
        return nullptr;
    if (serverName == nullptr || nameLength == 0)
    {
        Raise(state, kTLSErrorInvalidArgument);
        return nullptr;
    }
    TLSContext* context = CreateContext(MBEDTLS_SSL_IS_CLIENT, range, stream, state);
    if (context == nullptr)
        return nullptr;
    // One byte more than the name, as the caller's text need not end in a zero but
    // mbedtls_ssl_set_hostname expects one: 11 bytes for a name of 10.
    context->serverName = static_cast<char*>(AllocateWithLabel(nameLength + 1, 1, kMemSecure, kAllocNullOnFailure, VZ_SOURCE_UNIT, __LINE__));
    if (context->serverName == nullptr)
    {
        Raise(state, kTLSErrorInternal);
        FreeContext(context);
        return nullptr;
    }
    std::memcpy(context->serverName, serverName, nameLength);
    context->serverName[nameLength] = 0;
    context->serverNameLength = nameLength;
    // The library's default is off; a client turns it on, and a server context keeps the default.
    mbedtls_ssl_conf_renegotiation(&context->config, MBEDTLS_SSL_RENEGOTIATION_ENABLED);
    if (!SetUpContext(context, state))
    {
        FreeContext(context);
        return nullptr;
    }
    const int result = mbedtls_ssl_set_hostname(&context->ssl, context->serverName);
    if (result != 0)
    {
        Raise(state, kTLSErrorInternal, result);
        FreeContext(context);
        return nullptr;
    }
    return context;
}

// Checks a context argument: false (error 1 on a valid state) without one.
bool HasContext(TLSContext* context, TLSErrorState* state)
{
    if (!IsValid(state))
        return false;
    if (context == nullptr)
    {
        Raise(state, kTLSErrorInvalidArgument);
        return false;
    }
    return true;
}

// Calling it again replaces the earlier list instead of adding to it. The certificates are copied,
// so the caller keeps ownership of its own. It belongs after the context's creation and before the
// handshake is finished.
void RequireClientAuthentication(TLSContext* context, TLSCertificateListRef ca, TLSErrorState* state)
{
    if (!HasContext(context, state))
        return;
    const mbedtls_x509_crt* list = tls::ChainOf(ca);
    if (!context->isServer || list == nullptr)
    {
        Raise(state, kTLSErrorInvalidArgument);
        return;
    }
    mbedtls_x509_crt_free(&context->trustedClients);
    mbedtls_x509_crt_init(&context->trustedClients);
    int result = 0;
    for (const mbedtls_x509_crt* c = list; c != nullptr && c->raw.p != nullptr && result == 0; c = c->next)
        result = mbedtls_x509_crt_parse_der(&context->trustedClients, c->raw.p, c->raw.len);
    if (result != 0)
    {
        Raise(state, kTLSErrorInternal, result);
        return;
    }
    // The configuration is the context's own, so changing it after set-up reaches the session.
    mbedtls_ssl_conf_ca_chain(&context->config, &context->trustedClients, nullptr);
    // Optional mode asks the client for a certificate but lets the handshake finish without a good
    // one, so the caller has to look at the result of ProcessHandshake. This line covers the
    // current handshake and the next one the configuration.
    mbedtls_ssl_set_hs_authmode(&context->ssl, MBEDTLS_SSL_VERIFY_OPTIONAL);
    mbedtls_ssl_conf_authmode(&context->config, MBEDTLS_SSL_VERIFY_OPTIONAL);
}

// On a server the callback runs when a client names the host it wants; on a client,
// ProcessHandshake runs it when the server asks for a certificate. Passing null removes it. The
// user data is stored as a pointer and must outlive its use.
void SetCertificateCallback(TLSContext* context, TLSCertificateCallback callback, void* userData, TLSErrorState* state)
{
    if (!HasContext(context, state))
        return;
    context->certificateCallback = callback;
    context->certificateUserData = userData;
    if (context->isServer)
        mbedtls_ssl_conf_sni(&context->config, callback != nullptr ? &ServerNameAdapter : nullptr, context);
}

void SetTraceCallback(TLSContext* context, TLSTraceCallback callback, void* userData, TLSErrorState* state)
{
    if (!HasContext(context, state))
        return;
    context->traceCallback = callback;
    context->traceUserData = userData;
    // The threshold is one global value of the library, not part of this context, and it stays set
    // when the callback is removed.
    mbedtls_debug_set_threshold(kTraceThreshold);
    mbedtls_ssl_conf_dbg(&context->config, callback != nullptr ? &TraceAdapter : nullptr, context);
}

// Null brings back the default trust check in ContextVerifyAdapter. The callback is read when the
// peer's leaf is judged, so it has to be set before the handshake.
void SetVerifyCallback(TLSContext* context, TLSVerifyCallback callback, void* userData, TLSErrorState* state)
{
    if (!HasContext(context, state))
        return;
    context->verifyCallback = callback;
    context->verifyUserData = userData;
}

void SetSupportedCipherSuites(TLSContext* context, const uint32_t* suites, size_t count, TLSErrorState* state)
{
    if (!HasContext(context, state))
        return;
    if (suites == nullptr || count == 0)
    {
        Raise(state, kTLSErrorInvalidArgument);
        return;
    }
    // All entries are checked before anything is allocated or replaced, so a bad entry leaves the
    // earlier list in force.
    for (size_t i = 0; i < count; ++i)
        if (suites[i] == kTLSInvalidCipherSuite)
        {
            Raise(state, kTLSErrorInvalidArgument);
            return;
        }
    int* list =
        static_cast<int*>(AllocateWithLabel((count + 1) * sizeof(int), alignof(int), kMemSecure, kAllocNullOnFailure, VZ_SOURCE_UNIT, __LINE__));
    if (list == nullptr)
    {
        Raise(state, kTLSErrorInternal);
        return;
    }
    for (size_t i = 0; i < count; ++i)
        list[i] = static_cast<int>(suites[i]);
    // The library reads the list up to a zero entry, hence the extra element: two suites take
    // three ints.
    list[count] = 0;
    FreeWithLabel(context->cipherSuites, kMemSecure);
    // The library keeps the pointer and makes no copy, so the context owns the list until it is
    // replaced or the context is freed.
    context->cipherSuites = list;
    mbedtls_ssl_conf_ciphersuites(&context->config, list);
}

// Asking before the handshake is done is not an error: the answer is the invalid suite and the
// state stays as it was.
uint32_t GetCipherSuite(TLSContext* context, TLSErrorState* state)
{
    if (!HasContext(context, state) || !context->handshakeDone || context->ssl.session == nullptr)
        return kTLSInvalidCipherSuite;
    return static_cast<uint32_t>(context->ssl.session->ciphersuite);
}

uint32_t GetProtocol(TLSContext* context, TLSErrorState* state)
{
    if (!HasContext(context, state) || !context->handshakeDone)
        return kTLSProtocolUnknown;
    const int minor = context->ssl.minor_ver;
    // Reverses the offset from CreateContext: minor version 3 gives 2. Minor version 0, which is
    // SSL 3.0, falls outside the range and is reported as unknown.
    return minor >= MBEDTLS_SSL_MINOR_VERSION_1 && minor <= MBEDTLS_SSL_MINOR_VERSION_3 ? static_cast<uint32_t>(minor - 1) : kTLSProtocolUnknown;
}

// The library's verification result (all ones: none yet) mapped and added to the stored result.
uint32_t VerificationResult(TLSContext* context)
{
    const uint32_t library = mbedtls_ssl_get_verify_result(&context->ssl);
    if (library == UINT32_MAX)
        return context->verifyResult;
    // A fatal verdict is returned alone, so that no other flags are mixed into it.
    if (context->verifyResult == kTLSVerifyFatalError)
        return kTLSVerifyFatalError;
    // The "other" flag only repeats what ContextVerifyAdapter already stored in verifyResult, and
    // "skipped" says that no check was asked for. If the library reports just these two, rest is 0
    // and the stored result is returned unchanged.
    const uint32_t rest = library & ~static_cast<uint32_t>(MBEDTLS_X509_BADCERT_SKIP_VERIFY | MBEDTLS_X509_BADCERT_OTHER);
    return context->verifyResult | (rest != 0 ? tls::MapVerifyFlags(rest) : 0);
}

// A client asked for its certificate: the certificate callback supplies one for the server name.
void AnswerCertificateRequest(TLSContext* context, TLSErrorState* state)
{
    TLSErrorState callbackState = CreateErrorState();
    TLSCertificateListRef chain{kTLSInvalidHandle};
    TLSKeyRef key{kTLSInvalidHandle};
    // The callback gets a state of its own, so whatever it raises reaches the caller as one
    // internal error.
    context->certificateCallback(context->certificateUserData, context, context->serverName, context->serverNameLength, &chain, &key, &callbackState);
    const bool chainValid = tls::ChainOf(chain) != nullptr;
    const bool keyValid = key.handle != kTLSInvalidHandle;
    // Chain and key must come together. Neither is a valid answer, and the client then goes on
    // without a certificate; one without the other is a fatal error.
    if (!IsValid(&callbackState) || chainValid != keyValid)
    {
        Raise(state, kTLSErrorInternal);
        context->verifyResult = kTLSVerifyFatalError;
        return;
    }
    // A client takes its certificate from its configuration (the handshake's own-certificate slot
    // serves a server's name indication only); the configuration is the context's own.
    if (chainValid)
    {
        // The library stores the pointers, so the callback's chain and key must outlive the
        // context's use of them.
        const int result = mbedtls_ssl_conf_own_cert(
            &context->config, const_cast<mbedtls_x509_crt*>(tls::ChainOf(chain)), &reinterpret_cast<TLSKey*>(key.handle)->pk);
        if (result != 0)
            Raise(state, kTLSErrorInternal, result);
    }
}

// Runs the handshake as far as the stream allows. When it would block, the caller calls again with
// a fresh state, and the library resumes from the step it had reached. Once the handshake is done,
// further calls just return the verification result.
uint32_t ProcessHandshake(TLSContext* context, TLSErrorState* state)
{
    if (!HasContext(context, state))
        return kTLSVerifyFatalError;
    if (context->handshakeDone)
        return VerificationResult(context);
    bool certificateRequestAnswered = false;
    while (IsValid(state))
    {
        // Tested before stepping, so a finished session is not stepped again.
        if (context->ssl.state == MBEDTLS_SSL_HANDSHAKE_OVER)
        {
            context->handshakeDone = true;
            break;
        }
        // The server's request has been read by this point and the client's certificate message is
        // not written yet, so this is where the callback's certificate can still be used.
        // client_auth is nonzero only if the server asked for one.
        if (!context->isServer && context->certificateCallback != nullptr && !certificateRequestAnswered &&
            context->ssl.state == MBEDTLS_SSL_CLIENT_CERTIFICATE && context->ssl.client_auth != 0)
        {
            certificateRequestAnswered = true;
            AnswerCertificateRequest(context, state);
            if (!IsValid(state))
                break;
        }
        const int result = mbedtls_ssl_handshake_step(&context->ssl);
        // Raising an error makes the state invalid, and that is what ends the loop; a step that
        // returns 0 leads to the next one.
        if (result == MBEDTLS_ERR_SSL_WANT_READ || result == MBEDTLS_ERR_SSL_WANT_WRITE)
            Raise(state, kTLSErrorWouldBlock);
        else if (result != 0)
            Raise(state, kTLSErrorInternal, result);
    }
    // Returned after errors too, so the result has meaning only together with the state.
    return VerificationResult(context);
}

// The checks Read and Write share: false when the call must not reach the library.
bool CanTransfer(TLSContext* context, const void* buffer, TLSErrorState* state)
{
    if (!HasContext(context, state))
        return false;
    // The order decides which error is reported: a null buffer first, then an unfinished
    // handshake, then a closed connection.
    if (buffer == nullptr)
        Raise(state, kTLSErrorInvalidArgument);
    else if (!context->handshakeDone)
        Raise(state, kTLSErrorInvalidState);
    else if (context->closed)
        Raise(state, kTLSErrorStreamClosed);
    return IsValid(state);
}

// A read's or write's library result: the stream callback's error first, then the library's.
size_t TransferResult(TLSContext* context, int result, const TLSErrorState& streamState, TLSErrorState* state)
{
    // Comes before the library's result, which for a failed callback is just the -1 from
    // StreamAdapterResult and says nothing about the cause.
    if (streamState.code != kTLSErrorNone)
        Raise(state, streamState.code, streamState.reserved);
    if (result >= 0)
        return static_cast<size_t>(result);
    if (result == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY)
    {
        // Remembered in the context, so later reads and writes stop in CanTransfer without
        // entering the library.
        context->closed = true;
        Raise(state, kTLSErrorStreamClosed);
    }
    else if (result == MBEDTLS_ERR_SSL_WANT_READ || result == MBEDTLS_ERR_SSL_WANT_WRITE)
        Raise(state, kTLSErrorWouldBlock);
    else
        Raise(state, kTLSErrorInternal, result);
    return 0;
}

size_t Read(TLSContext* context, uint8_t* buffer, size_t length, TLSErrorState* state)
{
    // The checks come before the length test, so a zero-length call still reports a bad argument
    // or a closed connection.
    if (!CanTransfer(context, buffer, state) || length == 0)
        return 0;
    // The library can serve a read from data it already holds, without running ReceiveAdapter.
    // Without this reset, an error left from an earlier call would then be reported again.
    context->readState = CreateErrorState();
    const int result = mbedtls_ssl_read(&context->ssl, buffer, length);
    return TransferResult(context, result, context->readState, state);
}

// May take fewer bytes than given, so the caller goes on from the returned count. After a
// would-block error the library expects the same bytes and length again.
size_t Write(TLSContext* context, const uint8_t* bytes, size_t length, TLSErrorState* state)
{
    if (!CanTransfer(context, bytes, state) || length == 0)
        return 0;
    context->writeState = CreateErrorState();
    const int result = mbedtls_ssl_write(&context->ssl, bytes, length);
    return TransferResult(context, result, context->writeState, state);
}

void NotifyClose(TLSContext* context, TLSErrorState* state)
{
    if (!HasContext(context, state))
        return;
    const int result = mbedtls_ssl_close_notify(&context->ssl);
    // Set whatever the result, so no transfer follows even if the closing message could not be
    // sent yet. closed is not tested here, so the call can be repeated after a would-block error.
    context->closed = true;
    if (result == MBEDTLS_ERR_SSL_WANT_READ || result == MBEDTLS_ERR_SSL_WANT_WRITE)
        Raise(state, kTLSErrorWouldBlock);
    else if (result != 0)
        Raise(state, kTLSErrorInternal, result);
}

void GenerateRandomBytes(uint8_t* buffer, size_t length, TLSErrorState* state)
{
    if (!IsValid(state))
        return;
    if (buffer == nullptr && length != 0)
    {
        Raise(state, kTLSErrorInvalidArgument);
        return;
    }
    tls::SharedRandom& random = tls::GetSharedRandom();
    if (random.seedResult != 0)
    {
        Raise(state, kTLSErrorNotEnoughRandomness, random.seedResult);
        return;
    }
    // The library's generator limits the size of one request, 1024 bytes by default, so the buffer
    // is filled in pieces: 2500 bytes take requests of 1024, 1024 and 452.
    constexpr size_t kPiece = 1024;
    for (size_t done = 0; done < length;)
    {
        const size_t piece = std::min(kPiece, length - done);
        const int result = mbedtls_ctr_drbg_random(&random.drbg, buffer + done, piece);
        if (result != 0)
        {
            const bool randomness = result == MBEDTLS_ERR_CTR_DRBG_ENTROPY_SOURCE_FAILED || result == MBEDTLS_ERR_CTR_DRBG_REQUEST_TOO_BIG;
            Raise(state, randomness ? kTLSErrorNotEnoughRandomness : kTLSErrorInternal, result);
            // Pieces already written stay in the buffer, so after an error its content must not be
            // used.
            return;
        }
        done += piece;
    }
}
}

namespace tls
{
TLSInterface BuildInterface()
{
    // The entries are matched to the table's fields by position, so their order must follow
    // TLSInterface. GetCipherSuite, GetProtocol and ProcessHandshake have the same signature, so
    // the compiler would not notice if they were swapped.
    return TLSInterface{
        kTLSInvalidHandle,
        {kTLSProtocolTLS10, kTLSProtocolTLS12},
        &CreateErrorState,
        &RaiseError,
        &GetKeyRef,
        &ParseKeyDer,
        &ParseKeyPem,
        &FreeKey,
        &ExportCertificateDer,
        &GetCertificateListRef,
        &GetCertificateAt,
        &CreateCertificateList,
        &AppendCertificate,
        &AppendCertificateDer,
        &AppendCertificatePem,
        &FreeCertificateList,
        &tls::VerifyWithDefaultTrust,
        &tls::VerifyWithExplicitCA,
        &CreateServerContext,
        &CreateClientContext,
        &RequireClientAuthentication,
        &SetCertificateCallback,
        &SetTraceCallback,
        &SetVerifyCallback,
        &SetSupportedCipherSuites,
        &GetCipherSuite,
        &GetProtocol,
        &ProcessHandshake,
        &Read,
        &Write,
        &NotifyClose,
        &FreeContext,
        &GenerateRandomBytes,
    };
}
}
