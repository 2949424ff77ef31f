#!/usr/bin/env python3
"""Test HTTP server on loopback: files of one folder with Last-Modified, without a length,
slow, cut short, redirected to plain http on another port, and error answers. With a
certificate and key it speaks https. Prints its port, logs each request path to requests.log."""
import email.utils
import http.server
import os
import ssl
import sys
import time

root = sys.argv[1]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def record(self):
        with open(os.path.join(root, "requests.log"), "a") as log:
            log.write(self.command + " " + self.path + "\n")

    def do_HEAD(self):
        self.serve(head=True)

    def do_GET(self):
        self.serve(head=False)

    def serve(self, head):
        self.record()
        parts = self.path.split("/", 2)
        kind = parts[1] if len(parts) > 1 else ""
        if kind == "404" or len(parts) < 3:
            return self.fail(404)
        if kind == "500":
            return self.fail(500)
        if kind == "to":
            # /to/PORT/NAME: to the same file over plain http on that port.
            port, _, rest = parts[2].partition("/")
            self.send_response(302)
            self.send_header("Location", "http://127.0.0.1:" + port + "/files/" + rest)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        name = os.path.join(root, "files", parts[2].replace("%20", " "))
        if not os.path.isfile(name):
            return self.fail(404)
        with open(name, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Last-Modified", email.utils.formatdate(os.path.getmtime(name), usegmt=True))
        if kind == "nolength":
            self.send_header("Connection", "close")
            self.end_headers()
            if not head:
                self.wfile.write(body)
            self.close_connection = True
            return
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if head:
            return
        if kind == "files":
            self.wfile.write(body)
        elif kind == "half":
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
        elif kind == "slow":
            for i in range(0, len(body), 1024):
                self.wfile.write(body[i:i + 1024])
                self.wfile.flush()
                time.sleep(0.05)

    def fail(self, status):
        self.send_response(status)
        self.send_header("Content-Length", "0")
        self.end_headers()


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # a client that hangs up mid-body (a cancelled download) is expected


server = Server(("127.0.0.1", 0), Handler)
if len(sys.argv) > 3:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[2], sys.argv[3])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
