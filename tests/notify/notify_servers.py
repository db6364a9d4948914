"""Local servers for the notification tests, on 127.0.0.1 only.

  notify_servers.py smtp OUT CERT KEY   an SMTP server that requires STARTTLS (aiosmtpd)
  notify_servers.py http OUT [REFUSE]   an HTTP server that answers 503 to the first REFUSE
                                        requests and 200 to the rest

Each received message or request is one JSON line appended to OUT. The first line printed is
the port. Run by Debian's /usr/bin/python3, where python3-aiosmtpd is installed.
"""
import json
import socket
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def record(out, entry):
    with open(out, "a", encoding="utf-8") as f:
        f.write(json.dumps(entry) + "\n")


def smtp(out, cert, key):
    from aiosmtpd.controller import Controller

    class Handler:
        async def handle_DATA(self, server, session, envelope):
            record(out, {"from": envelope.mail_from, "to": envelope.rcpt_tos,
                         "tls": session.ssl is not None,
                         "data": envelope.content.decode("utf-8", "replace")})
            return "250 OK"

    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)
    port = free_port()
    controller = Controller(Handler(), hostname="127.0.0.1", port=port,
                            tls_context=context, require_starttls=True)
    controller.start()
    print(port, flush=True)
    while True:
        time.sleep(3600)


def http(out, refuse):
    state = {"refused": 0}
    lock = threading.Lock()

    class Handler(BaseHTTPRequestHandler):
        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            with lock:
                refused = state["refused"] < refuse
                if refused:
                    state["refused"] += 1
            if not refused:
                record(out, {"path": self.path, "headers": dict(self.headers.items()),
                             "body": body.decode("utf-8", "replace")})
            self.send_response(503 if refused else 200)
            self.send_header("Content-Length", "0")
            self.end_headers()

        def log_message(self, *args):
            pass

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    if sys.argv[1] == "smtp":
        smtp(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        http(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 0)
