#!/usr/bin/env python3
"""Writes the sample-return meshes: VK_BUS, VK_BUS2 and VK_SRC_CHUTES.

Each moving part is shaped as itself and placed on the hinges, pivots and scale origins of
the bus's and the capsule's animations:

VK_BUS (mesh 0 of the bus): the bus body and the two solar panels, held folded. Each
panel hangs down from its hinge at the bus's side (x = +-0.544, y = 0.295): a centre
sheet from z = -0.655 to 0.817 with an aft leaf and a fore leaf folded over it. Spread
out, the leaves open to z = -1.31 and 1.634 and the hinge swings the panel out
horizontally, 1 m beyond the hinge. The ribs of each sheet are the sheet's other groups.
Groups 55 to 57 are the panel latches on the top face, which slide 0.15 m inboard as the
panels spread.

VK_BUS2 (mesh 1 of the bus): the return capsule closed, with the particle collector inside:
the front shell (the lid) hinged at its lower rim (0, -0.308, 1.008), opening forward; the
collector arm pivoting at (0, 0.245, 1.032) with its end at (0, -0.229, 1.017), swinging up;
the collector grid folded down along the arm, unfolding about the arm's end.

VK_SRC_CHUTES (the capsule's mesh): the capsule and its two parachutes packed, each drawn
at the size it opens to divided by the scale that opens it, about the capsule's origin:
group 5 the first parachute (opened 100 times), group 0 the second (opened 50 times),
both trailing behind (-z) on their lines.
"""

import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))
import mesh_writer  # noqa: E402
from mesh_shapes import box, canopy, cylinder, frustum, join, lines, rod, skirt_points  # noqa: E402

OUT = mesh_writer.output_dir(__file__)

GOLD = (0.86, 0.66, 0.24)
CELLS = (0.12, 0.18, 0.5)
GREY = (0.62, 0.64, 0.68)
WHITE = (0.92, 0.92, 0.9)
SHIELD = (0.42, 0.27, 0.16)
AEROGEL = (0.55, 0.75, 0.95)
ORANGE = (0.95, 0.5, 0.12)
RED = (0.85, 0.15, 0.12)
DARK = (0.2, 0.2, 0.22)


def write_mesh(name, count, groups):
    """groups: {index: (label, colour, part)}; other indices get an empty 'spare' group."""
    mesh_writer.write(OUT, name, [f"{name}: written by make_meshes.py"],
                      mesh_writer.indexed(count, groups, lambda i: "spare"))


# ---- VK_BUS

HINGE_X, HINGE_Y = 0.544, 0.295
PANEL_FOOT = HINGE_Y - 1.0  # the folded panels hang 1 m below the hinge
SHEET = 0.004  # sheet thickness
CENTRE = (0.568, -0.655, 0.817)  # inner face x, aft and fore edges
AFT_LEAF = (0.572, -0.655, 0.0)  # folded forward over the centre sheet, outside it
FORE_LEAF = (0.563, 0.817, 0.0)  # folded aft, between the bus and the centre sheet

RIGHT = {  # sheet: (main group, rib groups)
    "centre": (3, (11, 16, 17, 20, 21, 23)),
    "aft_leaf": (18, (19, 24, 78, 81)),
    "fore_leaf": (22, (15, 77)),
}
LEFT = {
    "centre": (4, (8, 9, 10, 12, 14, 76)),
    "aft_leaf": (0, (1, 6, 13, 82)),
    "fore_leaf": (2, (5, 7)),
}


def sheet_groups(side, label, x_inner, z0, z1, groups):
    """A hanging sheet in the plane at x (mirrored for side -1) and its ribs: bars across the
    sheet on its outer face, spread evenly from edge to edge."""
    main, ribs = groups

    def mx(x):
        return side * x

    lo, hi = sorted((z0, z1))
    sheet = box((mx(x_inner), HINGE_Y - 0.01, lo), (mx(x_inner + SHEET), PANEL_FOOT, hi))
    out = {main: (f"panel_{label}", CELLS, sheet)}
    for k, g in enumerate(ribs):
        z = lo + (hi - lo) * (k + 0.5) / len(ribs)
        out[g] = (f"panel_{label}_rib_{k + 1}", GREY,
                  box((mx(x_inner + SHEET), HINGE_Y - 0.01, z - 0.012),
                      (mx(x_inner + SHEET * 1.5), PANEL_FOOT, z + 0.012)))
    return out


def panel(side, groups):
    name = "right" if side > 0 else "left"
    out = {}
    out.update(sheet_groups(side, f"{name}_centre", CENTRE[0], CENTRE[1], CENTRE[2], groups["centre"]))
    out.update(sheet_groups(side, f"{name}_aft_leaf", AFT_LEAF[0], AFT_LEAF[1], AFT_LEAF[2],
                            groups["aft_leaf"]))
    out.update(sheet_groups(side, f"{name}_fore_leaf", FORE_LEAF[0], FORE_LEAF[1], FORE_LEAF[2],
                            groups["fore_leaf"]))
    # The hinge bar rides with the centre sheet's first rib.
    hinge = cylinder((side * HINGE_X, HINGE_Y, CENTRE[1]), (side * HINGE_X, HINGE_Y, CENTRE[2]), 0.012, 8)
    rib = groups["centre"][1][0]
    label, colour, part = out[rib]
    out[rib] = (label, colour, join(part, hinge))
    return out


def latch(x):
    """A slide on the top face with its pin standing at (x, 0.31, 0)."""
    return join(box((x - 0.04, 0.3, -0.06), (x + 0.04, 0.33, 0.06)),
                cylinder((x, 0.31, 0), (x, 0.37, 0), 0.015, 8))


bus = {30: ("bus_body", GOLD, join(box((-0.54, -0.3, -0.9), (0.54, 0.3, 0.9)),
                                   frustum((0, 0, -0.9), 0.2, (0, 0, -1.0), 0.26, 16)))}
bus.update(panel(+1, RIGHT))
bus.update(panel(-1, LEFT))
bus.update({
    55: ("panel_latch_right", RED, latch(0.4)),
    56: ("panel_latch_left", RED, latch(-0.1)),
    57: ("panel_latch_pin", RED, latch(0.15)),
})
write_mesh("VK_BUS", 83, bus)

# ---- VK_BUS2: the capsule, split at the lid's hinge plane z = 1.008.

SPLIT_Z = 1.008
CAPSULE_R = 0.308  # at the split: the lid's hinge lies on its lower rim
CAPSULE_OFFSET = 1.038  # where the capsule's own mesh sits on the bus


def back_shell(dz=0.0):
    return join(frustum((0, 0, 0.9 + dz), 0.2, (0, 0, SPLIT_Z - 0.002 + dz), CAPSULE_R, 24),
                cylinder((0, 0, 0.9 + dz), (0, 0, 0.88 + dz), 0.12, 12))


def front_shell(dz=0.0):
    return join(frustum((0, 0, SPLIT_Z + dz), CAPSULE_R, (0, 0, SPLIT_Z + 0.05 + dz), CAPSULE_R, 24),
                frustum((0, 0, SPLIT_Z + 0.05 + dz), CAPSULE_R, (0, 0, SPLIT_Z + 0.2 + dz), 0.1, 24))


ARM_PIVOT = (0.245, 1.032)  # y, z
ARM_END = (-0.229, 1.017)
write_mesh("VK_BUS2", 8, {
    0: ("capsule", WHITE, back_shell()),
    2: ("collector_lid", SHIELD, join(front_shell(),
                                     cylinder((-0.06, -CAPSULE_R, SPLIT_Z), (0.06, -CAPSULE_R, SPLIT_Z), 0.01, 8))),
    4: ("collector_arm", GREY, cylinder((0, ARM_PIVOT[0], ARM_PIVOT[1]), (0, ARM_END[0], ARM_END[1]), 0.015, 8)),
    6: ("collector_arm_strut", DARK, cylinder((-0.05, ARM_PIVOT[0], ARM_PIVOT[1]),
                                              (0.05, ARM_PIVOT[0], ARM_PIVOT[1]), 0.02, 10)),
    7: ("collector_grid", AEROGEL, join(
        cylinder((0, ARM_END[0], ARM_END[1]), (0, 0.1, ARM_END[1]), 0.01, 6),
        box((-0.14, ARM_END[0], 1.034), (0.14, 0.1, 1.042)),
        *[box((-0.145, ARM_END[0] + k * (0.329 / 4) - 0.004, 1.042), (0.145, ARM_END[0] + k * (0.329 / 4) + 0.004, 1.046))
          for k in range(5)])),
})

# ---- VK_SRC_CHUTES: the released capsule; its origin is the bus's z = 1.038.

ATTACH = (0.0, 0.0, -0.15)  # where the lines meet, on the capsule's back


def packed_chute(scale, radius, crown_z, height, colour_lines):
    """A canopy of the given open radius with its crown at crown_z behind the capsule and
    eight lines to the attachment point, all divided by the scale that opens it."""
    s = 1 / scale
    crown = (0.0, 0.0, crown_z * s)
    axis = (0.0, 0.0, 1.0)
    skirt = skirt_points(crown, axis, radius * s, height * s, 8)
    return join(canopy(crown, axis, radius * s, height * s, 16, 4),
                lines(skirt, tuple(c * s for c in ATTACH), 0.02 * s))


write_mesh("VK_SRC_CHUTES", 6, {
    1: ("capsule", WHITE, join(back_shell(-CAPSULE_OFFSET), front_shell(-CAPSULE_OFFSET))),
    5: ("first_chute", ORANGE, packed_chute(100, 1.0, -0.9, 0.45, GREY)),
    0: ("second_chute", RED, packed_chute(50, 2.0, -1.6, 0.8, GREY)),
})
