"""A small REST back end on loopback for the splash and account flow tests.

Each endpoint answers from a per-path script that a test sets; every request is recorded
(path, headers, body) so a test can check what the client sent and what it did not send.
"""
import json
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Answer:
    def __init__(self, status=200, body="", content_type="application/json"):
        self.status = status
        self.body = body if isinstance(body, str) else json.dumps(body)
        self.content_type = content_type


class FakeBackend:
    def __init__(self):
        self._lock = threading.Lock()
        self._answers = {}
        self.requests = []
        backend = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else b""
                with backend._lock:
                    backend.requests.append(
                        {"path": self.path, "headers": dict(self.headers.items()),
                         "body": body.decode("utf-8", "replace")})
                    answer = backend._answers.get(self.path)
                if callable(answer):
                    answer = answer(body)
                if answer is None:
                    answer = Answer(404, "<html><body>not found</body></html>", "text/html")
                data = answer.body.encode("utf-8")
                self.send_response(answer.status)
                self.send_header("Content-Type", answer.content_type)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            do_GET = do_POST

            def log_message(self, *args):
                pass

        self._server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self._server.daemon_threads = True
        self.port = self._server.server_address[1]
        self.base_url = "http://127.0.0.1:%d" % self.port
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()

    def answer(self, path, answer):
        """`answer` is an Answer, or a function of the request body returning one."""
        with self._lock:
            self._answers[path] = answer

    def requests_to(self, path):
        with self._lock:
            return [r for r in self.requests if r["path"] == path]

    def clear_requests(self):
        with self._lock:
            self.requests.clear()

    def close(self):
        self._server.shutdown()
        self._server.server_close()
