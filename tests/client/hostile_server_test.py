#!/usr/bin/env python3
"""zentharax --submit against a hostile server on 127.0.0.1.

Each case is a server that answers the game's requests its own way: text
with a terminal's escape sequences, JSON of the wrong types, an answer with
no end, 503 for ever. The game must end each with its status and one line,
every byte of it printable, having read no more than its bound, and send a
game refused with 503 as many times as the README says.

usage: hostile_server_test.py ZENTHARAX ZENTHARAX-SIM README.md [--wine]
With --wine, ZENTHARAX is the Windows game, run under Wine (the simulator
is the Linux one: a kept game is the same file on either system).
"""
import http.server
import os
import re
import subprocess
import sys
import tempfile
import threading

game, sim, readme = (os.path.abspath(a) for a in sys.argv[1:4])
wine = sys.argv[4:] == ["--wine"]
ESC = "\x1b"

# What the server sends for the submission (POST) and for the game's
# record (GET /api/games/ID): (status, headers, body[, bytes after the
# body's length]), or ENDLESS.
ENDLESS = "endless"
QUEUED = (202, {}, '{"id": 5, "status": "queued"}')


def verdict(body):
    return (200, {}, body)


# name, the POST's answer, the record's answer, the game's status, its one line
CASES = [
    ("a reason with escape sequences", (400, {}, '{"error": "bad ' + "\\u001b[2J" + ' name\\u0007"}'), None, 1,
     r"^zentharax: the score server refused the game \(HTTP 400\): bad \\x1B\[2J name\\x07$"),
    ("a body that is not JSON, with line ends and escapes", (500, {}, "oops" + ESC + "]0;owned\a\r\nmore\\"), None, 1,
     r"^zentharax: the score server failed \(HTTP 500\): oops\\x1B\]0;owned\\x07\\x0D\\x0Amore\\\\$"),
    ("an id that is a string", (202, {}, '{"id": "5", "status": "queued"}'), None, 1,
     r"^zentharax: the score server's answer is not one it gives: \{\"id\": \"5\""),
    ("a status that is a number", QUEUED, verdict('{"status": 7}'), 1,
     r"^zentharax: the score server's answer is not one it gives: \{\"status\": 7\}$"),
    ("a verified game whose score is a string", QUEUED, verdict('{"status": "verified", "score": "lots", "wave": 2}'),
     1, r"^zentharax: the score server's answer is not one it gives: "),
    ("a verified game whose rank is a list", QUEUED,
     verdict('{"status": "verified", "score": 150, "wave": 2, "rank": [1]}'), 0,
     r"^zentharax: game 5 verified: score 150, wave 2, rank not known "),
    ("a rejection whose reason sets the window's title", QUEUED,
     verdict('{"status": "rejected", "reason": "\\u001b]0;pwned\\u0007 forged"}'), 1,
     r"^zentharax: game 5 rejected: \\x1B\]0;pwned\\x07 forged$"),
    ("a rejection whose reason is an object", QUEUED, verdict('{"status": "rejected", "reason": {"a": 1}}'), 1,
     r"^zentharax: game 5 rejected: no reason given$"),
    ("a game the server could not judge", QUEUED,
     verdict('{"status": "error", "reason": "the verifier was killed: signal 9"}'), 1,
     r"^zentharax: game 5: the score server could not judge it \(the verifier was killed: signal 9\); "
     r"sending it again queues it again$"),
    ("a record that is not JSON", QUEUED, verdict("<html>" + ESC + "[5m"), 1,
     r"^zentharax: the score server's answer is not one it gives: <html>\\x1B\[5m$"),
    ("an answer with more bytes after its length", (400, {}, '{"error": "bad name"}', "HTTP/1.1 400 Bad\r\n\r\n"),
     None, 1, r"^zentharax: the score server refused the game \(HTTP 400\): bad name$"),
    ("an answer with no end", ENDLESS, None, 1,
     r"^zentharax: cannot reach the score server at .*: the server's answer is longer than 1 MB"),
    ("503 for ever", (503, {"Retry-After": "0"}, '{"error": "the database is not available"}'), None, 1,
     r"^zentharax: the score server is not available \(HTTP 503\): the database is not available$"),
]

posts = {}  # case number: submissions seen
sent = {}  # case number: bytes of an endless answer sent before the game hung up


class Hostile(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def case(self):
        m = re.match(r"^/(\d+)/", self.path)
        return int(m.group(1)) if m else None

    def answer(self, n, reply):
        if reply == ENDLESS:
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Connection", "close")
            self.end_headers()
            chunk = b"[" * 65536
            sent[n] = 0
            try:
                while True:
                    self.wfile.write(chunk)
                    sent[n] += len(chunk)
            except OSError:
                return
        status, headers, body = reply[:3]
        data = body.encode("utf-8", "surrogateescape")
        self.send_response(status)
        for k, v in headers.items():
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data + (reply[3].encode() if len(reply) > 3 else b""))

    def do_POST(self):
        n = self.case()
        self.rfile.read(int(self.headers.get("Content-Length", "0")))
        posts[n] = posts.get(n, 0) + 1
        self.answer(n, CASES[n][1])

    def do_GET(self):
        n = self.case()
        if self.path.endswith("/api/scores?limit=1"):
            self.answer(n, (200, {}, '{"entries": [], "total": "many"}'))
        else:
            self.answer(n, CASES[n][2])


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Hostile)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d" % server.server_address[1]
    failures = []
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, XDG_DATA_HOME=home)
        env.pop("ZENTHARAX_SERVER", None)
        subprocess.run([sim, "--bot", "--passes", "3000", "--keep-scores"], cwd=home, env=env, check=True,
                       stdout=subprocess.DEVNULL)
        command = [game]
        if wine:
            command = ["wine", game]
            env["XDG_DATA_HOME"] = subprocess.run(["winepath", "-w", home], env=env, capture_output=True,
                                                  check=True, text=True).stdout.strip()
        for n, (name, _, _, status, line) in enumerate(CASES):
            run = subprocess.run(command + ["--submit", "1", "--name", "ada", "--server", "%s/%d" % (url, n)], env=env,
                                 capture_output=True, timeout=200)
            said = run.stderr.decode("latin-1")
            shown = run.stdout.decode("latin-1") + said
            bad = []
            if run.returncode != status:
                bad.append("status %d, not %d" % (run.returncode, status))
            if re.search(r"[^\n\x20-\x7e]", shown):
                bad.append("a byte that does not print")
            lines = said.splitlines() if status else [l for l in run.stdout.decode("latin-1").splitlines()
                                                      if "verified" in l]
            if len(lines) != 1 or not re.search(line, lines[0]):
                bad.append("not one line like %r" % line)
            if bad:
                failures.append("%s: %s in:\n%s" % (name, "; ".join(bad), shown))
            else:
                print("ok: %s" % name)
    endless = CASES.index(next(c for c in CASES if c[1] == ENDLESS))
    # The game stops at its bound; the kernel's buffers hold a few MB more.
    if sent.get(endless, 0) > 64 << 20:
        failures.append("an answer with no end: %d bytes read before the game hung up" % sent[endless])
    retries = re.search(r"a 503 is sent again after its `Retry-After` \(1 to 10 s\), up to (\d+) times",
                        open(readme, encoding="utf-8").read().replace("\n", " "))
    forever = CASES.index(next(c for c in CASES if c[0] == "503 for ever"))
    if not retries:
        failures.append("the README does not say how many times a 503 is sent again")
    elif posts.get(forever) != 1 + int(retries.group(1)):
        failures.append("503 for ever: %s submissions, where the README says 1 and %s again"
                        % (posts.get(forever), retries.group(1)))
    else:
        print("ok: a game refused with 503 sent %d times, as the README says" % posts[forever])
    server.shutdown()
    for f in failures:
        print("FAIL: " + f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
