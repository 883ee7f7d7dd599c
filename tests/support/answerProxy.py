#!/usr/bin/env python3
"""An HTTP proxy between the program and a real CardDAV server, for tests: it
passes every request on and, on the test's word, spoils one kind of answer as
a faulty or unusual server would.

    answerProxy.py LISTEN_PORT UPSTREAM_PORT CONTROL_FILE

CONTROL_FILE holds the fault to make, read at each request: a line
"NAME [ARGUMENT]", or nothing for none. The faults:

    no-href NAME            the REPORT answers' response for the card NAME loses its href
    outside-href NAME HREF  the REPORT answers' response for the card NAME names HREF instead
    multiget-404 NAME       a multiget answers 404 for the card NAME
    gone-after-listing NAME the card NAME is removed from the server right after a sync-collection answer
    not-vcard NAME          a multiget gives the card NAME as a text that is not a vCard
    token-500               a sync-collection with a token answers 500
    listing-500             a sync-collection with a token and a PROPFIND of depth 1 answer 500
    rewrite-put             a PUT's card is stored with the escapes in ADR taken out, answered without an ETag
    rewrite-put-etag        the same, answered with an ETag of the card as sent, not the one the server lists
    rewrite-put-no-etags    rewrite-put-etag, and a multiget asking for ETags alone answers 500
    no-write-privilege      a PROPFIND's current-user-privilege-set gives read alone (sends still go through)
    no-privilege-set        a PROPFIND's answer holds no current-user-privilege-set
    forbid-sends            PUT and DELETE answer 403
    precondition-sends      PUT answers 412

ANSWER_PROXY_LOG names a file each request is noted in.

A fault stays until the control file changes, except gone-after-listing,
which removes the card once.
"""

import hashlib
import http.client
import os
import http.server
import re
import sys
import threading
import xml.etree.ElementTree as ET

DAV = "DAV:"
CARD = "urn:ietf:params:xml:ns:carddav"
ET.register_namespace("d", DAV)
ET.register_namespace("card", CARD)

listen_port = int(sys.argv[1])
upstream_port = int(sys.argv[2])
control_file = sys.argv[3]
done_once = set()
lock = threading.Lock()


def fault():
    try:
        with open(control_file, encoding="utf-8") as f:
            words = f.read().split()
    except OSError:
        return None, []
    return (words[0], words[1:]) if words else (None, [])


def responses_for(root, name):
    for response in root.findall("{DAV:}response"):
        href = response.find("{DAV:}href")
        if href is not None and href.text and href.text.strip().endswith("/" + name):
            yield response


def spoil_report(body, request_body, kind, args):
    try:
        root = ET.fromstring(body)
    except ET.ParseError:
        return body
    multiget = b"addressbook-multiget" in request_body
    changed = False
    for response in list(responses_for(root, args[0])) if args else []:
        href = response.find("{DAV:}href")
        if kind == "no-href":
            response.remove(href)
            changed = True
        elif kind == "outside-href":
            href.text = args[1]
            changed = True
        elif kind == "multiget-404" and multiget:
            for child in list(response):
                if child.tag != "{DAV:}href":
                    response.remove(child)
            status = ET.SubElement(response, "{DAV:}status")
            status.text = "HTTP/1.1 404 Not Found"
            changed = True
        elif kind == "not-vcard" and multiget:
            for data in response.iter("{%s}address-data" % CARD):
                data.text = "This is not a card.\n"
                changed = True
    return ET.tostring(root, encoding="utf-8", xml_declaration=True) if changed else body


def read_only_privileges(body, none_at_all):
    try:
        root = ET.fromstring(body)
    except ET.ParseError:
        return body
    for prop in root.iter("{DAV:}prop"):
        for granted in prop.findall("{DAV:}current-user-privilege-set"):
            if none_at_all:
                prop.remove(granted)
                continue
            for privilege in list(granted):
                if privilege.find("{DAV:}read") is None:
                    granted.remove(privilege)
    return ET.tostring(root, encoding="utf-8", xml_declaration=True)


class Proxy(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def upstream(self, method, path, body, headers):
        connection = http.client.HTTPConnection("127.0.0.1", upstream_port, timeout=120)
        connection.request(method, path, body=body, headers=headers)
        reply = connection.getresponse()
        data = reply.read()
        kept = [(k, v) for k, v in reply.getheaders()
                if k.lower() not in ("content-length", "transfer-encoding", "connection")]
        connection.close()
        return reply.status, data, kept

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        # Answers come unzipped, to be read and spoiled.
        headers = {k: v for k, v in self.headers.items()
                   if k.lower() not in ("connection", "content-length", "accept-encoding")}
        kind, args = fault()
        method = self.command
        if os.environ.get("ANSWER_PROXY_LOG"):
            with open(os.environ["ANSWER_PROXY_LOG"], "a") as log:
                log.write("%s %s %s %s\n" % (method, self.path, kind, args))
        is_sync = method == "REPORT" and b"sync-collection" in body
        with_token = is_sync and re.search(rb"<[^>]*sync-token>\s*[^<\s]", body) is not None
        if method in ("PUT", "DELETE") and kind == "forbid-sends":
            return self.answer(403, b"This address book is read only.")
        if method == "PUT" and kind == "precondition-sends":
            return self.answer(412, b"Precondition failed.")
        if with_token and kind in ("token-500", "listing-500"):
            return self.answer(500, b"Internal Server Error")
        if method == "PROPFIND" and kind == "listing-500" and self.headers.get("Depth") == "1":
            return self.answer(500, b"Internal Server Error")
        if (kind == "rewrite-put-no-etags" and method == "REPORT" and b"addressbook-multiget" in body
                and b"address-data" not in body):
            return self.answer(500, b"Internal Server Error")
        sent_body = body
        if method == "PUT" and kind in ("rewrite-put", "rewrite-put-etag", "rewrite-put-no-etags"):
            lines = body.split(b"\r\n")
            lines = [l.replace(b"\\;", b";").replace(b"\\,", b",") if l.upper().startswith(b"ADR") else l
                     for l in lines]
            body = b"\r\n".join(lines)
        headers["Content-Length"] = str(len(body))
        status, data, kept = self.upstream(method, self.path, body, headers)
        if method == "PUT" and kind in ("rewrite-put", "rewrite-put-etag", "rewrite-put-no-etags"):
            kept = [(k, v) for k, v in kept if k.lower() != "etag"]
            if kind != "rewrite-put" and 200 <= status < 300:
                kept.append(("ETag", '"sent-%s"' % hashlib.sha256(sent_body).hexdigest()[:16]))
        if method == "PROPFIND" and status == 207 and kind in ("no-write-privilege", "no-privilege-set"):
            data = read_only_privileges(data, kind == "no-privilege-set")
        if method == "REPORT" and status == 207 and kind in ("no-href", "outside-href", "multiget-404", "not-vcard"):
            data = spoil_report(data, body, kind, args)
        if is_sync and status == 207 and kind == "gone-after-listing" and args:
            with lock:
                first = ("gone", args[0]) not in done_once
                done_once.add(("gone", args[0]))
            if first:
                card = self.path.rstrip("/") + "/" + args[0]
                auth = {"Authorization": self.headers["Authorization"]} if "Authorization" in self.headers else {}
                self.upstream("DELETE", card, b"", auth)
        self.answer(status, data, kept)

    do_GET = do_HEAD = do_PUT = do_DELETE = do_POST = do_OPTIONS = handle_any
    do_PROPFIND = do_PROPPATCH = do_REPORT = do_MKCOL = do_MOVE = do_COPY = handle_any


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


Server(("127.0.0.1", listen_port), Proxy).serve_forever()
