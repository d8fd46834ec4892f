#!/usr/bin/env python3
"""Writes the two service-structure meshes, lpx4_mss_b.msh and lpx4_mss_a.msh.

Both have 48 groups. Position 0 of every animation is the mesh as written: the rocket stands
at the origin; the mobile tower stands over the pad around it, a steel frame of 35 levels on
two rails along z, and rolls back 110 m along -z; the fixed tower stands at (6, 6) with the
umbilical arm's three trusses reaching from their pivot (3.125, y, 3.915) on its face to the
rocket, swinging away about the vertical pivot axis. Pad B's rail carriage, a cart at the
tower's foot, runs a further 18.9 m back at the end of the travel.
"""

import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))
import mesh_writer  # noqa: E402
from mesh_shapes import box, cylinder, frustum, join, rod, truss  # noqa: E402

OUT = mesh_writer.output_dir(__file__)

STEEL = (0.72, 0.2, 0.16)
ORANGE = (0.92, 0.52, 0.16)
GREY = (0.6, 0.6, 0.62)
CONCRETE = (0.7, 0.69, 0.66)
DARK = (0.25, 0.25, 0.27)
WHITE = (0.9, 0.9, 0.88)
RAIL = (0.4, 0.4, 0.44)

PIVOT_X, PIVOT_Z = 3.125, 3.915
ARM_HEIGHTS = (18.0, 22.0, 26.0)
ARM_TIP = (1.0, 1.5)  # x, z: at the rocket's side

LEVELS = 35
LEVEL_HEIGHT = 1.5
BASE = 2.0  # the first level's floor
TOWER_X = 7.0  # half width
TOWER_Z = (-9.0, 2.5)  # the open face toward +z, the fixed tower beyond it
BEAM = 0.35
RAIL_X = 6.0


def arm(height):
    """A truss from the pivot axis to the rocket; its root on the axis never moves."""
    root = (PIVOT_X, height, PIVOT_Z)
    tip = (ARM_TIP[0], height, ARM_TIP[1])
    return join(truss(root, tip, (0, 1, 0), 1.2, 4, 0.25),
                cylinder((PIVOT_X, height - 0.3, PIVOT_Z), (PIVOT_X, height + 1.5, PIVOT_Z), 0.2, 10))


def tower_level(k):
    """One level of the mobile tower: four column pieces, a floor frame, and a brace on each
    side face."""
    lo, hi = BASE + LEVEL_HEIGHT * k, BASE + LEVEL_HEIGHT * (k + 1)
    z0, z1 = TOWER_Z
    corners = [(x, z) for x in (-TOWER_X, TOWER_X) for z in (z0, z1)]
    part = join(*[rod((x, lo, z), (x, hi, z), BEAM) for x, z in corners])
    if k % 2 == 0:
        part.extend(join(rod((-TOWER_X, lo, z0), (TOWER_X, lo, z0), BEAM * 0.8),
                         rod((-TOWER_X, lo, z1), (TOWER_X, lo, z1), BEAM * 0.8),
                         rod((-TOWER_X, lo, z0), (-TOWER_X, lo, z1), BEAM * 0.8),
                         rod((TOWER_X, lo, z0), (TOWER_X, lo, z1), BEAM * 0.8)))
    flip = k % 2
    for x in (-TOWER_X, TOWER_X):
        part.extend(rod((x, lo, z0 if flip else z1), (x, hi, z1 if flip else z0), BEAM * 0.6))
    part.extend(rod((-TOWER_X, lo if flip else hi, z0), (TOWER_X, hi if flip else lo, z0), BEAM * 0.6))
    if k == LEVELS - 1:
        part.extend(box((-TOWER_X - 0.5, hi, z0 - 0.5), (TOWER_X + 0.5, hi + 1.2, z1 + 0.5)))
    if k == 0:  # the trucks on the rails
        part.extend(join(*[box((s * RAIL_X - 0.6, 0.3, z - 1.2), (s * RAIL_X + 0.6, BASE, z + 1.2))
                           for s in (-1, 1) for z in (z0, z1)]))
        part.extend(join(*[rod((s * TOWER_X, BASE, z), (s * RAIL_X, BASE, z), BEAM)
                           for s in (-1, 1) for z in (z0, z1)]))
    return part


def lattice_column(x0, z0, side, height, bays):
    """A square lattice column: four legs and crossed braces on every face."""
    legs = [(x0, z0), (x0 + side, z0), (x0 + side, z0 + side), (x0, z0 + side)]
    part = join(*[rod((x, 0, z), (x, height, z), 0.4) for x, z in legs])
    step = height / bays
    for b in range(bays):
        for i in range(4):
            (xa, za), (xb, zb) = legs[i], legs[(i + 1) % 4]
            part.extend(rod((xa, b * step, za), (xb, (b + 1) * step, zb), 0.2))
            part.extend(rod((xa, (b + 1) * step, za), (xb, (b + 1) * step, zb), 0.25))
    return part


FIXED = {
    "pad_deck": (CONCRETE, join(box((-20, -0.5, -20), (-4, 0, 20)), box((4, -0.5, -20), (20, 0, 20)),
                                box((-4, -0.5, -20), (4, 0, -4)), box((-4, -0.5, 4), (4, 0, 20)),
                                *[box((s * RAIL_X - 0.15, 0, -132), (s * RAIL_X + 0.15, 0.3, 12))
                                  for s in (-1, 1)])),
    "flame_trench": (DARK, box((-4, -6, -4), (4, -0.5, 4))),
    "fixed_tower": (ORANGE, lattice_column(3.25, 3.25, 5.5, 48, 12)),
    "lightning_mast": (GREY, join(rod((6, 48, 6), (6, 60, 6), 0.3),
                                  frustum((6, 60, 6), 0.15, (6, 62, 6), 0.0, 8))),
    "water_tank": (WHITE, join(cylinder((-18, 12, 16), (-18, 20, 16), 4, 24),
                               *[rod((-18 + dx, 0, 16 + dz), (-18 + dx, 12, 16 + dz), 0.4)
                                 for dx, dz in ((2.5, 2.5), (-2.5, 2.5), (2.5, -2.5), (-2.5, -2.5))])),
    "access_ramp": (CONCRETE, box((-3, 0, 20), (3, 0.8, 30))),
    "cable_mast": (GREY, rod((-6, 0, 8), (-6, 20, 8), 0.5)),
    "stair_tower": (GREY, lattice_column(9, -5, 2.5, 30, 10)),
    "vent_hood": (WHITE, join(box((1.1, 24.6, -0.6), (2.2, 25.6, 0.6)),
                              rod((2.2, 25.1, 0), (PIVOT_X, 25.1, PIVOT_Z - 0.2), 0.2))),
    "service_road": (CONCRETE, box((-16, -0.05, -140), (-10, 0.02, 40))),
}


def carriage():
    return join(box((-RAIL_X - 0.4, 0.3, 2.8), (RAIL_X + 0.4, 1.1, 5.2)),
                *[cylinder((s * RAIL_X - 0.3, 0.45, z), (s * RAIL_X + 0.3, 0.45, z), 0.35, 10)
                  for s in (-1, 1) for z in (3.2, 4.8)])


def build(arm_groups, tower_groups, carriage_group, count=48):
    groups = [None] * count
    for i, g in enumerate(arm_groups):
        groups[g] = ("umbilical_arm_%d" % (i + 1), ORANGE, arm(ARM_HEIGHTS[i]))
    for k, g in enumerate(tower_groups):
        groups[g] = ("tower_level_%02d" % (k + 1), STEEL, tower_level(k))
    if carriage_group is not None:
        groups[carriage_group] = ("rail_carriage", DARK, carriage())
    fixed = iter(FIXED.items())
    for g in range(count):
        if groups[g] is None:
            label, (colour, part) = next(fixed, ("fixed_%d" % g, (mesh_writer.SPARE_COLOUR, None)))
            groups[g] = (label, colour, part)
    return groups


# Pad B: arm 8-10, tower body 13-47, then the rail carriage (group 0) slides.
mesh_writer.write(OUT, "lpx4_mss_b", ["service structure of pad B (written by make_meshes.py)"],
                  build((8, 9, 10), range(13, 48), 0))
# Pad A: arm 7-9, tower body 12-46 over the whole travel.
mesh_writer.write(OUT, "lpx4_mss_a", ["service structure of pad A (written by make_meshes.py)"],
                  build((7, 8, 9), range(12, 47), None))
