#!/usr/bin/env python3
"""A stand-in for a score server's live game stream, for the watcher's tests.

Serves the lines of LINES (a kept game's, as a live game sends them) as the
event stream of live games 7 and 9 (/api/live/ID/stream), on 127.0.0.1 at a free
port, which it writes to DIR/port. A stream from the start gives the first
third of the lines at once, then holds (alive, with comments) until DIR/go
exists, then gives lines up to two thirds and drops; a stream resumed
(Last-Event-ID or ?after=) gives the rest and the end event. Game 9's
first stream, before it drops, skips three lines and gives some after
them; its resumed one begins five lines before the one asked for. Each stream's
resumed index ("-" for none) is appended to DIR/streams. Any other live
game is not there (404).

usage: live_stand_in.py LINES DIR
"""
import http.server
import os
import sys
import threading
import time
import urllib.parse

lines_file, work = sys.argv[1], sys.argv[2]
with open(lines_file, encoding="ascii") as f:
    LINES = [line for line in f.read().split("\n") if line]
THIRD = len(LINES) // 3
lock = threading.Lock()


class Stream(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def events(self, start, end):
        return "".join(f"id: {i}\ndata: {LINES[i]}\n\n" for i in range(start, end)).encode()

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path not in ("/api/live/7/stream", "/api/live/9/stream"):
            self.send_error(404)
            return
        after = self.headers.get("Last-Event-ID") or urllib.parse.parse_qs(url.query).get("after", [None])[0]
        with lock, open(os.path.join(work, "streams"), "a", encoding="ascii") as log:
            log.write((after or "-") + "\n")
        self.send_response(200)
        self.send_header("Content-Type", "text/event-stream")
        self.send_header("Cache-Control", "no-cache")
        self.send_header("Connection", "close")
        self.end_headers()
        try:
            if after is None:
                self.wfile.write(self.events(0, THIRD))
                self.wfile.flush()
                deadline = time.monotonic() + 120
                while not os.path.exists(os.path.join(work, "go")) and time.monotonic() < deadline:
                    self.wfile.write(b":\n\n")
                    self.wfile.flush()
                    time.sleep(0.2)
                self.wfile.write(self.events(THIRD, 2 * THIRD))
                if self.path.startswith("/api/live/9/"):
                    # Three lines missed, and some after them.
                    self.wfile.write(self.events(2 * THIRD + 3, 2 * THIRD + 8))
                return  # dropped, without the end
            # Live game 9's resumed stream gives a few lines again that the
            # watcher had; a server may, and the watcher passes them over.
            start = int(after) + 1 - (5 if self.path.startswith("/api/live/9/") else 0)
            self.wfile.write(self.events(start, len(LINES)))
            self.wfile.write(b'event: end\ndata: {"reason": "finished", "game": 3}\n\n')
        except OSError:
            pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Stream)
with open(os.path.join(work, "port.tmp"), "w", encoding="ascii") as f:
    f.write(str(server.server_address[1]))
os.rename(os.path.join(work, "port.tmp"), os.path.join(work, "port"))
server.serve_forever()
