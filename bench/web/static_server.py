"""A folder served on http://127.0.0.1 (a free port), quietly, as any static host serves it: what
the web benchmarks and the screen-reader test of the site load their pages from."""
import contextlib
import functools
import gzip
import http.server
import io
import pathlib
import sys
import threading


# What a host compresses: the text files and the module (the font and the icons are compressed
# already).
COMPRESSED = (".html", ".js", ".wasm", ".webmanifest", ".json")


class QuietServer(http.server.ThreadingHTTPServer):
    # A browser that moves on to the next page drops the connection of an answer still being
    # written (a 404 for the plain page's favicon): no fault of the server, nothing to print.
    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


def serve(folder: pathlib.Path, headers: dict | None = None, compress: bool = False):
    """Starts serving the folder in a thread, each response with the extra headers given and, with
    compress, gzipped for a browser that accepts it (as most hosts serve text and the module);
    returns the server (shutdown() ends it) and its address, e.g. "http://127.0.0.1:40123/"."""
    zipped = {}

    class Quiet(http.server.SimpleHTTPRequestHandler):
        def send_head(self):
            path = pathlib.Path(self.translate_path(self.path))
            if path.is_dir():
                path = path / "index.html"
            if not (compress and path.suffix in COMPRESSED and path.is_file()
                    and "gzip" in self.headers.get("Accept-Encoding", "")):
                return super().send_head()
            if path not in zipped:
                zipped[path] = gzip.compress(path.read_bytes(), compresslevel=9, mtime=0)
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(str(path)))
            self.send_header("Content-Encoding", "gzip")
            self.send_header("Content-Length", str(len(zipped[path])))
            self.end_headers()
            return io.BytesIO(zipped[path])

        def end_headers(self):
            for name, value in (headers or {}).items():
                self.send_header(name, value)
            super().end_headers()

        def log_message(self, *args):
            pass

    httpd = QuietServer(("127.0.0.1", 0), functools.partial(Quiet, directory=str(folder)))
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    return httpd, f"http://127.0.0.1:{httpd.server_address[1]}/"


@contextlib.contextmanager
def served(folder: pathlib.Path, headers: dict | None = None, compress: bool = False):
    """serve() for the length of a with block, which gets the address; the server stops as the
    block ends.

        with served(pathlib.Path("build/release/site")) as url:
            browser.get(url)          # url: e.g. "http://127.0.0.1:40123/"
    """
    httpd, url = serve(folder, headers, compress)
    try:
        yield url
    finally:
        httpd.shutdown()
        httpd.server_close()
