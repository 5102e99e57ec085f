#!/usr/bin/env python3
"""scripts/large-job.py N < JOB.xml > LARGE.xml: a job file of N windows, the windows of JOB
over and over, each copy under a name of its own (the id and the round: "W1 1", "W2 1",
"W1 2", ...), the rest of the job as it is. As the tests' FramorTest::repeatedWindowsJob
writes it; scripts/demo --windows N serves one."""
import re
import sys


def main():
    if len(sys.argv) != 2 or not sys.argv[1].isdigit() or int(sys.argv[1]) < 1:
        sys.exit("usage: large-job.py N < JOB.xml > LARGE.xml")
    count = int(sys.argv[1])
    # Job files are Latin-1: read and written as such, every byte stays what it was.
    text = sys.stdin.buffer.read().decode("latin-1")
    windows = re.findall(r"<Window\s.*?</Window>\s*", text, re.DOTALL)
    if not windows:
        sys.exit("large-job.py: the job has no windows")
    start = text.index(windows[0])
    end = text.index(windows[-1]) + len(windows[-1])
    body = []
    for i in range(count):
        copy = windows[i % len(windows)]
        round_ = i // len(windows) + 1
        body.append(re.sub(r'WindowID="([^"]*)"', lambda m: f'WindowID="{m.group(1)} {round_}"',
                           copy))
    sys.stdout.buffer.write((text[:start] + "".join(body) + text[end:]).encode("latin-1"))


if __name__ == "__main__":
    main()
