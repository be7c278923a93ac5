#!/usr/bin/env python3
"""The network helper's event streams against a small event-stream server.

The test speaks the helper's frames on its standard input and output, as
the game does, to a server on 127.0.0.1 that writes its events its own way:
in pieces cut anywhere, with comments, CRLF line ends, a line past the
helper's bound, a stream that stays open until the game cancels it, an
error status. Each stream's events must come back as frames, in order, with
their ids and types, the request must carry Accept and Last-Event-ID, and
the stream must end with its reply or failure.

usage: event_stream_test.py ZENTHARAX-NET [--wine]
"""
import http.server
import os
import subprocess
import sys
import threading
import time

helper = os.path.abspath(sys.argv[1])
wine = sys.argv[2:] == ["--wine"]
BOUND = 30  # s, for any one thing awaited

EVENTS = "id: 0\ndata: zentharax-replay 4\n\n:\n\nid: 1\r\ndata: start eNrs\r\n\r\nevent: end\ndata: {\"reason\": \"finished\"}\n\n"
WANTED = [("0", "message", "zentharax-replay 4"), ("1", "message", "start eNrs"), ("1", "end", '{"reason": "finished"}')]

seen_headers = {}
release_open = threading.Event()


class Server(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def begin(self, status=200, length=None):
        self.send_response(status)
        self.send_header("Content-Type", "text/event-stream" if status == 200 else "application/json")
        self.send_header("Cache-Control", "no-cache")
        if length is not None:
            self.send_header("Content-Length", str(length))
        self.send_header("Connection", "close")
        self.end_headers()

    def do_GET(self):
        seen_headers[self.path] = {k.lower(): v for k, v in self.headers.items()}
        if self.path == "/pieces":
            self.begin()
            data = EVENTS.encode()
            # Cut in three, flushed apart: the helper must hand out events
            # as they come, whole.
            for piece in (data[:7], data[7:40], data[40:]):
                self.wfile.write(piece)
                self.wfile.flush()
                time.sleep(0.05)
        elif self.path == "/too-long":
            self.begin()
            self.wfile.write(b"id: 0\ndata: fine\n\ndata: " + b"x" * (70 * 1024) + b"\n\n")
        elif self.path == "/open":
            self.begin()
            self.wfile.write(b"id: 4\ndata: first\n\n")
            self.wfile.flush()
            # Stays open, alive, until the test is done with it.
            while not release_open.wait(0.2):
                try:
                    self.wfile.write(b":\n\n")
                    self.wfile.flush()
                except OSError:
                    return
        else:
            body = b'{"error": "no such live game"}'
            self.begin(404, len(body))
            self.wfile.write(body)


class Helper:
    def __init__(self):
        command = ["wine", helper] if wine else [helper]
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.pending = b""

    def send(self, header, *parts):
        self.process.stdin.write(header.encode() + b"\n" + b"".join(parts))
        self.process.stdin.flush()

    def stream(self, id, url, last_event_id=""):
        self.send(f"stream {id} {len(url)} {len(last_event_id)}", url.encode(), last_event_id.encode())

    def frame(self):
        """The next frame: (kind, id, numbers, parts)."""
        while b"\n" not in self.pending:
            self.read_more()
        header, self.pending = self.pending.split(b"\n", 1)
        fields = header.decode().split()
        kind, id = fields[0], int(fields[1])
        count = {"reply": 2}.get(kind, 0)
        numbers = [int(f) for f in fields[2:2 + count]]
        lengths = [int(f) for f in fields[2 + count:]]
        while len(self.pending) < sum(lengths):
            self.read_more()
        parts = []
        for length in lengths:
            parts.append(self.pending[:length].decode())
            self.pending = self.pending[length:]
        return kind, id, numbers, parts

    def read_more(self):
        chunk = os.read(self.process.stdout.fileno(), 65536)
        if not chunk:
            raise AssertionError("the helper ended")
        self.pending += chunk

    def frames_until_end(self, id):
        """The events of stream id, then the frame that ended it."""
        events = []
        while True:
            kind, got_id, numbers, parts = self.frame()
            assert got_id == id, (kind, got_id)
            if kind != "event":
                return events, (kind, numbers, parts)
            events.append(tuple(parts))

    def close(self):
        self.process.stdin.close()
        self.process.wait(BOUND)


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Server)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}"
    # Every frame the test awaits comes within the bound, or the test fails.
    timer = threading.Timer(BOUND * 4, lambda: os._exit(3))
    timer.daemon = True
    timer.start()
    failures = []

    def check(name, got, wanted):
        print("ok:" if got == wanted else "FAIL:", name, flush=True)
        if got != wanted:
            failures.append(f"{name}: got {got!r}, wanted {wanted!r}")

    helper_process = Helper()
    helper_process.stream(1, base + "/pieces", "17")
    events, end = helper_process.frames_until_end(1)
    check("events in pieces", events, WANTED)
    check("the end of a stream the server closed", end, ("reply", [200, -1], [""]))
    check("Accept", seen_headers["/pieces"].get("accept"), "text/event-stream")
    check("Last-Event-ID", seen_headers["/pieces"].get("last-event-id"), "17")

    helper_process.stream(2, base + "/pieces")
    events, end = helper_process.frames_until_end(2)
    check("no Last-Event-ID when none is given", "last-event-id" in seen_headers["/pieces"], False)
    check("the same events again", events, WANTED)

    helper_process.stream(3, base + "/too-long")
    events, end = helper_process.frames_until_end(3)
    check("events before the line too long", events, [("0", "message", "fine")])
    check("a line past the bound", end, ("failed", [], ["an event stream's line is longer than 65600 bytes"]))

    helper_process.stream(4, base + "/missing")
    events, end = helper_process.frames_until_end(4)
    check("a 404's events", events, [])
    check("a 404", end, ("reply", [404, -1], ['{"error": "no such live game"}']))

    # A stream that stays open beside a one-off request, then cancelled.
    helper_process.stream(5, base + "/open")
    kind, id, _, parts = helper_process.frame()
    check("the open stream's first event", (kind, id, parts), ("event", 5, ["4", "message", "first"]))
    helper_process.send(f"get 6 {len(base + '/missing')}", (base + "/missing").encode())
    kind, id, numbers, _ = helper_process.frame()
    check("a request beside the stream", (kind, id, numbers), ("reply", 6, [404, -1]))
    helper_process.send("cancel 5")
    kind, id, _, parts = helper_process.frame()
    check("the cancelled stream's end", (kind, id, parts), ("failed", 5, ["cancelled"]))
    release_open.set()
    helper_process.close()
    server.shutdown()
    for failure in failures:
        print("FAIL", failure)
    if failures:
        sys.exit(1)
    print("event streams: all cases as wanted")


main()
