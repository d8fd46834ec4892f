#!/usr/bin/env python3
"""Writes tavrin_b.msh and tavrin_a.msh beside this script.

Probe B's mesh holds every appendage stowed, each shaped as its part and placed on the
hinge lines, axes and shifts of the probe's animations; probe A's mesh is the same with x
and y negated, as its animations are. Groups the animations do not move, other than the
bus, are kept empty so that the indices stay those the animations name.
"""

import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))
import mesh_writer  # noqa: E402
from mesh_shapes import add, box, cylinder, dish, join, lines, plate, rod, sub  # noqa: E402

OUT = mesh_writer.output_dir(__file__)

GROUPS = 116

GOLD = (0.86, 0.66, 0.24)
CELLS = (0.12, 0.18, 0.5)
GREY = (0.62, 0.64, 0.68)
DARK = (0.18, 0.18, 0.2)
WHITE = (0.92, 0.92, 0.9)
RED = (0.8, 0.16, 0.12)
SILVER = (0.8, 0.8, 0.84)

# The bus: x -0.5 to 0.5, y -0.655 to 0.748, z -0.6 to 0.7; the lenses stand out of its
# front face to the covers' hinge lines.
BUS_LO, BUS_HI = (-0.5, -0.655, -0.6), (0.5, 0.748, 0.7)
WING_HALF_SPAN = 0.45
PANEL = 0.0015  # panel thickness, m

# Wing hinges (y, z) and fold lines, from the wing rotations.
WINGS = (
    # side, inner hinge (y, z), outer hinge (y, z), inner groups, outer groups
    (+1, (0.748, 0.575), (0.751, -0.569), (1, 81, 84), (82, 83)),
    (-1, (-0.655, 0.575), (-0.657, -0.569), (0, 76, 79), (77, 78)),
)

# High-gain antenna: boom hinge, the dish's turning axis (x, y) and where the dish sits.
BOOM_HINGE = (0.0, -0.658, -0.6)
BOOM_X = -0.252
BOOM_END_Z = 0.4
DISH_AXIS = (-0.252, -0.665)

# Lens covers: hinge (x, y, z), direction from the hinge across the cover, groups.
LENSES = (
    (-0.15, 0.063, 0.808, +1, 11, 27),
    (0.15, 0.068, 0.809, +1, 13, 26),
    (0.0, 0.231, 0.726, -1, 15, 25),
)
COVER = 0.1  # cover diameter

# Telescoping boom stages (group, radius), nested in the bus, each 1 m long.
BOOM_STAGES = ((73, 0.08), (72, 0.06), (69, 0.04), (70, 0.02))
BOOM_STAGE_FRONT, BOOM_STAGE_BACK = 0.42, -0.58

# Antennas: housing on the rear face, shift of one section, groups root first.
ANTENNAS = (
    ("antenna_a", (0.15, -0.26, -0.6), (0.10334, -0.18048, -0.11976),
     (62, 86, 87, 63, 88, 89, 64, 90, 91, 65, 92, 93, 66, 94, 95)),
    ("antenna_b", (0.15, 0.26, -0.6), (0.10428, 0.18, -0.11976),
     (52, 96, 97, 53, 98, 99, 54, 100, 101, 55, 102, 103, 56, 104, 105)),
    ("antenna_c", (-0.3, 0.0, -0.6), (-0.20775, 0.0008, -0.11976),
     (57, 106, 107, 58, 108, 109, 59, 110, 111, 60, 112, 113, 61, 114, 115)),
)


def wing_groups(side, inner_hinge, outer_hinge, inner, outer):
    """A wing folded flat on the bus's +y (side +1) or -y face: the inner panel runs back
    from its hinge to the fold, the outer panel lies on it, folded forward from the fold."""
    y_in, z_hinge = inner_hinge
    y_out, z_fold = outer_hinge
    half = WING_HALF_SPAN
    length = z_fold - z_hinge  # negative: the panels run aft
    name = "wing_1" if side > 0 else "wing_2"
    # Panels lie outside the bus face: +y above the top face, -y below the bottom one.
    t = side * PANEL
    inner_panel = box((-half, y_in, z_hinge), (half, y_in + t, z_fold))
    outer_panel = box((-half, y_out, z_fold), (half, y_out + t, z_hinge))
    spar = box((-0.012, y_in + t, z_hinge), (0.012, y_in + 1.6 * t, z_fold))
    hinge = cylinder((-half, y_in, z_hinge), (half, y_in, z_hinge), 0.006, 8)
    tip = box((-half, y_out + t, z_hinge - 0.012 * (1 if length < 0 else -1)),
              (half, y_out + 3 * t, z_hinge))
    return {
        inner[0]: (f"{name}_inner_panel", CELLS, inner_panel),
        inner[1]: (f"{name}_inner_spar", GREY, spar),
        inner[2]: (f"{name}_inner_hinge", DARK, hinge),
        outer[0]: (f"{name}_outer_panel", CELLS, outer_panel),
        outer[1]: (f"{name}_outer_tip", GREY, tip),
    }


def high_gain_antenna():
    """The boom stowed along the -y face from its hinge forward, the dish at its end facing
    -y; deployed, the boom hangs down and the dish turns about the boom's line."""
    x, y = DISH_AXIS
    z = BOOM_END_Z
    facing = (0.0, -1.0, 0.0)
    feed = (x, -0.965, z)
    rim = [(x + 0.3 * dx, -0.765, z + 0.3 * dz) for dx, dz in ((1, 0), (0, 1), (-1, 0), (0, -1))]
    return {
        48: ("hga_boom", GREY, cylinder((BOOM_X, BOOM_HINGE[1] - 0.012, BOOM_HINGE[2]),
                                        (BOOM_X, BOOM_HINGE[1] - 0.012, z - 0.04), 0.012, 10)),
        43: ("hga_dish_centre", WHITE, dish((x, y, z), facing, 0.3, 0.1)),
        44: ("hga_feed", DARK, cylinder(add(feed, (0, 0.03, 0)), feed, 0.03, 10)),
        45: ("hga_rim_x", GREY, join(rod(rim[0], rim[2], 0.004), cylinder(
            (x - 0.3, -0.765, z), (x - 0.3, -0.775, z), 0.012, 8), cylinder(
            (x + 0.3, -0.765, z), (x + 0.3, -0.775, z), 0.012, 8))),
        46: ("hga_rim_z", GREY, rod(rim[1], rim[3], 0.004)),
        47: ("hga_struts", GREY, lines(rim, add(feed, (0, 0.03, 0)), 0.006)),
        49: ("hga_mount", DARK, box((x - 0.03, y + 0.004, z - 0.08), (x + 0.03, y + 0.03, z + 0.03))),
    }


def lens_covers():
    groups = {}
    for k, (x, y, z, up, cover, latch) in enumerate(LENSES, start=1):
        r = COVER / 2
        centre = (x, y + up * r, z)
        groups[cover] = (f"lens_cover_{k}", DARK, join(
            cylinder(centre, add(centre, (0, 0, 0.008)), r, 16),
            cylinder((x - r, y, z + 0.004), (x + r, y, z + 0.004), 0.004, 6)))
        tab_from = y + up * COVER
        groups[latch] = (f"lens_cover_{k}_latch", RED,
                         box((x - 0.012, tab_from, z), (x + 0.012, tab_from + up * 0.05, z + 0.01)))
    return groups


def lens_barrels():
    """The lenses on the front face, each reaching out to its cover's hinge line."""
    return join(*[cylinder((x, y + up * COVER / 2, BUS_HI[2]), (x, y + up * COVER / 2, z), COVER / 2, 16)
                  for x, y, z, up, _, _ in LENSES])


def boom():
    groups = {}
    for k, (group, r) in enumerate(BOOM_STAGES, start=1):
        groups[group] = (f"boom_stage_{k}", SILVER if k % 2 else GREY,
                         cylinder((0, 0, BOOM_STAGE_FRONT), (0, 0, BOOM_STAGE_BACK), r, 16))
    groups[71] = ("boom_sensor", RED, box((-0.035, -0.035, BOOM_STAGE_BACK - 0.06),
                                          (0.035, 0.035, BOOM_STAGE_BACK)))
    return groups


def antennas():
    """Each section spans one shift: its outer end at the housing, its inner end one shift
    inside the bus; the chain of shifts draws them out one after another."""
    groups = {}
    for name, root, shift, sections in ANTENNAS:
        inner = sub(root, shift)
        for k, group in enumerate(sections, start=1):
            r = 0.011 - 0.0004 * k
            groups[group] = (f"{name}_section_{k}", SILVER if k % 2 else GREY,
                             cylinder(inner, root, r, 8))
    return groups


def housings():
    return join(*[cylinder(root, add(root, (0, 0, -0.03)), 0.025, 10) for _, root, _, _ in ANTENNAS])


def probe_b():
    g = {2: ("bus", GOLD, join(box(BUS_LO, BUS_HI), lens_barrels(), housings()))}
    for wing in WINGS:
        g.update(wing_groups(*wing))
    g.update(high_gain_antenna())
    g.update(boom())
    g.update(lens_covers())
    g.update(antennas())
    return mesh_writer.indexed(GROUPS, g, lambda i: f"structure_{i}")


def mirrored(groups):
    """Probe A: x and y negated, a half turn about z, so faces keep their winding."""
    def flip(p):
        return (-p[0], -p[1], p[2])
    return [(label, colour, part and part.mapped(flip, flip)) for label, colour, part in groups]


b = probe_b()
mesh_writer.write(OUT, "tavrin_b", ["probe B, appendages stowed", "written by make_meshes.py"], b)
mesh_writer.write(OUT, "tavrin_a", ["probe A: probe B's mesh with x and y negated",
                                    "written by make_meshes.py"], mirrored(b))
