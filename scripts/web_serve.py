#!/usr/bin/env python3
"""Serves the browser build's folder: compressed when the browser takes gzip, with the types
WebAssembly needs. Usage: web_serve.py FOLDER [PORT] [ADDRESS]"""
import http.server
import os
import sys

folder = os.path.abspath(sys.argv[1])
port = int(sys.argv[2]) if len(sys.argv) > 2 else 8080
address = sys.argv[3] if len(sys.argv) > 3 else "127.0.0.1"


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".data": "application/octet-stream"}

    def __init__(self, *a, **kw):
        super().__init__(*a, directory=folder, **kw)

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def send_head(self):
        # A .gz beside the file (scripts/web builds them) goes out as the file itself.
        path = self.translate_path(self.path)
        if ("gzip" in self.headers.get("Accept-Encoding", "") and os.path.isfile(path + ".gz")
                and not os.path.isdir(path)):
            with open(path + ".gz", "rb") as f:
                body = f.read()
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            self.send_header("Content-Encoding", "gzip")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            return _Bytes(body)
        return super().send_head()

    def log_message(self, fmt, *args):
        pass


class _Bytes:
    def __init__(self, body):
        self.body = body

    def read(self, *_):
        b, self.body = self.body, b""
        return b

    def close(self):
        pass


if __name__ == "__main__":
    with http.server.ThreadingHTTPServer((address, port), Handler) as httpd:
        print(f"Serving the game at http://{address}:{port}/ (Ctrl-C stops)", flush=True)
        httpd.serve_forever()
