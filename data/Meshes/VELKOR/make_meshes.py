#!/usr/bin/env python3
"""Writes the sample-return meshes: VK_BUS, VK_BUS2 and VK_SRC_CHUTES.

Each moving part is a few vertices placed so that the animations of the bus and the
capsule carry it where the real part goes:

VK_BUS (mesh 0 of the bus): the bus body and the two solar panels, held folded. Each
panel hangs down from its hinge at the bus's side (x = +-0.544, y = 0.295): a centre
sheet from z = -0.655 to 0.817 with an aft leaf and a fore leaf folded over it. Spread
out, the leaves open to z = -1.31 and 1.634 and the hinge swings the panel out
horizontally, 1 m beyond the hinge. Groups 55 to 57 are the panel latches, which slide
0.15 m inboard as the panels spread.

VK_BUS2 (mesh 1 of the bus): the return capsule and the particle collector, closed:
a lid hinged at (0, -0.308, 1.008), the collector arm pivoting at (0, 0.245, 1.032)
with its end at (0, -0.229, 1.017), and the collector grid folded down along the arm.

VK_SRC_CHUTES (the capsule's mesh): the capsule and its two parachutes, packed small:
group 5 the first parachute, group 0 the second, both trailing behind (-z).
"""

import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))
import mesh_writer  # noqa: E402

OUT = mesh_writer.output_dir(__file__)


def write_mesh(name, count, groups):
    """groups: {index: (label, [vertices])}; other indices get an empty 'spare' group."""
    mesh_writer.write(OUT, name, [f"{name}: written by make_meshes.py"], mesh_writer.indexed(count, groups, lambda i: "spare"))


def sheet(x, y_top, y_bottom, z0, z1):
    """A vertical sheet in the plane at x: four corners."""
    return [(x, y_top, z0), (x, y_bottom, z0), (x, y_top, z1), (x, y_bottom, z1)]


def mirrored(verts):
    return [(-x, y, z) for x, y, z in verts]


HINGE_Y = 0.295
PANEL_FOOT = HINGE_Y - 1.0  # the folded panels hang 1 m below the hinge

# Right panel; the left one is its mirror image.
right_centre = sheet(0.572, HINGE_Y, PANEL_FOOT, -0.655, 0.817)
right_aft_leaf = sheet(0.572, HINGE_Y, PANEL_FOOT, -0.655, 0.0)  # folded forward
right_fore_leaf = sheet(0.563, HINGE_Y, PANEL_FOOT, 0.817, 0.0)  # folded aft

bus_body = [(sx * 0.54, sy * 0.3, sz * 0.9) for sx in (-1, 1) for sy in (-1, 1) for sz in (-1, 1)]

write_mesh("VK_BUS", 83, {
    30: ("bus_body", bus_body),
    3: ("panel_right_centre", right_centre),
    18: ("panel_right_aft_leaf", right_aft_leaf),
    22: ("panel_right_fore_leaf", right_fore_leaf),
    4: ("panel_left_centre", mirrored(right_centre)),
    0: ("panel_left_aft_leaf", mirrored(right_aft_leaf)),
    2: ("panel_left_fore_leaf", mirrored(right_fore_leaf)),
    55: ("panel_latch_right", [(0.4, 0.31, 0.0)]),
    56: ("panel_latch_left", [(-0.1, 0.31, 0.0)]),
    57: ("panel_latch_pin", [(0.15, 0.31, 0.0)]),
})

write_mesh("VK_BUS2", 8, {
    0: ("capsule", [(0.0, 0.0, 0.6), (0.4, 0.0, 1.0), (-0.4, 0.0, 1.0), (0.0, 0.0, 1.3)]),
    2: ("collector_lid", [(0.0, -0.308, 1.008), (0.0, -0.308, 0.708)]),
    4: ("collector_arm", [(0.0, 0.245, 1.032), (0.0, -0.229, 1.017)]),
    6: ("collector_arm_strut", [(0.0, 0.0, 1.032)]),
    7: ("collector_grid", [(0.0, -0.229, 1.017), (0.0, 0.1, 1.017)]),
})

write_mesh("VK_SRC_CHUTES", 6, {
    1: ("capsule", [(0.0, 0.0, 0.3), (0.4, 0.0, 0.0), (-0.4, 0.0, 0.0), (0.0, 0.4, 0.0)]),
    5: ("first_chute", [(0.01, 0.0, -0.004), (0.0, 0.01, -0.004), (0.0, 0.0, -0.008)]),
    0: ("second_chute", [(0.04, 0.0, -0.01), (0.0, 0.04, -0.01), (0.0, 0.0, -0.02)]),
})
