"""A folder served on http://127.0.0.1 (a free port), quietly, as any static host serves it: what
the web benchmarks load their pages from."""
import functools
import http.server
import pathlib
import threading


def serve(folder: pathlib.Path, headers: dict | None = None):
    """Starts serving the folder in a thread, each response with the extra headers given; returns
    the server (shutdown() ends it) and its address, e.g. "http://127.0.0.1:40123/"."""

    class Quiet(http.server.SimpleHTTPRequestHandler):
        def end_headers(self):
            for name, value in (headers or {}).items():
                self.send_header(name, value)
            super().end_headers()

        def log_message(self, *args):
            pass

    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                            functools.partial(Quiet, directory=str(folder)))
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    return httpd, f"http://127.0.0.1:{httpd.server_address[1]}/"
