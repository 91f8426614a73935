"""A stand-in for the maker's service on 127.0.0.1, run inside the test process.

Routes are set per path and take effect at once. A route can be held: the
answer (or, with `split`, the second half of its body) waits until the test
releases it, so a test can look at the window while a request is in flight
without sleeping.

    with LoopbackService() as service:
        service.route("/v1/feedback", status=200)
        service.address              # "http://127.0.0.1:PORT"
        service.requests("/v1/feedback")
"""

import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

HOLD_LIMIT = 30.0  # seconds a held answer waits for its release at most


class Route:
    def __init__(self, status=200, body=b"", content_type="application/octet-stream",
                 hold=False, split=False):
        self.status = status
        self.body = body.encode() if isinstance(body, str) else body
        self.content_type = content_type
        # With `split`, the first half of the body goes out before the hold.
        self.split = split
        self.released = threading.Event()
        if not hold:
            self.released.set()
        self.reached = threading.Event()  # the hold has been reached

    def release(self):
        self.released.set()


class LoopbackService:
    def __init__(self):
        self._routes = {}
        self._requests = []
        self._lock = threading.Lock()
        service = self

        class Handler(BaseHTTPRequestHandler):
            # HTTP/1.0: one request per connection, closed after the answer.
            def answer(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else b""
                with service._lock:
                    service._requests.append({
                        "method": self.command, "path": self.path,
                        "headers": {k.lower(): v for k, v in self.headers.items()},
                        "body": body})
                    route = service._routes.get(self.path)
                if route is None:
                    route = Route(404, b"no route", "text/plain")
                try:
                    if not route.split:
                        route.reached.set()
                        route.released.wait(HOLD_LIMIT)
                    self.send_response(route.status)
                    self.send_header("Content-Type", route.content_type)
                    self.send_header("Content-Length", str(len(route.body)))
                    self.end_headers()
                    half = len(route.body) // 2 if route.split else len(route.body)
                    self.wfile.write(route.body[:half])
                    self.wfile.flush()
                    if route.split:
                        route.reached.set()
                        route.released.wait(HOLD_LIMIT)
                        self.wfile.write(route.body[half:])
                        self.wfile.flush()
                except (BrokenPipeError, ConnectionResetError):
                    pass  # the client went away

            do_GET = answer
            do_POST = answer

            def log_message(self, *args):
                pass

        self._server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self._server.daemon_threads = True
        self.address = f"http://127.0.0.1:{self._server.server_address[1]}"
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        with self._lock:
            for route in self._routes.values():
                route.release()
        self._server.shutdown()
        self._server.server_close()
        return False

    def route(self, path, **answer):
        """Sets the answer for `path`; returns the route (to release a held one)."""
        route = Route(**answer)
        with self._lock:
            old = self._routes.get(path)
            self._routes[path] = route
        if old:
            old.release()
        return route

    def url(self, path):
        return self.address + path

    def requests(self, path=None):
        with self._lock:
            return [r for r in self._requests if path is None or r["path"] == path]
