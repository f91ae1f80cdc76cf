#!/usr/bin/env python3
"""A job-queue engine for tests: listens on 127.0.0.1 only, records every raw
request (request line, headers, body) and answers as its control file says.

    job_engine.py --record FILE --control FILE [--tls-name NAME --work DIR]

Prints "PORT <n>" on its first line once it listens. The control file is JSON,
read anew for every request: {"mode": "answer" | "silent", "status": 200,
"body": "..."}. "silent" takes the request and never answers. Requests are
counted from 1; optional members act on the request of an index:
"replies": {"<n>": {"status": 200, "body": "..."}} answers it otherwise,
"writeAt": {"<n>": {"path": "...", "text": "..."}} writes a file before the
answer, and "copyAside": {"from": "...", "to": "..."} copies a file to "to"
followed by the index at every request (when the file exists). With --tls-name
the engine speaks HTTPS with a self-signed certificate made by openssl for
that name (an IP address goes into the certificate as an IP entry).
"""
import argparse
import ipaddress
import json
import os
import shutil
import socket
import socketserver
import ssl
import subprocess
import sys
import threading

REASONS = {200: "OK", 201: "Created", 400: "Bad Request", 404: "Not Found", 500: "Internal Server Error"}


def make_certificate(name, folder):
    cert = os.path.join(folder, "engine.crt")
    key = os.path.join(folder, "engine.key")
    try:
        ipaddress.ip_address(name)
        alt = "IP:" + name
    except ValueError:
        alt = "DNS:" + name
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "1", "-subj", "/CN=" + name, "-addext", "subjectAltName=" + alt],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


def read_control(path):
    try:
        with open(path, "r", encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


class Engine(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, args, tls_context):
        super().__init__(("127.0.0.1", 0), Handler)
        self.args = args
        self.tls_context = tls_context
        self.record_lock = threading.Lock()
        self.count = 0
        self.stop = threading.Event()


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        sock = self.request
        try:
            if self.server.tls_context is not None:
                sock = self.server.tls_context.wrap_socket(sock, server_side=True)
            self.serve(sock)
        except (OSError, ssl.SSLError, ValueError):
            pass  # a client that gave up or refused the certificate

    def serve(self, sock):
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = sock.recv(65536)
            if not chunk:
                return
            data += chunk
        head, _, body = data.partition(b"\r\n\r\n")
        length = 0
        for line in head.split(b"\r\n")[1:]:
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"content-length":
                length = int(value.strip())
                break
        while len(body) < length:
            chunk = sock.recv(65536)
            if not chunk:
                break
            body += chunk
        control = read_control(self.server.args.control)
        with self.server.record_lock:
            with open(self.server.args.record, "a", encoding="ascii") as f:
                f.write(json.dumps({"head": head.hex(), "body": body.hex()}) + "\n")
                f.flush()
            self.server.count += 1
            index = str(self.server.count)
            copy = control.get("copyAside")
            if copy and os.path.exists(copy["from"]):
                shutil.copyfile(copy["from"], copy["to"] + index)
            write = control.get("writeAt", {}).get(index)
            if write:
                with open(write["path"], "w", encoding="utf-8") as f:
                    f.write(write["text"])
        if control.get("mode") == "silent":
            self.server.stop.wait()  # hold the connection open, answer nothing
            return
        answer = control.get("replies", {}).get(index, control)
        status = int(answer.get("status", 200))
        reply = answer.get("body", "").encode("utf-8")
        sock.sendall(("HTTP/1.1 %d %s\r\nContent-Type: application/json\r\nContent-Length: %d\r\n"
                      "Connection: close\r\n\r\n" % (status, REASONS.get(status, "Status"), len(reply))).encode("ascii")
                     + reply)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--record", required=True)
    parser.add_argument("--control", required=True)
    parser.add_argument("--tls-name")
    parser.add_argument("--work")
    args = parser.parse_args()
    context = None
    if args.tls_name:
        cert, key = make_certificate(args.tls_name, args.work or os.path.dirname(args.record))
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
    engine = Engine(args, context)
    # The test holds our standard input open while it lives; its end is ours.
    threading.Thread(target=lambda: (sys.stdin.buffer.read(), os._exit(0)), daemon=True).start()
    sys.stdout.write("PORT %d\n" % engine.server_address[1])
    sys.stdout.flush()
    try:
        engine.serve_forever(poll_interval=0.05)
    finally:
        engine.stop.set()
        engine.server_close()


if __name__ == "__main__":
    import signal
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    main()
