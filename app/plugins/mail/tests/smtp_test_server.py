#!/usr/bin/python3
"""SMTP servers for the mail library's tests: aiosmtpd on 127.0.0.1 with STARTTLS and AUTH LOGIN/PLAIN.

Usage: smtp_test_server.py WORKDIR CONFIG.json
CONFIG is a list of servers: {"name", "cert", "key", optional "auth_line" (replaces the EHLO AUTH line
after TLS), optional "port"}. Each server listens on its port (a free one without) and prints
"ready NAME PORT"; "all ready" follows.
Every command, handshake and AUTH outcome goes as one JSON line into WORKDIR/NAME.log, every mail as
WORKDIR/NAME-N.eml. Recipients whose local part starts with "refuse" get 550. The process stops when its
standard input closes, and after 300 seconds in any case.
"""
import asyncio
import logging
import json
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

USER = "mailtest"
PASSWORD = "s3cret pass"
LIFETIME_SECONDS = 300
COMMANDS = ["EHLO", "HELO", "STARTTLS", "AUTH", "MAIL", "RCPT", "DATA", "QUIT", "RSET", "NOOP"]


class Recorder:
    def __init__(self, workdir, name):
        self.path = os.path.join(workdir, name + ".log")
        self.prefix = os.path.join(workdir, name)
        self.mails = 0

    def log(self, event, tls, arg=None):
        with open(self.path, "a") as f:
            f.write(json.dumps({"event": event, "tls": tls, "arg": arg}) + "\n")

    def save(self, content):
        self.mails += 1
        with open("%s-%d.eml" % (self.prefix, self.mails), "wb") as f:
            f.write(content)


class Handler:
    def __init__(self, recorder, auth_line):
        self.recorder = recorder
        self.auth_line = auth_line

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        if self.auth_line is not None and session.ssl is not None:
            responses = [("250-" + self.auth_line) if r[4:].upper().startswith("AUTH") else r for r in responses]
        return responses

    def handle_STARTTLS(self, server, session, envelope):
        self.recorder.log("handshake", True)
        return True

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower().startswith("refuse"):
            return "550 5.1.1 Recipient refused"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.recorder.save(envelope.original_content)
        return "250 Message accepted"


class RecordingSMTP(SMTP):
    def __init__(self, handler, recorder, **kwargs):
        super().__init__(handler, **kwargs)
        self.recorder = recorder

    def connection_made(self, transport):
        first = self._original_transport is None
        super().connection_made(transport)
        if first:
            self.recorder.log("connect", False)


def record_command(command):
    async def method(self, arg):
        # AUTH is logged by its mechanism only; the credentials go to the authenticator.
        shown = (arg or "").split(" ")[0] if command == "AUTH" else arg
        self.recorder.log(command, self._tls_protocol is not None, shown)
        return await getattr(SMTP, "smtp_" + command)(self, arg)
    return method


for _command in COMMANDS:
    setattr(RecordingSMTP, "smtp_" + _command, record_command(_command))


def make_authenticator(recorder):
    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = isinstance(auth_data, LoginPassword) and auth_data.login == USER.encode() \
            and auth_data.password == PASSWORD.encode()
        login = auth_data.login.decode(errors="replace") if isinstance(auth_data, LoginPassword) else None
        recorder.log("auth " + mechanism + (" ok" if ok else " refused"), session.ssl is not None, login)
        return AuthResult(success=ok)
    return authenticate


async def main():
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    workdir, config_path = sys.argv[1], sys.argv[2]
    with open(config_path) as f:
        config = json.load(f)
    loop = asyncio.get_running_loop()
    servers = []
    for entry in config:
        recorder = Recorder(workdir, entry["name"])
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(entry["cert"], entry["key"])
        handler = Handler(recorder, entry.get("auth_line"))

        def factory(handler=handler, recorder=recorder, context=context):
            return RecordingSMTP(handler, recorder, tls_context=context, authenticator=make_authenticator(recorder),
                                 auth_require_tls=True, timeout=60)
        server = await loop.create_server(factory, "127.0.0.1", entry.get("port", 0))
        servers.append(server)
        print("ready", entry["name"], server.sockets[0].getsockname()[1], flush=True)
    print("all ready", flush=True)
    stdin_closed = loop.create_future()
    loop.add_reader(sys.stdin.fileno(), lambda: stdin_closed.done() or (sys.stdin.read(1) == "" and stdin_closed.set_result(True)))
    try:
        await asyncio.wait_for(stdin_closed, LIFETIME_SECONDS)
    except asyncio.TimeoutError:
        pass
    for server in servers:
        server.close()


if __name__ == "__main__":
    asyncio.run(main())
