#pragma once
// Test helpers of the TLS layer: certificates made per run with the test authority anchored in
// the platform trust store, byte streams (an in-memory pair, loopback sockets), a handshake
// driver, and openssl's own client and server as peers on 127.0.0.1.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <deque>
#include <string>
#include <vector>
#include "Modules/TLS/TLSInterface.h"
#include "Platform/URLSession/URLSessionTestSupport.h"

namespace tls_test
{
using urlsession_test::ReadFile;
using urlsession_test::TempFolder;
using urlsession_test::TestCertificates;
using urlsession_test::WriteFile;

inline const TLSInterface& T()
{
    return GetTLSInterface();
}

inline TLSErrorState Fresh()
{
    return T().CreateErrorState();
}

// The certificates of one run, the test authority anchored once per process.
inline const TestCertificates& Certificates()
{
    // A static object, so that its folder is removed when the process ends.
    static TestCertificates s_Certificates;
    static const bool s_Anchored = s_Certificates.IsMade() && SecTrustStoreAddAnchors(s_Certificates.Authority());
    (void)s_Anchored;
    return s_Certificates;
}

// A certificate list read from PEM files, freed at the end.
class CertificateList
{
public:
    explicit CertificateList(const std::vector<std::string>& pemPaths)
    {
        TLSErrorState state = Fresh();
        m_List = T().CreateCertificateList(&state);
        for (const std::string& path : pemPaths)
        {
            const std::string text = ReadFile(path);
            T().AppendCertificatePem(m_List, text.data(), text.size(), &state);
        }
        m_Valid = state.code == 0;
    }
    ~CertificateList() { T().FreeCertificateList(m_List); }
    CertificateList(const CertificateList&) = delete;
    CertificateList& operator=(const CertificateList&) = delete;

    bool IsValid() const { return m_Valid; }
    TLSCertificateList* Get() const { return m_List; }
    TLSCertificateListRef Ref() const
    {
        TLSErrorState state = Fresh();
        return T().GetCertificateListRef(m_List, &state);
    }

private:
    TLSCertificateList* m_List = nullptr;
    bool m_Valid = false;
};

// A private key read from a PEM file, freed at the end.
class Key
{
public:
    explicit Key(const std::string& pemPath)
    {
        const std::string text = ReadFile(pemPath);
        TLSErrorState state = Fresh();
        m_Key = T().ParseKeyPem(text.data(), text.size(), nullptr, 0, &state);
    }
    ~Key() { T().FreeKey(m_Key); }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    TLSKeyRef Ref() const
    {
        TLSErrorState state = Fresh();
        return T().GetKeyRef(m_Key, &state);
    }
    TLSKey* Get() const { return m_Key; }

private:
    TLSKey* m_Key = nullptr;
};

// Two byte queues joining a client and a server in memory; an empty queue would block.
struct MemoryPipe
{
    std::deque<uint8_t> toServer;
    std::deque<uint8_t> toClient;
    // Set: the client's reads end the stream (as a peer that closed its socket).
    bool clientReadsEnd = false;
};

struct MemoryEnd
{
    std::deque<uint8_t>* in;
    std::deque<uint8_t>* out;
    bool* readsEnd;
};

inline size_t MemoryRead(void* userData, uint8_t* buffer, size_t capacity, TLSErrorState* state)
{
    auto* end = static_cast<MemoryEnd*>(userData);
    std::deque<uint8_t>& in = *end->in;
    if (in.empty())
    {
        if (end->readsEnd == nullptr || !*end->readsEnd)
            T().RaiseError(state, kTLSErrorWouldBlock);
        return 0;
    }
    size_t n = 0;
    for (; n < capacity && !in.empty(); ++n)
    {
        buffer[n] = in.front();
        in.pop_front();
    }
    return n;
}

inline size_t MemoryWrite(void* userData, const uint8_t* bytes, size_t length, TLSErrorState*)
{
    auto* end = static_cast<MemoryEnd*>(userData);
    end->out->insert(end->out->end(), bytes, bytes + length);
    return length;
}

// A client and a server context over one in-memory pipe: the server with the "localhost" leaf.
class MemoryPair
{
public:
    explicit MemoryPair(const std::string& leaf = "localhost", TLSProtocolRange clientRange = {0, 2})
        : m_Chain({Certificates().PemPath(leaf)})
        , m_Key(Certificates().KeyPath(leaf))
    {
        m_ClientEnd = {&m_Pipe.toClient, &m_Pipe.toServer, &m_Pipe.clientReadsEnd};
        m_ServerEnd = {&m_Pipe.toServer, &m_Pipe.toClient, nullptr};
        TLSErrorState state = Fresh();
        server = T().CreateServerContext({0, 2}, {&MemoryRead, &MemoryWrite, &m_ServerEnd}, m_Chain.Ref(), m_Key.Ref(), &state);
        client = T().CreateClientContext(clientRange, {&MemoryRead, &MemoryWrite, &m_ClientEnd}, "localhost", 9, &state);
        created = state.code == 0;
    }
    ~MemoryPair()
    {
        T().FreeContext(client);
        T().FreeContext(server);
    }
    MemoryPair(const MemoryPair&) = delete;
    MemoryPair& operator=(const MemoryPair&) = delete;

    // Steps both sides until each has finished or failed: the client's flags and final state.
    uint32_t Handshake(TLSErrorState& clientState, uint32_t* serverFlags = nullptr)
    {
        TLSErrorState serverState = Fresh();
        uint32_t flags = kTLSVerifyFatalError;
        bool clientDone = false;
        bool serverDone = false;
        for (int round = 0; round < 100 && !(clientDone && serverDone); ++round)
        {
            if (!clientDone)
            {
                clientState = Fresh();
                flags = T().ProcessHandshake(client, &clientState);
                clientDone = clientState.code != kTLSErrorWouldBlock;
            }
            if (!serverDone)
            {
                serverState = Fresh();
                const uint32_t result = T().ProcessHandshake(server, &serverState);
                if (serverFlags != nullptr)
                    *serverFlags = result;
                serverDone = serverState.code != kTLSErrorWouldBlock;
            }
            if (clientDone && clientState.code != 0)
                break;
        }
        return flags;
    }

    MemoryPipe& Pipe() { return m_Pipe; }

    TLSContext* client = nullptr;
    TLSContext* server = nullptr;
    bool created = false;

private:
    CertificateList m_Chain;
    Key m_Key;
    MemoryPipe m_Pipe;
    MemoryEnd m_ClientEnd;
    MemoryEnd m_ServerEnd;
};

// ---- Sockets ------------------------------------------------------------------------------

inline size_t SocketRead(void* userData, uint8_t* buffer, size_t capacity, TLSErrorState* state)
{
    const int fd = static_cast<int>(reinterpret_cast<intptr_t>(userData));
    const ssize_t n = recv(fd, buffer, capacity, 0);
    if (n < 0)
        T().RaiseError(state, errno == EAGAIN || errno == EWOULDBLOCK ? kTLSErrorWouldBlock : kTLSErrorStreamClosed);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

inline size_t SocketWrite(void* userData, const uint8_t* bytes, size_t length, TLSErrorState* state)
{
    const int fd = static_cast<int>(reinterpret_cast<intptr_t>(userData));
    const ssize_t n = send(fd, bytes, length, MSG_NOSIGNAL);
    if (n < 0)
        T().RaiseError(state, errno == EAGAIN || errno == EWOULDBLOCK ? kTLSErrorWouldBlock : kTLSErrorStreamClosed);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

inline TLSStreamCallbacks SocketStream(int fd)
{
    return {&SocketRead, &SocketWrite, reinterpret_cast<void*>(static_cast<intptr_t>(fd))};
}

// A TCP connection to 127.0.0.1:port (blocking), -1 when it fails.
inline int Connect(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

// A listening socket on 127.0.0.1 with an ephemeral port.
class Listener
{
public:
    Listener()
    {
        m_Fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (bind(m_Fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && listen(m_Fd, 4) == 0 &&
            getsockname(m_Fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_Port = ntohs(address.sin_port);
    }
    ~Listener() { close(m_Fd); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    int Port() const { return m_Port; }
    int Accept() const { return accept4(m_Fd, nullptr, nullptr, SOCK_CLOEXEC); }

private:
    int m_Fd = -1;
    int m_Port = 0;
};

// A client context over a socket, driven with blocking reads: the handshake's flags.
inline uint32_t HandshakeOver(TLSContext* context, TLSErrorState& state)
{
    uint32_t flags = kTLSVerifyFatalError;
    do
    {
        state = Fresh();
        flags = T().ProcessHandshake(context, &state);
    } while (state.code == kTLSErrorWouldBlock);
    return flags;
}

// Writes all bytes; false on an error.
inline bool WriteAll(TLSContext* context, const std::string& bytes)
{
    for (size_t done = 0; done < bytes.size();)
    {
        TLSErrorState state = Fresh();
        done += T().Write(context, reinterpret_cast<const uint8_t*>(bytes.data()) + done, bytes.size() - done, &state);
        if (state.code != 0 && state.code != kTLSErrorWouldBlock)
            return false;
    }
    return true;
}

// Reads until the peer closes (close notify or the end of the stream) or until limit bytes.
inline std::string ReadAll(TLSContext* context, size_t limit, TLSErrorState& last)
{
    std::string text;
    std::vector<uint8_t> buffer(16384);
    while (text.size() < limit)
    {
        last = Fresh();
        const size_t n = T().Read(context, buffer.data(), buffer.size(), &last);
        text.append(reinterpret_cast<const char*>(buffer.data()), n);
        if (last.code != 0 && last.code != kTLSErrorWouldBlock)
            break;
        if (n == 0 && last.code == 0)
            break;
    }
    return text;
}

// The test server's body of /bytes?n=N.
inline std::string PatternBytes(size_t n)
{
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

// A shell command in a process of its own; its output goes to files.
class Command
{
public:
    explicit Command(const std::string& command)
    {
        const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
        if (posix_spawnp(&m_Pid, "sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            m_Pid = -1;
    }
    ~Command()
    {
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGTERM);
            Wait();
        }
    }
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;
    // The exit status, -1 when it did not exit normally.
    int Wait()
    {
        if (m_Pid <= 0)
            return m_Status;
        int status = 0;
        waitpid(m_Pid, &status, 0);
        m_Pid = -1;
        m_Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return m_Status;
    }

private:
    pid_t m_Pid = -1;
    int m_Status = -1;
};

// openssl's server with a leaf, serving the files of folder ("-WWW"); the port it listens on.
class OpenSSLServer
{
public:
    OpenSSLServer(const std::string& folder, const std::string& leaf)
    {
        const std::string log = m_Folder.File("server.log");
        m_Command =
            std::make_unique<Command>("cd '" + folder + "' && exec openssl s_server -accept 127.0.0.1:0 -cert " + Certificates().PemPath(leaf) +
                                      " -key " + Certificates().KeyPath(leaf) + " -WWW -tls1_2 > " + log + " 2>&1 < /dev/null");
        // The server's start is waited for as long as a hang allows: a loaded machine starts it late.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (m_Port == 0 && std::chrono::steady_clock::now() < giveUp)
        {
            const std::string text = ReadFile(log);
            const size_t accept = text.find("ACCEPT ");
            const size_t line = text.find('\n', accept);
            if (accept != std::string::npos && line != std::string::npos)
                m_Port = std::atoi(text.c_str() + text.rfind(':', line) + 1);
            else
                usleep(20000);
        }
    }
    int Port() const { return m_Port; }

private:
    TempFolder m_Folder;
    std::unique_ptr<Command> m_Command;
    int m_Port = 0;
};
}
