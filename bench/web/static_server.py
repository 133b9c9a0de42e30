"""A folder served on http://127.0.0.1 (a free port), quietly, as any static host serves it: what
the web benchmarks load their pages from."""
import functools
import http.server
import pathlib
import threading


def serve(folder: pathlib.Path):
    """Starts serving the folder in a thread; returns the server (shutdown() ends it) and its
    address, e.g. "http://127.0.0.1:40123/"."""

    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                            functools.partial(Quiet, directory=str(folder)))
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    return httpd, f"http://127.0.0.1:{httpd.server_address[1]}/"
