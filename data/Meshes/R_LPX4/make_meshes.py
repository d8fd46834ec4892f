#!/usr/bin/env python3
"""Writes the two service-structure meshes, lpx4_mss_b.msh and lpx4_mss_a.msh.

Both have 48 groups. Position 0 of every animation is the mesh as written: the umbilical arm
reaching from its pivot (3.125, y, 3.915) to the rocket beside the origin, the tower body standing
over the pad. The arm's root vertices lie on the pivot axis; its tips swing away from the rocket.
"""

import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))
import mesh_writer  # noqa: E402

OUT = mesh_writer.output_dir(__file__)

PIVOT_X, PIVOT_Z = 3.125, 3.915
ARM_HEIGHTS = (18.0, 22.0, 26.0)


def arm(height):
    # Root on the pivot axis (never moves), tip at the rocket.
    return [(PIVOT_X, height, PIVOT_Z), (1.0, height, 1.5)]


def tower_level(k):
    # One level of the tower body over the pad, 1.5 m apart.
    h = 2.0 + 1.5 * k
    return [(-8.0, h, 6.0), (8.0, h, -6.0)]


FIXED = {
    "pad_deck": [(-20.0, 0.0, -20.0), (20.0, 0.0, 20.0)],
    "flame_trench": [(0.0, -6.0, -15.0), (0.0, -6.0, 15.0)],
    "fixed_tower": [(6.0, 0.0, 6.0), (6.0, 48.0, 6.0)],
    "lightning_mast": [(6.0, 60.0, 6.0)],
    "water_tank": [(-30.0, 10.0, 30.0)],
    "access_ramp": [(0.0, 1.0, 25.0)],
    "cable_mast": [(-6.0, 0.0, 8.0), (-6.0, 20.0, 8.0)],
    "stair_tower": [(10.0, 0.0, -4.0), (10.0, 30.0, -4.0)],
    "vent_hood": [(1.27, 25.08, 0.0)],
    "service_road": [(0.0, 0.0, -130.0), (0.0, 0.0, 40.0)],
}


def build(arm_groups, tower_groups, carriage_group, count=48):
    groups = [None] * count
    for i, g in enumerate(arm_groups):
        groups[g] = ("umbilical_arm_%d" % (i + 1), arm(ARM_HEIGHTS[i]))
    for k, g in enumerate(tower_groups):
        groups[g] = ("tower_level_%02d" % (k + 1), tower_level(k))
    if carriage_group is not None:
        groups[carriage_group] = ("rail_carriage", [(0.0, 0.5, -10.0), (0.0, 0.5, 10.0)])
    fixed = iter(FIXED.items())
    for g in range(count):
        if groups[g] is None:
            label, verts = next(fixed, ("fixed_%d" % g, [(0.0, 0.0, 0.0)]))
            groups[g] = (label, verts)
    return groups


# Pad B: arm 8-10, tower body 13-47, then the rail carriage (group 0) slides.
mesh_writer.write(OUT, "lpx4_mss_b", ["service structure of pad B (written by make_meshes.py)"],
                  build((8, 9, 10), range(13, 48), 0))
# Pad A: arm 7-9, tower body 12-46 over the whole travel.
mesh_writer.write(OUT, "lpx4_mss_a", ["service structure of pad A (written by make_meshes.py)"],
                  build((7, 8, 9), range(12, 47), None))
