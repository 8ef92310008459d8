#!/usr/bin/env python3
"""Serves the browser edition's site on 127.0.0.1 until stopped.

    serve.py [--isolated] PORT FOLDER   serves FOLDER; PORT 0 takes a free port
    serve.py --check PORT               only tries the port

The address is printed once the server listens, so that whoever waits for
that line can open it. A port that cannot be used is one line on stderr and
exit code 1. --isolated serves the pages cross-origin isolated, where
performance.now() reads to microseconds (for the tick benchmarks).
"""

import argparse
import functools
import http.server
import sys


class IsolatedHandler(http.server.SimpleHTTPRequestHandler):
    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--isolated", action="store_true")
    parser.add_argument("port", type=int)
    parser.add_argument("folder", nargs="?", default=".")
    args = parser.parse_args()
    handler = IsolatedHandler if args.isolated else http.server.SimpleHTTPRequestHandler
    try:
        server = http.server.ThreadingHTTPServer(
            ("127.0.0.1", args.port), functools.partial(handler, directory=args.folder))
    except OSError as error:
        print(f"run: cannot serve on 127.0.0.1 port {args.port}: {error.strerror}",
              file=sys.stderr)
        sys.exit(1)
    if args.check:
        server.server_close()
        sys.exit(0)
    port = server.server_address[1]
    print(f"Morvane: http://127.0.0.1:{port}/ (Ctrl-C stops the server)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        server.server_close()


if __name__ == "__main__":
    main()
