#!/usr/bin/env python3
"""Writes tavrin_b.msh and tavrin_a.msh beside this script.

Probe B's mesh is laid out so that its appendages sit where the animations expect them
(all in the stowed configuration); probe A's mesh is the same with x and y negated, as its
animations are. A few vertices per group: hinge lines, panel corners, tips.
"""

import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))
import mesh_writer  # noqa: E402

OUT = mesh_writer.output_dir(__file__)

GROUPS = 116


def probe_b():
    g = {}  # group index -> (label, vertices)

    def put(index, label, *vertices):
        g[index] = (label, list(vertices))

    # The bus: a box from x -0.5 to 0.5, y -0.655 to 0.748, z -0.6 to 0.8.
    put(2, "bus", *[(x, y, z) for x in (-0.5, 0.5) for y in (-0.655, 0.748) for z in (-0.6, 0.8)])

    # Solar wings, folded flat against the +y (wing 1) and -y (wing 2) faces: the inner segment runs back from
    # its hinge at z 0.575, the outer segment lies on it, folded forward from z -0.569.
    for idx, label, y, z0, z1 in (
        (1, "wing_1_inner_panel", 0.748, 0.575, -0.569),
        (0, "wing_2_inner_panel", -0.655, 0.575, -0.569),
    ):
        put(idx, label, (-0.45, y, z0), (0.45, y, z0), (-0.45, y, z1), (0.45, y, z1))
    put(81, "wing_1_inner_spar", (0, 0.748, 0.575), (0, 0.748, -0.569))
    put(84, "wing_1_inner_hinge", (0, 0.748, 0.575))
    put(76, "wing_2_inner_spar", (0, -0.655, 0.575), (0, -0.655, -0.569))
    put(79, "wing_2_inner_hinge", (0, -0.655, 0.575))
    put(82, "wing_1_outer_panel", (-0.45, 0.751, -0.569), (0.45, 0.751, -0.569),
        (-0.45, 0.751, 0.575), (0.45, 0.751, 0.575))
    put(83, "wing_1_outer_tip", (0, 0.751, 0.575))
    put(77, "wing_2_outer_panel", (-0.45, -0.657, -0.569), (0.45, -0.657, -0.569),
        (-0.45, -0.657, 0.575), (0.45, -0.657, 0.575))
    put(78, "wing_2_outer_tip", (0, -0.657, 0.575))

    # High-gain antenna boom: stowed along the -y face from its hinge at z -0.6 forward
    # to z 0.4; the dish at its end faces -y, turning about the boom's line (x -0.252,
    # y -0.665). Deployed, the boom hangs along -y and the dish faces -z at state 0.
    put(48, "hga_boom", (-0.252, -0.658, -0.6), (-0.252, -0.658, 0.4))
    put(43, "hga_dish_centre", (-0.252, -0.665, 0.4))
    put(44, "hga_feed", (-0.252, -0.965, 0.4))
    put(45, "hga_rim_x", (-0.552, -0.765, 0.4), (0.048, -0.765, 0.4))
    put(46, "hga_rim_z", (-0.252, -0.765, 0.1), (-0.252, -0.765, 0.7))
    put(47, "hga_struts", (-0.252, -0.815, 0.4))
    put(49, "hga_mount", (-0.252, -0.665, 0.35))

    # Four-stage boom, nested inside the bus, telescoping out along -z.
    for idx, label, r in ((73, "boom_stage_1", 0.08), (72, "boom_stage_2", 0.06),
                          (69, "boom_stage_3", 0.04), (70, "boom_stage_4", 0.02)):
        put(idx, label, (r, 0, 0.4), (r, 0, -0.58))
    put(71, "boom_sensor", (0, 0, -0.59))

    # Lens covers on the front, closed; each swings 240 degrees about its hinge line.
    put(11, "lens_cover_1", (-0.15, 0.063, 0.808), (-0.15, 0.163, 0.808))
    put(27, "lens_cover_1_latch", (-0.15, 0.213, 0.808))
    put(13, "lens_cover_2", (0.15, 0.068, 0.809), (0.15, 0.168, 0.809))
    put(26, "lens_cover_2_latch", (0.15, 0.218, 0.809))
    put(15, "lens_cover_3", (0, 0.231, 0.726), (0, 0.131, 0.726))
    put(25, "lens_cover_3_latch", (0, 0.081, 0.726))

    # Three telescoping antennas, collapsed into housings on the rear face; each section
    # spans one shift (outer end at the housing, inner end one shift inside it).
    antennas = (
        ("antenna_a", (0.15, -0.26, -0.6), (0.10334, -0.18048, -0.11976),
         (62, 86, 87, 63, 88, 89, 64, 90, 91, 65, 92, 93, 66, 94, 95)),
        ("antenna_b", (0.15, 0.26, -0.6), (0.10428, 0.18, -0.11976),
         (52, 96, 97, 53, 98, 99, 54, 100, 101, 55, 102, 103, 56, 104, 105)),
        ("antenna_c", (-0.3, 0.0, -0.6), (-0.20775, 0.0008, -0.11976),
         (57, 106, 107, 58, 108, 109, 59, 110, 111, 60, 112, 113, 61, 114, 115)),
    )
    for name, root, shift, groups in antennas:
        inner = tuple(round(r - s, 5) for r, s in zip(root, shift))
        for k, idx in enumerate(groups, start=1):
            put(idx, f"{name}_section_{k}", root, inner)

    for idx in range(GROUPS):
        g.setdefault(idx, (f"structure_{idx}", []))
    return g


def mirrored(groups):
    return {i: (label, [(-x, -y, z) for x, y, z in vs]) for i, (label, vs) in groups.items()}


b = probe_b()
a = mirrored(b)
mesh_writer.write(OUT, "tavrin_b", ["probe B, appendages stowed", "written by make_meshes.py"],
                  [b[i] for i in range(GROUPS)])
mesh_writer.write(OUT, "tavrin_a", ["probe A: probe B's mesh with x and y negated", "written by make_meshes.py"],
                  [a[i] for i in range(GROUPS)])
