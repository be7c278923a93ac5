#!/usr/bin/env python3
"""Mutation runs: does some fast test notice a one-line mutation of the game?

Each mutation in the list (tools/mutations.txt by default) replaces one exact
piece of text, found exactly once in its file, by another. Every mutation is
applied in a scratch copy of the tree, the unit tests and the golden runs are
built and run there, and the mutation is listed as killed (a build or test
failed, or a test ran out of time) or as a survivor (everything passed). The
end-to-end tests are not run: they take minutes each.

Workers run side by side, each in its own copy with its own build directory
under the work directory. The copies and their builds are kept between runs,
so only what changed since is rebuilt: the first run builds each copy once
(several minutes), later runs take a few.

usage: tools/mutate.py [--jobs N] [--work DIR] [--list FILE] [--only TEXT]
Run by hand; it changes nothing in the tree it is run from.
"""

import argparse
import concurrent.futures
import filecmp
import os
import queue
import shutil
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The whole tree but its build directories and .git: a build reads more of it
# (CMake modules, packaging) than the sources.
COPIED = sorted(e for e in os.listdir(ROOT) if not e.startswith(("build", ".git")))
TARGETS = ["zentharax_tests", "zentharax-sim"]
SEPARATOR = " => "


class Mutation:
    def __init__(self, number, path, original, mutated, line):
        self.number = number
        self.path = path
        self.original = original
        self.mutated = mutated
        self.line = line  # in the list file

    def __str__(self):
        return f"{self.path}: {self.original.strip()}  =>  {self.mutated.strip()}"


def read_list(list_path):
    """Lines 'path: original => mutated'; '#' starts a comment line."""
    mutations, problems = [], []
    with open(list_path, encoding="utf-8") as f:
        for n, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            path, colon, rest = line.partition(": ")
            if not colon or SEPARATOR not in rest:
                problems.append(f"{list_path}:{n}: expected 'path: original => mutated'")
                continue
            # "\n" in either text stands for a line end, for a mutation across two lines.
            original, mutated = (t.replace("\\n", "\n") for t in rest.split(SEPARATOR, 1))
            mutations.append(Mutation(len(mutations) + 1, path, original, mutated, n))
    return mutations, problems


def check_applicable(m):
    """The original text must be in the file exactly once."""
    try:
        with open(os.path.join(ROOT, m.path), encoding="utf-8") as f:
            text = f.read()
    except OSError as e:
        return f"{m.path}: {e.strerror}"
    count = text.count(m.original)
    if count != 1:
        return f"found {count} times in {m.path}: {m.original.strip()!r}"
    return None


def sync_tree(source, target):
    """Copies what differs, removes what is gone. A copied file gets a fresh
    time (never the source's, which may be older than objects built from its
    old text); unchanged files keep theirs, so only what changed rebuilds."""
    for top in COPIED:
        src_top = os.path.join(source, top)
        dst_top = os.path.join(target, top)
        if os.path.isfile(src_top):
            if not os.path.exists(dst_top) or not filecmp.cmp(src_top, dst_top, shallow=False):
                os.makedirs(os.path.dirname(dst_top), exist_ok=True)
                shutil.copy(src_top, dst_top)
            continue
        wanted = set()
        for dirpath, dirnames, filenames in os.walk(src_top):
            rel = os.path.relpath(dirpath, source)
            # Neither caches nor the browser tests' npm packages go into the copies.
            dirnames[:] = [d for d in dirnames if d not in ("__pycache__", "node_modules")]
            os.makedirs(os.path.join(target, rel), exist_ok=True)
            for name in filenames:
                s = os.path.join(dirpath, name)
                d = os.path.join(target, rel, name)
                wanted.add(os.path.normpath(d))
                if not os.path.exists(d) or not filecmp.cmp(s, d, shallow=False):
                    shutil.copy(s, d)
        for dirpath, _, filenames in os.walk(dst_top):
            for name in filenames:
                d = os.path.normpath(os.path.join(dirpath, name))
                if d not in wanted:
                    os.remove(d)


def run(cmd, cwd, timeout):
    """(exit status, output); a timeout counts as status None."""
    try:
        p = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           text=True, timeout=timeout)
        return p.returncode, p.stdout
    except subprocess.TimeoutExpired as e:
        out = e.stdout or ""
        return None, out if isinstance(out, str) else out.decode(errors="replace")


class Worker:
    def __init__(self, work, index):
        self.tree = os.path.join(work, f"worker-{index}", "tree")
        # The mutate preset's, inside the copy (the copying leaves build* alone).
        self.build = os.path.join(self.tree, "build-mutate")

    def prepare(self):
        os.makedirs(self.tree, exist_ok=True)
        sync_tree(ROOT, self.tree)
        if not os.path.exists(os.path.join(self.build, "CMakeCache.txt")):
            status, out = run(["cmake", "--preset", "mutate"], self.tree, 600)
            if status != 0:
                raise RuntimeError(f"configuring {self.build} failed:\n{out}")
        status, out = self.build_targets()
        if status != 0:
            raise RuntimeError(f"the unchanged tree does not build in {self.build}:\n{out[-3000:]}")
        verdict = self.fast_tests()
        if verdict:
            raise RuntimeError(f"the unchanged tree fails its fast tests in {self.build}: {verdict}")

    def build_targets(self):
        return run(["cmake", "--build", self.build, "-j", "1", "--target", *TARGETS], ROOT, 1200)

    def fast_tests(self):
        """None when every unit test and golden run passes, else what failed."""
        status, out = run([os.path.join(self.build, "zentharax_tests"), "--gtest_brief=1"], self.build, 300)
        if status is None:
            return "unit tests ran out of time"
        if status != 0:
            names = [l.split("]", 1)[1].split()[0] for l in out.splitlines() if l.startswith("[  FAILED  ]")]
            failed = [n for n in names if "." in n]
            return "unit: " + (", ".join(sorted(set(failed))[:3]) or "the test binary failed")
        status, out = run(["ctest", "--test-dir", self.build, "-L", "golden", "-j", "1"], self.build, 300)
        if status is None:
            return "golden runs ran out of time"
        if status != 0:
            failed = [l.split(" - ")[1].split(" ")[0] for l in out.splitlines() if " - golden_" in l]
            return "golden: " + ", ".join(failed or ["failed"])
        return None

    def try_mutation(self, m):
        path = os.path.join(self.tree, m.path)
        with open(path, encoding="utf-8") as f:
            original_text = f.read()
        try:
            with open(path, "w", encoding="utf-8") as f:
                f.write(original_text.replace(m.original, m.mutated, 1))
            status, out = self.build_targets()
            if status != 0:
                return "killed", "no build" if status is not None else "build ran out of time"
            verdict = self.fast_tests()
            return ("killed", verdict) if verdict else ("SURVIVED", "")
        finally:
            # A fresh time stamp, so the next build recompiles the original.
            with open(path, "w", encoding="utf-8") as f:
                f.write(original_text)
            now = time.time()
            os.utime(path, (now, now))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--jobs", type=int, default=4, help="workers side by side (default 4)")
    parser.add_argument("--work", default="/tmp/zentharax-mutations",
                        help="where the copies and their builds live between runs")
    parser.add_argument("--list", default=os.path.join(ROOT, "tools", "mutations.txt"))
    parser.add_argument("--only", default="", help="run only the mutations whose line contains this text")
    args = parser.parse_args()

    mutations, problems = read_list(args.list)
    mutations = [m for m in mutations if args.only in str(m)]
    for m in mutations:
        problem = check_applicable(m)
        if problem:
            problems.append(f"{args.list}:{m.line}: {problem}")
    if problems:
        print("\n".join(problems), file=sys.stderr)
        return 2
    if not mutations:
        print("no mutation to run", file=sys.stderr)
        return 2

    started = time.time()
    workers = [Worker(args.work, i) for i in range(max(1, min(args.jobs, len(mutations))))]
    print(f"preparing {len(workers)} workers in {args.work}", flush=True)
    with concurrent.futures.ThreadPoolExecutor(len(workers)) as pool:
        for future in [pool.submit(w.prepare) for w in workers]:
            future.result()
    print(f"ready after {time.time() - started:.0f} s; {len(mutations)} mutations", flush=True)

    todo = queue.Queue()
    for m in mutations:
        todo.put(m)
    results = {}
    lock = threading.Lock()

    def drain(worker):
        while True:
            try:
                m = todo.get_nowait()
            except queue.Empty:
                return
            outcome, detail = worker.try_mutation(m)
            with lock:
                results[m.number] = (outcome, detail)
                print(f"[{len(results)}/{len(mutations)}] {outcome:8} #{m.number} {m}" +
                      (f"  ({detail})" if detail else ""), flush=True)

    with concurrent.futures.ThreadPoolExecutor(len(workers)) as pool:
        for future in [pool.submit(drain, w) for w in workers]:
            future.result()

    survivors = [m for m in mutations if results[m.number][0] == "SURVIVED"]
    print(f"\n{len(mutations) - len(survivors)} of {len(mutations)} mutations killed, "
          f"{len(survivors)} survived, in {time.time() - started:.0f} s")
    for m in survivors:
        print(f"survivor #{m.number} (line {m.line}) {m}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
