#!/usr/bin/python3
"""SMTP server on a free loopback port for the contact tests.

Prints "PORT <n>" once it listens, then serves until it is terminated.
Every accepted message is stored in --dir as NNN.eml (the raw bytes) and
NNN.json (envelope, the message's own content type, decoded headers and the
decoded text body), the JSON written last and atomically so that a reader
never sees half a message.

Modes: --tls starttls|ssl with --cert/--key; --auth USER:PASSWORD (the only
login accepted, AUTH then required); --rcpt-reply "450 ..." (every recipient
gets that reply); --silent (accepts TCP connections and never says a word).
Every accepted connection adds a line to --dir/connections.
"""

import argparse
import asyncio
import email
import email.header
import email.policy
import email.utils
import json
import logging
import os
import socket
import ssl

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class StoringHandler:
    def __init__(self, folder, rcpt_reply):
        self.folder = folder
        self.rcpt_reply = rcpt_reply
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.rcpt_reply:
            return self.rcpt_reply
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, "%03d" % self.count)
        raw = envelope.original_content
        with open(base + ".eml", "wb") as f:
            f.write(raw)
        record = describe(raw)
        record["mail_from"] = envelope.mail_from
        record["rcpt_tos"] = envelope.rcpt_tos
        record["tls"] = server.transport.get_extra_info("ssl_object") is not None
        login = session.auth_data.login if isinstance(session.auth_data, LoginPassword) else None
        record["login"] = login.decode() if login else None
        with open(base + ".tmp", "w", encoding="utf-8") as f:
            json.dump(record, f, ensure_ascii=False)
        os.replace(base + ".tmp", base + ".json")
        return "250 Message accepted for delivery"


def decoded(value):
    return str(email.header.make_header(email.header.decode_header(value)))


def describe(raw):
    msg = email.message_from_bytes(raw, policy=email.policy.compat32)
    headers = {name.lower(): decoded(value) for name, value in msg.items()}
    # Decoded as RFC 2047 says (the space between two encoded words goes);
    # the address parser of email.policy.default would keep it.
    from_name, from_address = email.utils.parseaddr(headers.get("from", ""))
    parts = [p for p in msg.walk() if not p.is_multipart()]
    text = next((p for p in parts if p.get_content_type() == "text/plain"), None)
    body = None
    if text is not None:
        data = text.get_payload(decode=True)
        body = data.decode(text.get_content_charset() or "ascii", errors="replace").replace("\r\n", "\n")
    return {
        "content_type": msg.get_content_type(),
        "headers": headers,
        "from_name": from_name,
        "from_address": from_address,
        "parts": [{"type": p.get_content_type(),
                   "charset": p.get_content_charset(),
                   "encoding": p.get("Content-Transfer-Encoding", "")} for p in parts],
        "body": body,
    }


def make_authenticator(user, password):
    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login.decode() == user
              and auth_data.password.decode() == password)
        # handled=False: aiosmtpd itself answers 535 to a refused login.
        return AuthResult(success=ok, handled=False, auth_data=auth_data if ok else None)
    return authenticate


def count_connection(folder):
    with open(os.path.join(folder, "connections"), "a") as f:
        f.write("connection\n")


class CountingSMTP(SMTP):
    def __init__(self, folder, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.folder = folder

    def connection_made(self, transport):
        if self._original_transport is None:  # not the upgrade after STARTTLS
            count_connection(self.folder)
        super().connection_made(transport)


def serve_silent(folder):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    announce(listener.getsockname()[1])
    held = []
    while True:
        conn, _ = listener.accept()
        count_connection(folder)
        held.append(conn)


def announce(port):
    print("PORT %d" % port, flush=True)


async def serve(args):
    context = None
    if args.tls != "none":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
    smtp_options = {"hostname": "lumarel-test", "data_size_limit": None}
    if args.tls == "starttls":
        smtp_options["tls_context"] = context
    if args.auth:
        user, _, password = args.auth.partition(":")
        smtp_options["authenticator"] = make_authenticator(user, password)
        smtp_options["auth_required"] = True
        # aiosmtpd only knows about TLS it negotiated itself (STARTTLS).
        smtp_options["auth_require_tls"] = args.tls == "starttls"
    handler = StoringHandler(args.dir, args.rcpt_reply)
    loop = asyncio.get_running_loop()
    server = await loop.create_server(lambda: CountingSMTP(args.dir, handler, loop=loop, **smtp_options),
                                      "127.0.0.1", 0,
                                      ssl=context if args.tls == "ssl" else None)
    announce(server.sockets[0].getsockname()[1])
    await server.serve_forever()


def main():
    # Only the test's own findings matter; aiosmtpd's notes would bury them.
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    logging.captureWarnings(True)
    logging.getLogger("py.warnings").setLevel(logging.CRITICAL)
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--tls", choices=("none", "starttls", "ssl"), default="none")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--auth")
    parser.add_argument("--rcpt-reply")
    parser.add_argument("--silent", action="store_true")
    args = parser.parse_args()
    if args.silent:
        serve_silent(args.dir)
    else:
        asyncio.run(serve(args))


if __name__ == "__main__":
    main()
