#!/usr/bin/env python3
# A server without logins (Xandikos) behind a login: every request must carry
# HTTP Basic with the one user and password (from the environment, never the
# command line); those that do go on to the server unchanged, the others are
# answered 401 with a Basic challenge.
#
#   basicLoginProxy.py LISTEN_PORT SERVER_PORT    (PROXY_USER, PROXY_PASSWORD)

import base64
import http.client
import http.server
import os
import sys

LISTEN_PORT, SERVER_PORT = int(sys.argv[1]), int(sys.argv[2])
EXPECTED = "Basic " + base64.b64encode(
    (os.environ["PROXY_USER"] + ":" + os.environ["PROXY_PASSWORD"]).encode()).decode()
HOP_BY_HOP = {"connection", "keep-alive", "transfer-encoding", "te", "trailer", "upgrade",
              "proxy-authorization", "proxy-authenticate"}


class Proxy(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def handle_one_request(self):
        self.raw_requestline = self.rfile.readline(65537)
        if not self.raw_requestline:
            self.close_connection = True
            return
        if not self.parse_request():
            return
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        if self.headers.get("Authorization") != EXPECTED:
            self.send_response(401)
            self.send_header("WWW-Authenticate", 'Basic realm="test"')
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        upstream = http.client.HTTPConnection("127.0.0.1", SERVER_PORT, timeout=300)
        headers = {k: v for k, v in self.headers.items()
                   if k.lower() not in HOP_BY_HOP and k.lower() != "authorization"}
        upstream.request(self.command, self.path, body=body, headers=headers)
        answer = upstream.getresponse()
        content = answer.read()
        self.send_response(answer.status, answer.reason)
        for k, v in answer.getheaders():
            if k.lower() not in HOP_BY_HOP and k.lower() != "content-length":
                self.send_header(k, v)
        self.send_header("Content-Length", str(len(content)))
        self.end_headers()
        self.wfile.write(content)
        upstream.close()


http.server.ThreadingHTTPServer(("127.0.0.1", LISTEN_PORT), Proxy).serve_forever()
