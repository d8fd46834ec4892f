#!/usr/bin/env python3
"""Writes HK_Bus.msh and HK_Impactor.msh beside this script.

The bus mesh is stored with the antenna stowed (dish boresight along +z from its elevation
pivot at (0, 0, 0.88), carried by a fork that turns about the z axis) and the solar panel at
animation state 1: both wings droop 36 degrees below the hinge line through
(0.007, -0.92, 0), so that the 36 degree turn to state 0 brings them level, group 10 out
along +x and group 9 along -x.
"""
import math
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))
import mesh_writer  # noqa: E402
from mesh_shapes import box, cylinder, dish, frustum, join, lines, plate, rod  # noqa: E402

OUT = mesh_writer.output_dir(__file__)

GOLD = (0.86, 0.66, 0.24)
CELLS = (0.12, 0.18, 0.5)
GREY = (0.62, 0.64, 0.68)
DARK = (0.2, 0.2, 0.22)
WHITE = (0.92, 0.92, 0.9)
COPPER = (0.72, 0.45, 0.3)

HINGE = (0.007, -0.92, 0.0)
WING = 1.2  # hinge to tip, m
WING_WIDTH = 0.7  # along the hinge line
DROOP = math.radians(36)
PIVOT_Z = 0.88  # the dish's elevation axis, along x
DISH_BACK_Z, DISH_RIM_Z, DISH_RADIUS = 1.0, 1.1, 0.3
FEED_Z = 1.4
FORK_HALF = 0.34  # the fork's arms stand outside the dish's rim


def wing(side):
    """A stored wing: a plate from the hinge line out and down at the droop angle."""
    out = (side * WING * math.cos(DROOP), -WING * math.sin(DROOP), 0.0)
    across = (0.0, 0.0, WING_WIDTH)
    origin = (HINGE[0], HINGE[1], -WING_WIDTH / 2)
    u, v = (out, across) if side > 0 else (across, out)
    return join(plate(origin, u, v, 0.02),
                cylinder(HINGE, (HINGE[0] + out[0], HINGE[1] + out[1], 0), 0.018, 8))


def thruster(x, z):
    side = 1 if x > 0 else -1
    return frustum((x, 0, z), 0.03, (x + side * 0.08, 0, z), 0.05, 10)


def azimuth_mount():
    """A turntable of radius 0.15 on the top face and a fork up to the elevation axis; one arm carries a
    motor box so that the turn shows."""
    arms = [box((s * FORK_HALF - 0.02, -0.04, 0.72), (s * FORK_HALF + 0.02, 0.04, PIVOT_Z + 0.03))
            for s in (-1, 1)]
    return join(cylinder((0, 0, 0.6), (0, 0, 0.66), 0.15, 20),
                cylinder((0, 0, 0.66), (0, 0, 0.72), 0.05, 12),
                box((-FORK_HALF - 0.02, -0.04, 0.7), (FORK_HALF + 0.02, 0.04, 0.74)), *arms,
                box((FORK_HALF + 0.02, -0.08, 0.74), (FORK_HALF + 0.1, 0.08, 0.86)))


def rim_points(count):
    return [(DISH_RADIUS * math.cos(2 * math.pi * k / count),
             DISH_RADIUS * math.sin(2 * math.pi * k / count), DISH_RIM_Z) for k in range(count)]


BUS = [
    ("body", GOLD, box((-0.6, -0.6, -0.6), (0.6, 0.6, 0.6))),
    ("hga_dish", WHITE, dish((0, 0, DISH_BACK_Z), (0, 0, 1), DISH_RADIUS, DISH_RIM_Z - DISH_BACK_Z)),
    ("hga_feed", DARK, cylinder((0, 0, FEED_Z - 0.07), (0, 0, FEED_Z), 0.04, 12)),
    ("hga_struts", GREY, join(lines(rim_points(3), (0, 0, FEED_Z - 0.07), 0.012),
                              cylinder((0, 0, PIVOT_Z), (0, 0, DISH_BACK_Z), 0.03, 10),
                              cylinder((-FORK_HALF, 0, PIVOT_Z), (FORK_HALF, 0, PIVOT_Z), 0.02, 10))),
    ("hga_rim", GREY, frustum((0, 0, DISH_RIM_Z), DISH_RADIUS, (0, 0, DISH_RIM_Z + 0.02), DISH_RADIUS + 0.01,
                              24, caps=False)),
    ("thruster_quad_fr", DARK, thruster(0.6, 0.5)),
    ("thruster_quad_fl", DARK, thruster(-0.6, 0.5)),
    ("thruster_quad_ar", DARK, thruster(0.6, -0.5)),
    ("thruster_quad_al", DARK, thruster(-0.6, -0.5)),
    ("panel_wing_b", CELLS, wing(-1)),
    ("panel_wing_a", CELLS, wing(+1)),
    ("panel_yoke", GREY, join(rod((HINGE[0], -0.6, 0), HINGE, 0.06),
                              cylinder((HINGE[0], HINGE[1], -0.36), (HINGE[0], HINGE[1], 0.36), 0.025, 10))),
    ("dock_ring", GREY, frustum((0, 0.6, 0), 0.22, (0, 0.68, 0), 0.2, 20)),
    ("impactor_adapter", GREY, frustum((0, 0, -0.6), 0.4, (0, 0, -0.76), 0.34, 20)),
    ("star_tracker", DARK, join(box((0.3, 0.6, -0.4), (0.5, 0.7, -0.2)),
                                cylinder((0.4, 0.7, -0.3), (0.4, 0.78, -0.3), 0.05, 10))),
    ("hga_azimuth_mount", GREY, azimuth_mount()),
]

IMPACTOR = [
    ("impactor_body", COPPER, join(box((-0.5, -0.5, -0.4), (0.5, 0.5, 0.4)),
                                   frustum((0, 0, -0.4), 0.1, (0, 0, -0.5), 0.16, 12))),
    ("impactor_shield", WHITE, frustum((0, 0, 0.4), 0.48, (0, 0, 0.6), 0.3, 24)),
]

mesh_writer.write(OUT, "HK_Bus",
                  ["flyby bus: antenna stowed, solar panel at state 1 (written by make_meshes.py)"], BUS)
mesh_writer.write(OUT, "HK_Impactor", ["impactor (written by make_meshes.py)"], IMPACTOR)
