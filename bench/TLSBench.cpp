// The TLS provider table against plain mbedTLS calls, both over the same in-memory byte pipe with
// the same per-run certificates: handshakes per second (the table verifies the server through the
// platform trust store, the plain peer against the test authority directly) and MB/s of 1 MiB
// moved from client to server.
#include <benchmark/benchmark.h>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/ssl.h>
#include "Modules/TLS/TLSTestSupport.h"

using namespace tls_test;

namespace
{
// 1 MiB is 1,048,576 bytes, which at 16,384 bytes of payload per full TLS record comes to 64
// records in each iteration.
constexpr size_t kTransferBytes = size_t{1} << 20;

// The pair is constructed inside the loop, so the time covers setup, handshake and teardown.
// BM_PlainHandshake does the same, which keeps the two rows comparable.
void BM_TableHandshake(benchmark::State& state)
{
    if (!Certificates().IsMade())
        return state.SkipWithError("no certificates");
    for (auto _ : state)
    {
        MemoryPair pair;
        TLSErrorState result = Fresh();
        if (pair.Handshake(result) != 0 || result.code != 0)
            return state.SkipWithError("handshake failed");
    }
}
BENCHMARK(BM_TableHandshake)->Unit(benchmark::kMicrosecond);

void BM_TableTransfer(benchmark::State& state)
{
    // One connection serves all iterations, so the handshake stays outside the timed loop.
    MemoryPair pair;
    TLSErrorState result = Fresh();
    if (!Certificates().IsMade() || pair.Handshake(result) != 0)
        return state.SkipWithError("handshake failed");
    const std::string payload = PatternBytes(kTransferBytes);
    // 16,384 bytes is the largest plaintext a TLS record can carry, so one read can take a full
    // record.
    std::vector<uint8_t> buffer(16384);
    for (auto _ : state)
    {
        // The whole payload is written before the first read. Both ends run on this thread, so the
        // pipe has to hold the full encrypted MiB in between.
        WriteAll(pair.client, payload);
        size_t received = 0;
        while (received < payload.size())
        {
            // A fresh error state for each read means that a code seen below belongs to that read.
            TLSErrorState read = Fresh();
            received += T().Read(pair.server, buffer.data(), buffer.size(), &read);
            if (read.code != 0)
                return state.SkipWithError("read failed");
        }
    }
    // Each payload byte is counted once although it is both encrypted and decrypted, so the rate
    // covers a write and its read together.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTransferBytes));
}
BENCHMARK(BM_TableTransfer)->Unit(benchmark::kMillisecond);

// ---- The plain peer -------------------------------------------------------------------------

struct PlainEnd
{
    // The two ends hold the same two queues crossed over: one end's in is the other's out. The
    // queues belong to PlainPair, not to this struct.
    std::deque<uint8_t>* in;
    std::deque<uint8_t>* out;
};

// The send callback for mbedTLS. The queue has no size limit, so it accepts the full length and a
// sender never has to wait.
int PlainSend(void* end, const unsigned char* bytes, size_t length)
{
    std::deque<uint8_t>& out = *static_cast<PlainEnd*>(end)->out;
    out.insert(out.end(), bytes, bytes + length);
    return static_cast<int>(length);
}

// The receive callback hands over what is queued, up to capacity. A request for 5 bytes from a
// queue of 300 returns 5 and leaves 295 for the next call.
int PlainReceive(void* end, unsigned char* buffer, size_t capacity)
{
    std::deque<uint8_t>& in = *static_cast<PlainEnd*>(end)->in;
    // An empty queue has to report WANT_READ, because mbedTLS takes a return of 0 as the end of
    // the connection. This code is also what makes Handshake give the other side its turn.
    if (in.empty())
        return MBEDTLS_ERR_SSL_WANT_READ;
    size_t n = 0;
    for (; n < capacity && !in.empty(); ++n)
    {
        buffer[n] = in.front();
        in.pop_front();
    }
    return static_cast<int>(n);
}

// Random generator, certificates and key for all plain pairs. The configurations and the generator
// keep pointers to these members rather than copies, so this object has to outlive every
// PlainPair.
struct PlainShared
{
    PlainShared()
    {
        mbedtls_entropy_init(&entropy);
        mbedtls_ctr_drbg_init(&drbg);
        mbedtls_ctr_drbg_seed(&drbg, mbedtls_entropy_func, &entropy, nullptr, 0);
        mbedtls_x509_crt_init(&authority);
        mbedtls_x509_crt_init(&leaf);
        mbedtls_pk_init(&key);
        mbedtls_x509_crt_parse_file(&authority, Certificates().Authority().c_str());
        mbedtls_x509_crt_parse_file(&leaf, Certificates().PemPath("localhost").c_str());
        mbedtls_pk_parse_keyfile(&key, Certificates().KeyPath("localhost").c_str(), nullptr);
    }
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context drbg;
    mbedtls_x509_crt authority, leaf;
    mbedtls_pk_context key;
};

// Built by the first PlainPair and kept until the program ends; later pairs reuse it without
// parsing the files again.
PlainShared& Shared()
{
    static PlainShared s_Shared;
    return s_Shared;
}

// A client and a server joined by two queues on one thread. The contexts keep the addresses of the
// configurations and ends, and the ends those of the queues, so a pair has to stay where it was
// constructed.
struct PlainPair
{
    PlainPair()
    {
        PlainShared& shared = Shared();
        for (int endpoint : {MBEDTLS_SSL_IS_CLIENT, MBEDTLS_SSL_IS_SERVER})
        {
            mbedtls_ssl_config& config = endpoint == MBEDTLS_SSL_IS_CLIENT ? clientConfig : serverConfig;
            mbedtls_ssl_context& ssl = endpoint == MBEDTLS_SSL_IS_CLIENT ? client : server;
            mbedtls_ssl_config_init(&config);
            mbedtls_ssl_init(&ssl);
            // The defaults come first because they fill in the whole configuration, including the
            // version limits, and would overwrite a maximum set earlier.
            mbedtls_ssl_config_defaults(&config, endpoint, MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT);
            mbedtls_ssl_conf_rng(&config, mbedtls_ctr_drbg_random, &shared.drbg);
            // Major 3, minor 3 is the protocol's number for TLS 1.2, so neither end negotiates
            // anything newer.
            mbedtls_ssl_conf_max_version(&config, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_3);
        }
        mbedtls_ssl_conf_ca_chain(&clientConfig, &shared.authority, nullptr);
        mbedtls_ssl_conf_own_cert(&serverConfig, &shared.leaf, &shared.key);
        mbedtls_ssl_setup(&client, &clientConfig);
        mbedtls_ssl_setup(&server, &serverConfig);
        // The client checks this name against the server's certificate, so it has to match the
        // leaf loaded in PlainShared.
        mbedtls_ssl_set_hostname(&client, "localhost");
        mbedtls_ssl_set_bio(&client, &clientEnd, &PlainSend, &PlainReceive, nullptr);
        mbedtls_ssl_set_bio(&server, &serverEnd, &PlainSend, &PlainReceive, nullptr);
    }
    ~PlainPair()
    {
        // The contexts point at their configurations, so they are freed first.
        mbedtls_ssl_free(&client);
        mbedtls_ssl_free(&server);
        mbedtls_ssl_config_free(&clientConfig);
        mbedtls_ssl_config_free(&serverConfig);
    }
    // Alternates the two sides until both return 0. In a full TLS 1.2 handshake the client queues
    // its hello and the server answers in round 0, the server finishes in round 1, and the client
    // reads the last message in round 2.
    bool Handshake()
    {
        // Both start as if waiting for input, so each side gets a turn in the first round.
        int c = MBEDTLS_ERR_SSL_WANT_READ, s = MBEDTLS_ERR_SSL_WANT_READ;
        for (int round = 0; round < 100 && (c != 0 || s != 0); ++round)
        {
            if (c != 0)
                c = mbedtls_ssl_handshake(&client);
            if (s != 0)
                s = mbedtls_ssl_handshake(&server);
            // WANT_READ only means that the peer's bytes are not there yet; any other nonzero code
            // ends the attempt.
            if ((c != 0 && c != MBEDTLS_ERR_SSL_WANT_READ) || (s != 0 && s != MBEDTLS_ERR_SSL_WANT_READ))
                return false;
        }
        // Also false when the 100 rounds run out with a side still waiting.
        return c == 0 && s == 0;
    }
    std::deque<uint8_t> toServer, toClient;
    PlainEnd clientEnd{&toClient, &toServer};
    PlainEnd serverEnd{&toServer, &toClient};
    mbedtls_ssl_config clientConfig, serverConfig;
    mbedtls_ssl_context client, server;
};

void BM_PlainHandshake(benchmark::State& state)
{
    if (!Certificates().IsMade())
        return state.SkipWithError("no certificates");
    for (auto _ : state)
    {
        PlainPair pair;
        if (!pair.Handshake())
            return state.SkipWithError("handshake failed");
    }
}
BENCHMARK(BM_PlainHandshake)->Unit(benchmark::kMicrosecond);

void BM_PlainTransfer(benchmark::State& state)
{
    PlainPair pair;
    if (!Certificates().IsMade() || !pair.Handshake())
        return state.SkipWithError("handshake failed");
    const std::string payload = PatternBytes(kTransferBytes);
    std::vector<uint8_t> buffer(16384);
    for (auto _ : state)
    {
        // mbedtls_ssl_write sends at most one record per call and returns how much it took, so the
        // loop moves on by that amount.
        for (size_t done = 0; done < payload.size();)
        {
            const int n = mbedtls_ssl_write(&pair.client, reinterpret_cast<const unsigned char*>(payload.data()) + done, payload.size() - done);
            if (n <= 0)
                return state.SkipWithError("write failed");
            done += static_cast<size_t>(n);
        }
        for (size_t received = 0; received < payload.size();)
        {
            const int n = mbedtls_ssl_read(&pair.server, buffer.data(), buffer.size());
            // The full payload is already queued at this point, so a read has no reason to wait
            // and any result of 0 or less counts as a failure.
            if (n <= 0)
                return state.SkipWithError("read failed");
            received += static_cast<size_t>(n);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTransferBytes));
}
BENCHMARK(BM_PlainTransfer)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
