#!/usr/bin/env python3
"""A loopback HTTP peer for the tests.

Usage: http_peer.py ROUTES_JSON RECORD_JSONL

Listens on 127.0.0.1 at a free port and prints the port on the first line.
Every request is appended to RECORD_JSONL (method, path, headers, body in
base64) before it is answered. ROUTES_JSON is read anew for each request:
{"/path": {"status": 200, "body_file": "...", "body": "text",
           "headers": {"Name": "value"}, "hang": seconds, "unknown_length": true}}
A path without a route answers 404.
"""
import base64
import json
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

routes_path, record_path = sys.argv[1], sys.argv[2]
record_lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        record = {
            "method": self.command,
            "path": self.path,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body": base64.b64encode(body).decode("ascii"),
        }
        with record_lock, open(record_path, "a", encoding="utf-8") as f:
            f.write(json.dumps(record) + "\n")

        with open(routes_path, encoding="utf-8") as f:
            route = json.load(f).get(self.path)
        if route is None:
            route = {"status": 404, "body": "no route"}
        if route.get("hang"):
            time.sleep(route["hang"])
        if "body_file" in route:
            with open(route["body_file"], "rb") as f:
                payload = f.read()
        else:
            payload = route.get("body", "").encode("utf-8")

        try:
            self.send_response(route.get("status", 200))
            for name, value in route.get("headers", {}).items():
                self.send_header(name, value)
            if not route.get("unknown_length"):
                self.send_header("Content-Length", str(len(payload)))
            self.end_headers()
            # Several writes, so that the client sees the body in more than one chunk.
            step = max(1, len(payload) // 4)
            for i in range(0, len(payload), step):
                self.wfile.write(payload[i:i + step])
                self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            pass  # the client gave up (a time-out, or it stopped at an error status)

    do_GET = answer
    do_POST = answer

    def log_message(self, *args):
        pass


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
