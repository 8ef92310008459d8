#!/usr/bin/env python3
# Writes the pixel sizes of the PNG images under a folder, in path order, as a
# rectangle list (WxH, or WxHxN for N images of one size in a row), which the
# benchmark's real-image family draws from:
#   bench/png-sizes.py /usr/share > bench/image-sizes.txt
import os, struct, sys
root = sys.argv[1]
paths = []
for d, dirs, files in os.walk(root):
    dirs.sort()
    paths += [os.path.join(d, f) for f in sorted(files) if f.endswith('.png')]
sizes = []
for p in paths:
    try:
        with open(p, 'rb') as fh:
            h = fh.read(24)
    except OSError as error:
        print(f"png-sizes.py: skipped {p}: {error.strerror}", file=sys.stderr)
        continue
    if h[:8] == b'\x89PNG\r\n\x1a\n' and h[12:16] == b'IHDR':
        sizes.append(struct.unpack('>II', h[16:24]))
    else:
        print(f"png-sizes.py: skipped {p}: not a PNG header", file=sys.stderr)
runs = []
for s in sizes:
    if runs and runs[-1][0] == s:
        runs[-1][1] += 1
    else:
        runs.append([s, 1])
print(f"# The pixel sizes of the {len(sizes)} PNG images under {root} on the machine the")
print("# benchmarks were first run on (Debian 12), in path order: read from each file's")
print("# header by bench/png-sizes.py. WxH, or WxHxN for N images of one size in a row.")
for (w, h), n in runs:
    print(f"{w}x{h}" if n == 1 else f"{w}x{h}x{n}")
