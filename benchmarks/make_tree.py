#!/usr/bin/env python3
"""Makes a folder tree for the deletion benchmark: FILES files spread over
FOLDERS folders (a few levels deep), each file BYTES bytes long."""
import os
import sys

def make_tree(root, folders=2000, files=20000, size=64):
    os.makedirs(root, exist_ok=True)
    paths = []
    for index in range(folders):
        # Ten top folders, each holding nested chains, so depth varies from 1 to 4.
        parts = [f"top{index % 10}"]
        rest = index // 10
        while rest:
            parts.append(f"d{rest % 7}")
            rest //= 7
        path = os.path.join(root, *parts, f"f{index}")
        os.makedirs(path, exist_ok=True)
        paths.append(path)
    payload = b"x" * size
    for index in range(files):
        with open(os.path.join(paths[index % folders], f"file{index}.dat"), "wb") as out:
            out.write(payload)

if __name__ == "__main__":
    make_tree(sys.argv[1], *(int(a) for a in sys.argv[2:]))
