#!/usr/bin/env python3
"""Reads the frame-number strip from raw RGB24 pixels: strip_number.py FILE WIDTH HEIGHT [IMAGE_WIDTH]

With IMAGE_WIDTH, the strip of an image that wide is searched for anywhere in the picture
(a preview inside a window screenshot); without it the picture is the frame. Prints the
number, or -1 when no strip is found."""
import sys

BLOCKS = 32
MARKER = [1, 0, 1, 1]


def bits_of(number):
    bits = MARKER + [(number >> (23 - i)) & 1 for i in range(24)]
    check = 0
    for n in range(6):
        check ^= (number >> (4 * n)) & 0xF
    return bits + [(check >> (3 - i)) & 1 for i in range(4)]


def read(px, stride, x0, y, width):
    block = width // BLOCKS
    bits = []
    for b in range(BLOCKS):
        at = y * stride + 3 * (x0 + b * block + block // 2)
        bits.append(1 if px[at] + px[at + 1] + px[at + 2] >= 3 * 128 else 0)
    number = 0
    for i in range(24):
        number = (number << 1) | bits[4 + i]
    return number if bits_of(number) == bits else -1


def main():
    path, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    px = open(path, "rb").read()
    image_width = int(sys.argv[4]) if len(sys.argv) > 4 else w
    if image_width == w:
        rows = max(4, h // 16)
        print(read(px, 3 * w, 0, h - rows // 2 - 1, w))
        return
    for y in range(h - 1, -1, -1):
        for x0 in range(0, w - image_width + 1):
            n = read(px, 3 * w, x0, y, image_width)
            if n >= 0:
                print(n)
                return
    print(-1)


main()
