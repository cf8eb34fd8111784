#!/usr/bin/env python3
"""Counts the video chunks of an AVI file's movi lists (every RIFF part, OpenDML's AVIX too),
empty ones included, as the file stores them: `avi_chunks.py FILE` prints "CHUNKS EMPTY".
Exits 1 with a message for a file that is no AVI or whose chunks run past its end."""
import struct
import sys


def walk(data, start, end, counts):
    pos = start
    while pos + 8 <= end:
        fourcc, size = struct.unpack_from("<4sI", data, pos)
        body = pos + 8
        if body + size > end:
            sys.exit(f"avi_chunks: the chunk {fourcc!r} at {pos} runs past its list")
        if fourcc == b"LIST" and size >= 4:
            if data[body:body + 4] in (b"movi", b"rec "):
                walk(data, body + 4, body + size, counts)
        elif fourcc[2:4] in (b"dc", b"db") and fourcc[:2] == b"00":
            counts[0] += 1
            counts[1] += size == 0
        pos = body + size + (size & 1)


def main():
    data = open(sys.argv[1], "rb").read()
    counts = [0, 0]
    pos = 0
    while pos + 12 <= len(data):
        fourcc, size, form = struct.unpack_from("<4sI4s", data, pos)
        if fourcc != b"RIFF" or form not in (b"AVI ", b"AVIX"):
            sys.exit(f"avi_chunks: no RIFF AVI part at {pos}")
        end = min(pos + 8 + size, len(data))
        walk(data, pos + 12, end, counts)
        pos = pos + 8 + size + (size & 1)
    print(counts[0], counts[1])


main()
