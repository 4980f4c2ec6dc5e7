#pragma once
// Test helpers for web transfers: a loopback HTTP and HTTPS server in python3 (a process of its
// own, ending when the test drops it, when its parent dies, or after a hard limit), serving the
// certificates of the security kit's test support. Nothing here leaves 127.0.0.1.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <memory>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "Platform/Security/SecurityTestSupport.h"
#include "Platform/URLSession/URLSession.h"

extern char** environ;

namespace urlsession_test
{
// The server's routes, by path (query "n" a byte count, "s" seconds, "code" a status):
//   /bytes?n=N       N bytes (byte i is i % 251), with a Content-Length
//   /chunked?n=N     the same bytes, chunked, without a length
//   /redirect        302 to /bytes?n=10, with a short body
//   /headers         a repeated field and a field with an ISO Latin-1 byte
//   /echo            answers "<length> <sum of the bytes>" of the request body (length or chunked)
//   /close-mid       announces 1000 bytes, sends 100 and closes the connection
//   /stall?s=S       announces 10 bytes and sends nothing for S seconds (at most 20)
//   /slow?n=N        N bytes in 16 pieces with short pauses between them
//   /status?code=C   an empty answer with status C
//   /request-headers the request's header names, one a line, in order
//   /raw?a=HEX       the bytes HEX spells as the whole answer, then closes the connection
//   /fields?n=N&s=S  N fields "X-Field-i" with values of S bytes each, and no body
//   /gzip?n=N        N zero bytes, gzip-encoded, with the encoded length
//   /redirect/K/C    K > 0: status C to /redirect/K-1/C (K = 1 and "to": to that URL, percent-decoded);
//                    K = 0: "<method> <body length> <sum of the body bytes>"
//   /echo-headers    the request's header fields as received, "Name: value" a line, in order
//   /trickle?ms=M&n=N  announces N bytes (default 1000) and sends one every M milliseconds
//   /analytics/events  records the request (a JSON line {"path","headers","body"} appended to
//                    "analytics-events.log" of the server's folder) and answers with the next word
//                    of "analytics-codes" (200 when none is left): a status, "none" (closes without
//                    an answer), "hang" (answers nothing for 20 s) or "big" (200 with 10 MiB)
//   /analytics/config  records the request in "analytics-config.log" and answers by the word in
//                    "analytics-config-mode": "ok" (200, "analytics-config" with the ETag in
//                    "analytics-config-etag"), "error" (500 with a page), "cut" (announces more
//                    than it sends), "big" (over 1 MiB of JSON), "notjson"
//   /files/NAME      the file NAME (no folder part) of the server folder's "files", as text/plain
//                    (404 when there is none); the request's path is appended to "requests.log"
//   /png?w=W&h=H&c=RRGGBB  a W x H RGB PNG of that colour (at most 4096 x 4096), its path appended to
//                    "requests.log" as well
inline constexpr char kServerScript[] = R"PY(
import http.server, json, os, socketserver, ssl, struct, sys, threading, time, urllib.parse, zlib

HERE = os.path.dirname(os.path.abspath(sys.argv[0]))
LOCK = threading.Lock()
def here_text(name, default=""):
    try:
        with open(os.path.join(HERE, name), "rb") as f:
            return f.read()
    except OSError:
        return default.encode()
def next_answer():
    with LOCK:
        words = here_text("analytics-codes").split()
        with open(os.path.join(HERE, "analytics-codes"), "wb") as f:
            f.write(b" ".join(words[1:]))
        return words[0].decode() if words else "200"
def record(log, handler, body):
    line = json.dumps({"path": handler.path, "headers": dict(handler.headers.items()), "body": body.decode("latin-1")})
    with LOCK:
        with open(os.path.join(HERE, log), "a") as f:
            f.write(line + "\n")

def record_path(handler):
    with LOCK:
        with open(os.path.join(HERE, "requests.log"), "a") as f:
            f.write(handler.path + "\n")
def png(width, height, colour):
    rows = b"".join(b"\x00" + colour * width for _ in range(height))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))

PATTERN = bytes(i % 251 for i in range(251))
def pattern(n):
    return (PATTERN * (n // 251 + 1))[:n]

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *args):
        pass
    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            body = bytearray()
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return bytes(body)
                body += self.rfile.read(size)
                self.rfile.readline()
        length = int(self.headers.get("Content-Length", "0") or "0")
        return self.rfile.read(length) if length > 0 else b""
    def answer(self, code, body=b"", headers=(), length=True):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        if length:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)
    def route(self):
        path, _, query = self.path.partition("?")
        params = dict(p.split("=", 1) for p in query.split("&") if "=" in p)
        body = self.read_body()
        n = int(params.get("n", "0"))
        if path == "/bytes":
            self.answer(200, pattern(n))
        elif path == "/chunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            data = pattern(n)
            for start in range(0, n, 4096):
                piece = data[start:start + 4096]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n\r\n")
        elif path.startswith("/redirect/"):
            hops, code = (int(part) for part in path.split("/")[2:4])
            if hops == 0:
                self.answer(200, b"%s %d %d" % (self.command.encode(), len(body), sum(body)))
            else:
                to = urllib.parse.unquote(params["to"]) if hops == 1 and "to" in params else "/redirect/%d/%d" % (hops - 1, code)
                self.answer(code, b"redirect", [("Location", to)])
        elif path == "/echo-headers":
            self.answer(200, "".join("%s: %s\n" % (name, value) for name, value in self.headers.items()).encode("latin-1"))
        elif path == "/trickle":
            total = int(params.get("n", "1000"))
            self.send_response(200)
            self.send_header("Content-Length", str(total))
            self.end_headers()
            for i in range(total):
                self.wfile.write(b"t")
                self.wfile.flush()
                time.sleep(int(params.get("ms", "300")) / 1000.0)
        elif path == "/redirect":
            self.answer(302, b"moved", [("Location", "/bytes?n=10")])
        elif path == "/loop":
            self.answer(302, b"again", [("Location", "/loop")])
        elif path == "/headers":
            self.answer(200, b"", [("X-Twice", "one"), ("x-twice", "two"), ("X-Latin", "caf\u00e9")])
        elif path == "/echo":
            self.answer(200, b"%d %d" % (len(body), sum(body)))
        elif path == "/close-mid":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(pattern(100))
            self.wfile.flush()
            self.close_connection = True
        elif path == "/stall":
            self.send_response(200)
            self.send_header("Content-Length", "10")
            self.end_headers()
            self.wfile.flush()
            time.sleep(min(float(params.get("s", "5")), 20.0))
            self.close_connection = True
        elif path == "/slow":
            self.send_response(200)
            self.send_header("Content-Length", str(n))
            self.end_headers()
            data = pattern(n)
            step = max(1, n // 16)
            for start in range(0, n, step):
                self.wfile.write(data[start:start + step])
                self.wfile.flush()
                time.sleep(0.01)
        elif path == "/request-headers":
            self.answer(200, "".join(name + "\n" for name in self.headers.keys()).encode("latin-1"))
        elif path == "/status":
            self.answer(int(params.get("code", "200")))
        elif path == "/raw":
            self.wfile.write(bytes.fromhex(params.get("a", "")))
            self.wfile.flush()
            self.close_connection = True
        elif path == "/fields":
            value = "v" * int(params.get("s", "1"))
            self.answer(200, b"", [("X-Field-%d" % i, value) for i in range(n)])
        elif path == "/analytics/events":
            answer = next_answer()
            record("analytics-events.log", self, body)
            if answer == "none":
                self.close_connection = True
            elif answer == "hang":
                time.sleep(20)
                self.close_connection = True
            elif answer == "big":
                self.answer(200, bytes(10 << 20))
            else:
                self.answer(int(answer))
        elif path == "/analytics/config":
            record("analytics-config.log", self, body)
            mode = here_text("analytics-config-mode", "ok").decode().strip()
            document = here_text("analytics-config", "{}")
            if mode == "ok":
                self.answer(200, document, [("ETag", here_text("analytics-config-etag").decode())])
            elif mode == "error":
                self.answer(500, b"<html>server error</html>")
            elif mode == "cut":
                self.send_response(200)
                self.send_header("Content-Length", str(len(document) + 100))
                self.end_headers()
                self.wfile.write(document)
                self.wfile.flush()
                self.close_connection = True
            elif mode == "big":
                self.answer(200, b'{"a":"' + b"x" * (1 << 20) + b'"}')
            else:
                self.answer(200, b"<html>not json</html>")
        elif path.startswith("/files/"):
            record_path(self)
            name = urllib.parse.unquote(path[len("/files/"):])
            try:
                if "/" in name or name in ("", ".", ".."):
                    raise OSError()
                with open(os.path.join(HERE, "files", name), "rb") as f:
                    self.answer(200, f.read(), [("Content-Type", "text/plain")])
            except OSError:
                self.answer(404, b"no such file")
        elif path == "/png":
            record_path(self)
            width, height = min(int(params.get("w", "1")), 4096), min(int(params.get("h", "1")), 4096)
            self.answer(200, png(width, height, bytes.fromhex(params.get("c", "ff0000"))), [("Content-Type", "image/png")])
        elif path == "/gzip":
            encoder = zlib.compressobj(9, zlib.DEFLATED, 31)
            zeros = bytes(1 << 20)
            pieces = [encoder.compress(zeros[:min(1 << 20, n - start)]) for start in range(0, n, 1 << 20)]
            self.answer(200, b"".join(pieces) + encoder.flush(), [("Content-Encoding", "gzip")])
        else:
            self.answer(404, b"no such route")
    do_GET = do_POST = do_PUT = do_HEAD = do_DELETE = do_PATCH = route

class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    # A client that refuses an answer drops the connection under it.
    def handle_error(self, request, client_address):
        pass

limit = float(sys.argv[1])
servers = []
for listener in sys.argv[2:]:
    listener, _, port = listener.partition("@")
    server = Server(("127.0.0.1", int(port or "0")), Handler)
    if listener != "plain":
        cert, key = listener.split(":")
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    servers.append(server)
    threading.Thread(target=server.serve_forever, daemon=True).start()
print(" ".join(str(s.server_address[1]) for s in servers), flush=True)
# Ends when the test closes the pipe (or dies), or at the hard limit.
reader = threading.Thread(target=sys.stdin.read, daemon=True)
reader.start()
reader.join(limit)
)PY";

using security_test::ReadFile;
using security_test::TempFolder;
using security_test::TestCertificates;
using security_test::WriteFile;

// The loopback server: one listener per entry, "plain" or "CERT:KEY" (TLS), each on a port of its
// own, or on the port given after "@".
class TestServer
{
public:
    explicit TestServer(const std::vector<std::string>& listeners, double limitSeconds = 300.0)
    {
        const std::string script = m_Folder.File("server.py");
        if (!WriteFile(script, kServerScript))
            return;
        int input[2], output[2];
        if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        std::vector<std::string> arguments = {"python3", script, std::to_string(limitSeconds)};
        arguments.insert(arguments.end(), listeners.begin(), listeners.end());
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&m_Pid, "python3", &actions, nullptr, argv.data(), environ) != 0)
            m_Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        close(output[1]);
        m_Input = input[1];
        std::string line;
        char c;
        while (m_Pid > 0 && read(output[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(output[0]);
        std::istringstream ports(line);
        int port;
        while (ports >> port)
            m_Ports.push_back(port);
    }
    ~TestServer()
    {
        if (m_Input >= 0)
            close(m_Input);
        if (m_Pid > 0)
        {
            int status;
            waitpid(m_Pid, &status, 0);
        }
    }
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    bool IsRunning() const { return m_Ports.size() > 0; }
    // A file of the server's own folder (where its routes keep their records and answers).
    std::string FolderFile(const std::string& name) const { return m_Folder.File(name); }
    int Port(size_t listener = 0) const { return listener < m_Ports.size() ? m_Ports[listener] : 0; }
    std::string URL(const std::string& path, size_t listener = 0, const char* scheme = "http") const
    {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(Port(listener)) + path;
    }

private:
    TempFolder m_Folder;
    pid_t m_Pid = -1;
    int m_Input = -1;
    std::vector<int> m_Ports;
};

// The server's URL path that answers with exactly these bytes.
inline std::string RawAnswerPath(const std::string& answer)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string path = "/raw?a=";
    for (const char c : answer)
    {
        path += kDigits[static_cast<unsigned char>(c) >> 4];
        path += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return path;
}

// A loopback port nothing listens on (bound, then released).
inline int RefusedPort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(s);
    return port;
}

// The certificates with the test authority installed as a trust anchor, and one server with a
// plain listener (0) and a TLS listener for each leaf: trusted (1), self-signed (2), expired (3),
// client use only (4), another host (5).
class LoopbackServers
{
public:
    enum Listener : size_t
    {
        kPlain,
        kTrusted,
        kSelfSigned,
        kExpired,
        kClientOnly,
        kOtherHost,
    };
    LoopbackServers()
    {
        if (!certificates.IsMade() || !SecTrustStoreAddAnchors(certificates.Authority()))
            return;
        server = std::make_unique<TestServer>(std::vector<std::string>{"plain",
                                                                       certificates.Listener("trusted"),
                                                                       certificates.Listener("selfsigned"),
                                                                       certificates.Listener("expired"),
                                                                       certificates.Listener("clientonly"),
                                                                       certificates.Listener("otherhost")});
    }
    bool IsRunning() const { return server && server->IsRunning(); }

    TestCertificates certificates;
    std::unique_ptr<TestServer> server;
};
}
