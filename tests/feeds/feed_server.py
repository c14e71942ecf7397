#!/usr/bin/env python3
"""A local HTTP server for the feed import tests, on 127.0.0.1 only.

Usage: feed_server.py DIR [CERT KEY]. Prints the port on the first line (with
CERT and KEY it speaks TLS only), then serves:
  /feed/NAME            the file DIR/NAME
  /auth/USER/PW/NAME    the file, only with basic authentication USER:PW
  /redirect/N/NAME      N redirects, then /feed/NAME
  /slow                 headers, then one byte a second for ever
  /big                  a 50 MB body
  /error                status 500
Each request's Authorization header is appended to DIR/requests.log.
"""
import base64
import http.server
import os
import ssl
import sys
import time
import urllib.parse

ROOT = sys.argv[1]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, body, status=200, ctype="application/xml"):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def serve_file(self, name):
        path = os.path.join(ROOT, os.path.basename(name))
        if not os.path.isfile(path):
            self.send_body(b"not found", 404, "text/plain")
            return
        with open(path, "rb") as f:
            self.send_body(f.read())

    def do_GET(self):
        with open(os.path.join(ROOT, "requests.log"), "a") as log:
            log.write("%s %s\n" % (self.path, self.headers.get("Authorization", "-")))
        parts = [urllib.parse.unquote(p) for p in self.path.split("?")[0].strip("/").split("/")]
        try:
            if parts[0] == "feed":
                self.serve_file(parts[1])
            elif parts[0] == "auth":
                want = "Basic " + base64.b64encode(
                    ("%s:%s" % (parts[1], parts[2])).encode()).decode()
                if self.headers.get("Authorization") != want:
                    self.send_response(401)
                    self.send_header("WWW-Authenticate", 'Basic realm="feeds"')
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                self.serve_file(parts[3])
            elif parts[0] == "redirect":
                n = int(parts[1])
                target = ("/redirect/%d/%s" % (n - 1, parts[2])) if n > 1 else "/feed/" + parts[2]
                self.send_response(302)
                self.send_header("Location", target)
                self.send_header("Content-Length", "0")
                self.end_headers()
            elif parts[0] == "slow":
                self.send_response(200)
                self.send_header("Content-Type", "application/xml")
                self.send_header("Connection", "close")  # no length: the body never ends
                self.end_headers()
                self.wfile.write(b"<rss version='2.0'><channel>")
                while True:
                    self.wfile.write(b" ")
                    self.wfile.flush()
                    time.sleep(1)
            elif parts[0] == "big":
                size = 50 * 1024 * 1024
                self.send_response(200)
                self.send_header("Content-Type", "application/xml")
                self.send_header("Content-Length", str(size))
                self.end_headers()
                chunk = b" " * 65536
                sent = 0
                while sent < size:
                    self.wfile.write(chunk)
                    sent += len(chunk)
            elif parts[0] == "error":
                self.send_body(b"boom", 500, "text/plain")
            else:
                self.send_body(b"not found", 404, "text/plain")
        except (BrokenPipeError, ConnectionResetError):
            pass


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


server = Server(("127.0.0.1", 0), Handler)
if len(sys.argv) > 3:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[2], sys.argv[3])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
