"""The one writer of the host's mesh files, shared by every make_meshes.py.

A mesh is a list of groups in index order, each (label, colour, part): colour is red, green
and blue from 0 to 1, part a mesh_shapes.Part (or None for a group without geometry).
Numbers are written with at most six decimals, trailing zeros dropped ("0.6", "-130").
A script writes its files beside itself, or into the folder given as its only argument
(the test that regenerates every mesh uses that).

The format, version 2:
    VKMESH 2
    # comment lines
    GROUPS n
    GROUP index label
    COLOUR r g b
    V x y z nx ny nz        position and unit normal, once per vertex of the group
    F a b c                 a triangle of the group's vertices, counted from 0
"""

import pathlib
import sys

VERSION = 2
SPARE_COLOUR = (0.5, 0.5, 0.5)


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
    lines = [f"VKMESH {VERSION}", *(f"# {c}" for c in comments), f"GROUPS {len(groups)}"]
    for index, (label, colour, part) in enumerate(groups):
        lines.append(f"GROUP {index} {label}")
        lines.append("COLOUR " + " ".join(number(c) for c in colour))
        if part is None:
            continue
        for position, normal in part.vertices:
            lines.append("V " + " ".join(number(c) for c in (*position, *normal)))
        lines += [f"F {a} {b} {c}" for a, b, c in part.faces]
    (pathlib.Path(folder) / f"{name}.msh").write_text("\n".join(lines) + "\n")


def indexed(count, groups, spare):
    """A group list of `count` groups from {index: (label, colour, part)}; the others are
    groups without geometry labelled spare(index)."""
    return [groups.get(i, (spare(i), SPARE_COLOUR, None)) for i in range(count)]
