"""Solid shapes for the mesh generators: boxes, plates, cylinders, cones, dishes, rods.

A shape is a Part: vertices (position, unit normal) and triangles of indices into them,
wound counter-clockwise seen from outside (the cross product of the first two edges points
along the outward normal). Flat faces get their own vertices so that normals stay sharp.
"""

import math


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def mul(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def unit(a):
    n = math.sqrt(dot(a, a))
    return mul(a, 1 / n)


def perpendicular(axis):
    """Two unit vectors that make a right-handed frame with the unit axis."""
    helper = (1.0, 0.0, 0.0) if abs(axis[0]) < 0.9 else (0.0, 1.0, 0.0)
    u = unit(cross(helper, axis))
    return u, cross(axis, u)


class Part:
    def __init__(self):
        self.vertices = []  # (position, normal)
        self.faces = []

    def quad(self, a, b, c, d):
        """A flat quadrilateral a-b-c-d, counter-clockwise from outside."""
        n = unit(cross(sub(b, a), sub(c, a)))
        base = len(self.vertices)
        self.vertices += [(p, n) for p in (a, b, c, d)]
        self.faces += [(base, base + 1, base + 2), (base, base + 2, base + 3)]
        return self

    def triangle(self, a, b, c):
        n = unit(cross(sub(b, a), sub(c, a)))
        base = len(self.vertices)
        self.vertices += [(p, n) for p in (a, b, c)]
        self.faces.append((base, base + 1, base + 2))
        return self

    def extend(self, other):
        base = len(self.vertices)
        self.vertices += other.vertices
        self.faces += [(a + base, b + base, c + base) for a, b, c in other.faces]
        return self

    def mapped(self, f, g):
        """A copy with positions through f and normals through g (a rigid map or a mirror
        of two axes, which keeps the winding)."""
        out = Part()
        out.vertices = [(f(p), g(n)) for p, n in self.vertices]
        out.faces = list(self.faces)
        return out


def join(*parts):
    out = Part()
    for p in parts:
        out.extend(p)
    return out


def block(origin, u, v, w):
    """The parallelepiped origin + a u + b v + c w for a, b, c in [0, 1]; u, v, w
    right-handed."""
    c = [add(add(add(origin, mul(u, i)), mul(v, j)), mul(w, k))
         for i in (0, 1) for j in (0, 1) for k in (0, 1)]
    # c index = 4i + 2j + k
    part = Part()
    part.quad(c[0], c[1], c[3], c[2])  # -u
    part.quad(c[4], c[6], c[7], c[5])  # +u
    part.quad(c[0], c[4], c[5], c[1])  # -v
    part.quad(c[2], c[3], c[7], c[6])  # +v
    part.quad(c[0], c[2], c[6], c[4])  # -w
    part.quad(c[1], c[5], c[7], c[3])  # +w
    return part


def box(a, b):
    """An axis-aligned box between two opposite corners."""
    lo = tuple(map(min, a, b))
    hi = tuple(map(max, a, b))
    return block(lo, (hi[0] - lo[0], 0.0, 0.0), (0.0, hi[1] - lo[1], 0.0), (0.0, 0.0, hi[2] - lo[2]))


def plate(origin, u, v, thickness):
    """A thin panel spanned by u and v from origin, thickness along u x v."""
    return block(origin, u, v, mul(unit(cross(u, v)), thickness))


def rod(p0, p1, width):
    """A square beam of the given width along the line p0-p1."""
    axis = unit(sub(p1, p0))
    a, b = perpendicular(axis)
    origin = sub(sub(p0, mul(a, width / 2)), mul(b, width / 2))
    return block(origin, mul(a, width), mul(b, width), sub(p1, p0))


def frustum(p0, r0, p1, r1, segments=16, caps=True):
    """A cone frustum from a circle of radius r0 at p0 to one of radius r1 at p1 (a cylinder
    when they are equal, a cone when one is 0)."""
    axis = unit(sub(p1, p0))
    a, b = perpendicular(axis)

    def ring(p, r, k):
        t = 2 * math.pi * k / segments
        return add(p, add(mul(a, r * math.cos(t)), mul(b, r * math.sin(t))))

    part = Part()
    for k in range(segments):
        q0, q1 = ring(p0, r0, k), ring(p0, r0, k + 1)
        s0, s1 = ring(p1, r1, k), ring(p1, r1, k + 1)
        if r0 > 0 and r1 > 0:
            part.quad(q0, q1, s1, s0)
        elif r1 > 0:
            part.triangle(p0, s1, s0)
        else:
            part.triangle(q0, q1, p1)
        if caps and r0 > 0:
            part.triangle(p0, q1, q0)
        if caps and r1 > 0:
            part.triangle(p1, s0, s1)
    return part


def cylinder(p0, p1, r, segments=16):
    return frustum(p0, r, p1, r, segments)


def dish(centre, facing, radius, depth, segments=24):
    """A shallow cone opening toward `facing`: its vertex at centre, its rim `depth` ahead,
    a back cone behind so that it is closed."""
    n = unit(facing)
    rim = add(centre, mul(n, depth))
    return join(frustum(centre, 0.0, rim, radius, segments, caps=False),
                frustum(rim, radius, sub(centre, mul(n, depth * 0.3)), 0.0, segments, caps=False))


def canopy(apex, axis, radius, height, segments=16, rings=4):
    """A parachute canopy: a dome of the given radius whose crown is at apex, opening along
    axis (from the crown toward the load), `height` from crown to skirt; closed inside by a
    flat skirt so that it reads from every side."""
    n = unit(axis)
    a, b = perpendicular(n)

    def point(i, k):
        phi = (math.pi / 2) * i / rings  # 0 at the crown, pi/2 at the skirt
        t = 2 * math.pi * k / segments
        r = radius * math.sin(phi)
        return add(add(apex, mul(n, height * (1 - math.cos(phi)))),
                   add(mul(a, r * math.cos(t)), mul(b, r * math.sin(t))))

    part = Part()
    for i in range(rings):
        for k in range(segments):
            p00, p01 = point(i, k), point(i, k + 1)
            p10, p11 = point(i + 1, k), point(i + 1, k + 1)
            if i == 0:
                part.triangle(p00, p11, p10)
            else:
                part.quad(p00, p10, p11, p01)
    skirt = add(apex, mul(n, height))
    for k in range(segments):
        part.triangle(skirt, point(rings, k), point(rings, k + 1))
    return part


def skirt_points(apex, axis, radius, height, count):
    """Points on a canopy's skirt, where its lines attach."""
    n = unit(axis)
    a, b = perpendicular(n)
    skirt = add(apex, mul(n, height))
    return [add(skirt, add(mul(a, radius * math.cos(2 * math.pi * k / count)),
                           mul(b, radius * math.sin(2 * math.pi * k / count))))
            for k in range(count)]


def lines(points, to, width):
    """Thin rods from each point to one point: rigging, struts."""
    return join(*[rod(p, to, width) for p in points])


def truss(p0, p1, toward, depth, bays, beam):
    """A flat truss from p0 to p1: two chords `depth` apart, the second offset toward the
    direction `toward`, with a strut and a diagonal in each of `bays` bays; beams `beam`
    wide."""
    axis = sub(p1, p0)
    n = unit(axis)
    side = unit(sub(toward, mul(n, dot(toward, n))))
    top0, top1 = add(p0, mul(side, depth)), add(p1, mul(side, depth))
    part = join(rod(p0, p1, beam), rod(top0, top1, beam))
    for k in range(bays + 1):
        a = add(p0, mul(axis, k / bays))
        part.extend(rod(a, add(a, mul(side, depth)), beam))
        if k < bays:
            part.extend(rod(a, add(top0, mul(axis, (k + 1) / bays)), beam * 0.7))
    return part
