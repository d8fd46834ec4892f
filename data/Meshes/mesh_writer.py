"""The one writer of the host's mesh files, shared by every make_meshes.py.

A mesh is a list of (label, vertices) in group-index order. Numbers are written with at
most six decimals, trailing zeros dropped ("0.6", "-130", "0.97782"). A script writes its
files beside itself, or into the folder given as its only argument (the test that
regenerates every mesh uses that).
"""

import pathlib
import sys


def number(v):
    s = f"{v:.6f}".rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def output_dir(script):
    """The folder a generator writes into: its argument, or the script's own folder."""
    if len(sys.argv) > 2:
        sys.exit(f"usage: {sys.argv[0]} [OUTPUT_DIR]")
    return pathlib.Path(sys.argv[1]) if len(sys.argv) == 2 else pathlib.Path(script).resolve().parent


def write(folder, name, comments, groups):
    """Writes folder/name.msh: the header, the comment lines and every group in index order."""
    lines = ["VKMESH 1", *(f"# {c}" for c in comments), f"GROUPS {len(groups)}"]
    for index, (label, vertices) in enumerate(groups):
        lines.append(f"GROUP {index} {label}")
        lines += ["V " + " ".join(number(c) for c in v) for v in vertices]
    (pathlib.Path(folder) / f"{name}.msh").write_text("\n".join(lines) + "\n")


def indexed(count, groups, spare):
    """A group list of `count` groups from {index: (label, vertices)}; the others are
    empty groups labelled spare(index)."""
    return [groups.get(i, (spare(i), [])) for i in range(count)]
