#!/usr/bin/env python3
"""Builds data/meshes.bin: the five scene meshes as Mesh records, back to back.

Record layout (little-endian signed 32-bit words): V, F, x[V], nx[F], y[V], ny[F], z[V], nz[F],
faces[3F]. Coordinates are stored at 8 times working units. Each face's vertex order makes
(P1 - P0) x (P2 - P0) point out of the object; its normal is the opposite unit vector times 102.4,
rounded per component.

Every part of every mesh is checked before anything is written: closed, consistently wound, positive
volume (so the winding points out), no degenerate face, and the normal rule. Any failure stops the
tool with a message and exit status 1.

Usage: python3 tools/meshgen/meshgen.py [output]   (default data/meshes.bin beside this tool's repo)
"""

import math
import os
import struct
import sys

NORMAL_LENGTH = 102.4


class Part:
    """A closed piece of a mesh: float vertices and faces wound outwards."""

    def __init__(self, name, vertices, faces):
        self.name = name
        self.vertices = vertices
        self.faces = faces


def fail(message):
    sys.stderr.write("meshgen: " + message + "\n")
    sys.exit(1)


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def signed_volume(vertices, faces):
    return sum(dot(vertices[a], cross(vertices[b], vertices[c])) for a, b, c in faces) / 6.0


def orient_outwards(vertices, faces):
    """The builders produce consistently wound faces; this turns them all outwards if needed."""
    if signed_volume(vertices, faces) < 0:
        return [(a, c, b) for a, b, c in faces]
    return faces


# ---- polygon helpers (2D, counter-clockwise) ----

def polygon_area(points):
    return 0.5 * sum(points[i][0] * points[(i + 1) % len(points)][1] - points[(i + 1) % len(points)][0] * points[i][1]
                     for i in range(len(points)))


def triangulate(points):
    """Ear clipping without added vertices. Points may be collinear; an ear is taken only when its tip
    is strictly convex and no other vertex lies inside or on its triangle, so no face is degenerate.
    Among the ears the one with the largest smallest angle goes first, for even caps."""
    if polygon_area(points) <= 0:
        fail("cap outline is not counter-clockwise")
    remaining = list(range(len(points)))
    triangles = []

    def orient(a, b, c):
        return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])

    def min_angle(a, b, c):
        angles = []
        for p, q, r in ((a, b, c), (b, c, a), (c, a, b)):
            u = (q[0] - p[0], q[1] - p[1])
            v = (r[0] - p[0], r[1] - p[1])
            cosine = (u[0] * v[0] + u[1] * v[1]) / (math.hypot(*u) * math.hypot(*v))
            angles.append(math.acos(max(-1.0, min(1.0, cosine))))
        return min(angles)

    while len(remaining) > 3:
        best = None
        n = len(remaining)
        for i in range(n):
            ia, ib, ic = remaining[i - 1], remaining[i], remaining[(i + 1) % n]
            a, b, c = points[ia], points[ib], points[ic]
            area = orient(a, b, c)
            if area <= 1e-6 * (abs(b[0]) + abs(b[1]) + 1):
                continue
            blocked = False
            for j in remaining:
                if j in (ia, ib, ic):
                    continue
                p = points[j]
                if orient(a, b, p) >= -1e-9 and orient(b, c, p) >= -1e-9 and orient(c, a, p) >= -1e-9:
                    blocked = True
                    break
            if blocked:
                continue
            score = min_angle(a, b, c)
            if best is None or score > best[0] + 1e-12:
                best = (score, i)
        if best is None:
            fail("cap outline cannot be triangulated")
        i = best[1]
        triangles.append((remaining[i - 1], remaining[i], remaining[(i + 1) % len(remaining)]))
        del remaining[i]
    triangles.append(tuple(remaining))
    return triangles


# ---- part builders ----

def loft(name, sections, caps):
    """Side faces between consecutive rings of equal size; caps 'fan' adds a centre vertex at each end,
    'flat' triangulates the end ring itself (plane given by the ring; its 2D outline is taken in the
    two axes the ring spans)."""
    n = len(sections[0])
    vertices = [p for ring in sections for p in ring]
    faces = []
    for s in range(len(sections) - 1):
        for i in range(n):
            a = s * n + i
            b = s * n + (i + 1) % n
            c = (s + 1) * n + (i + 1) % n
            d = (s + 1) * n + i
            faces.append((a, b, c))
            faces.append((a, c, d))
    last = (len(sections) - 1) * n
    if caps == "fan":
        for ring_start in (0, last):
            ring = vertices[ring_start:ring_start + n]
            centre = tuple(sum(p[k] for p in ring) / n for k in range(3))
            vertices.append(centre)
            c = len(vertices) - 1
            for i in range(n):
                if ring_start == 0:
                    faces.append((c, ring_start + (i + 1) % n, ring_start + i))
                else:
                    faces.append((c, ring_start + i, ring_start + (i + 1) % n))
    elif caps == "flat":
        ring = vertices[0:n]
        spread = [max(p[k] for p in ring) - min(p[k] for p in ring) for k in range(3)]
        axes = sorted(range(3), key=lambda k: -spread[k])[:2]
        axes.sort()
        outline = [(p[axes[0]], p[axes[1]]) for p in ring]
        flip = polygon_area(outline) < 0
        if flip:
            outline = outline[::-1]
        tris = triangulate(outline)
        if flip:
            tris = [tuple(n - 1 - i for i in t) for t in tris]
        for a, b, c in tris:
            faces.append((c, b, a))
            faces.append((last + a, last + b, last + c))
    else:
        fail("unknown cap mode " + caps)
    return Part(name, vertices, orient_outwards(vertices, faces))


def ring_points(centre, radius_u, radius_v, axis_u, axis_v, count, phase=0.0):
    points = []
    for i in range(count):
        a = phase + 2.0 * math.pi * i / count
        cu, sv = math.cos(a) * radius_u, math.sin(a) * radius_v
        points.append(tuple(centre[k] + cu * axis_u[k] + sv * axis_v[k] for k in range(3)))
    return points


X = (1.0, 0.0, 0.0)
Y = (0.0, 1.0, 0.0)
Z = (0.0, 0.0, 1.0)


def cylinder_y(name, cx, cz, radius, y0, y1, sides, phase):
    sections = [ring_points((cx, y, cz), radius, radius, X, Z, sides, phase) for y in (y0, y1)]
    return loft(name, sections, "fan")


def frustum_z(name, z0, r0, z1, r1, sides, caps, phase=0.0):
    sections = [ring_points((0.0, 0.0, z), r, r, X, Y, sides, phase) for z, r in ((z0, r0), (z1, r1))]
    return loft(name, sections, caps)


def box(name, x0, x1, y0, y1, z0, z1):
    ring = lambda x: [(x, y0, z0), (x, y1, z0), (x, y1, z1), (x, y0, z1)]
    return loft(name, [ring(x0), ring(x1)], "flat")


def offset_outline(points, inset):
    """Moves each vertex of a counter-clockwise outline inwards so that every edge shifts by inset."""
    result = []
    n = len(points)
    for i in range(n):
        p0, p1, p2 = points[i - 1], points[i], points[(i + 1) % n]
        normals = []
        for a, b in ((p0, p1), (p1, p2)):
            dx, dy = b[0] - a[0], b[1] - a[1]
            length = math.hypot(dx, dy)
            normals.append((-dy / length, dx / length))  # left of the edge: inwards for CCW
        bx, by = normals[0][0] + normals[1][0], normals[0][1] + normals[1][1]
        blen = math.hypot(bx, by)
        bx, by = bx / blen, by / blen
        scale = inset / (bx * normals[0][0] + by * normals[0][1])
        result.append((p1[0] + bx * scale, p1[1] + by * scale))
    return result


# ---- the five meshes ----

def torus():
    vertices = []
    for r in range(32):
        theta = math.radians(158.6 + r * 11.25)
        u = (math.cos(theta), math.sin(theta), 0.0)
        centre = (354.0 + 12930.0 * u[0], 7913.0 + 12930.0 * u[1], 0.0)
        for k in range(8):
            phi = math.radians(k * 45.0)
            vertices.append(tuple(centre[i] + 5844.0 * (math.cos(phi) * u[i] + math.sin(phi) * Z[i]) for i in range(3)))
    faces = []
    for r in range(32):
        for k in range(8):
            p, pp = 8 * r + k, 8 * r + (k + 1) % 8
            q, qq = 8 * ((r + 1) % 32) + k, 8 * ((r + 1) % 32) + (k + 1) % 8
            faces.append((p, qq, pp))
            faces.append((p, q, qq))
    return [Part("torus", vertices, faces)]


NOTCH_CENTRE_Z = -7323.0
NOTCH_RADIUS = 3420.0


def block_outline():
    """Right half (x >= 0) of the block's cross-section in the x-z plane, counter-clockwise as a whole
    when mirrored: a gently crowned top, chamfered ends and an arch over each roller on the -z side."""
    top = [(5000.0, 5840.0), (10000.0, 5640.0), (14500.0, 5120.0), (17800.0, 4250.0)]
    end = [(19483.0, 2400.0), (19483.0, -3400.0)]
    bottom = [(18200.0, -5885.0)]
    arch = []
    # Arch from where the circle meets z = -5700 on the outer side to the inner side, over the roller.
    start = math.asin((-5700.0 - NOTCH_CENTRE_Z) / NOTCH_RADIUS)
    for i in range(7):
        a = start + (math.pi - 2.0 * start) * i / 6.0
        arch.append((8740.0 + NOTCH_RADIUS * math.cos(a), NOTCH_CENTRE_Z + NOTCH_RADIUS * math.sin(a)))
    right = top + end + bottom + arch  # from the top centre clockwise (x-z with z up) to the bottom
    # Counter-clockwise in (x, z): top centre, left half from top to bottom, bottom centre, right half
    # from bottom to top.
    left = [(-x, z) for x, z in right]
    outline = [(0.0, 5885.0)] + left + [(0.0, -5885.0)] + right[::-1]
    if len(outline) != 30:
        fail("block outline has %d vertices" % len(outline))
    return outline


def twin_roller_block():
    outline = block_outline()
    bevelled = offset_outline(outline, 420.0)
    sections = []
    for y, shape in ((943.0, bevelled), (2560.0, outline), (11992.0, outline), (13339.0, bevelled)):
        sections.append([(x, y, z) for x, z in shape])
    return loft("block", sections, "flat")


def mesh_2():
    return [cylinder_y("roller +x", 8740.0, NOTCH_CENTRE_Z, 3134.0, 945.0, 13228.0, 10, -math.pi / 2),
            twin_roller_block(),
            cylinder_y("roller -x", -8740.0, NOTCH_CENTRE_Z, 3134.0, 945.0, 13228.0, 10, -math.pi / 2)]


def mesh_3():
    count = 24
    cz = -5280.0

    def rectangle(y):
        # The same angular samples as the ellipses, pushed out onto the rectangle, so that corner k of
        # one section joins corner k of the next.
        points = []
        for i in range(count):
            a = 2.0 * math.pi * i / count
            u = max(-1.0, min(1.0, math.sqrt(2.0) * math.cos(a)))
            v = max(-1.0, min(1.0, math.sqrt(2.0) * math.sin(a)))
            points.append((-146.0 + 146.0 * u, y, cz + 3510.0 * v))
        return points

    def ellipse(y, half_x, half_z):
        return ring_points((0.0, y, cz), half_x, half_z, X, Z, count)

    sections = [rectangle(-892.0), rectangle(-307.0), ellipse(6128.0, 1462.0, 2539.0),
                ellipse(15487.0, 2340.0, 2340.0), ellipse(15780.0, 585.0, 585.0), ellipse(17242.0, 292.0, 292.0)]
    return [loft("spindle", sections, "flat")]


def mesh_4():
    # Boiler: an octagonal prism along x.
    octagon = ring_points((0.0, 7300.0, 6713.0), 4300.0, 4300.0, Y, Z, 8, math.pi / 8)
    boiler = loft("boiler", [[(x, y, z) for _, y, z in octagon] for x in (-13079.0, 948.0)], "flat")
    # Cab, running board and sloped front as one tube of rectangular sections:
    # (x, top y, bottom y, near z, far z).
    stations = [(-18695.0, 2300.0, 17900.0, 900.0, 12527.0), (-18300.0, 1500.0, 18745.0, 500.0, 12927.0),
                (-16000.0, 1100.0, 18745.0, 500.0, 12927.0), (-13700.0, 1500.0, 18745.0, 500.0, 12927.0),
                (-13350.0, 11800.0, 18745.0, 0.0, 13427.0), (-9500.0, 11800.0, 18400.0, 0.0, 13427.0),
                (-6500.0, 11800.0, 18745.0, 0.0, 13427.0), (-3500.0, 11800.0, 18400.0, 0.0, 13427.0),
                (-500.0, 11800.0, 18745.0, 0.0, 13427.0), (2500.0, 11800.0, 18745.0, 0.0, 13427.0),
                (3500.0, 12600.0, 18745.0, 300.0, 13127.0), (4800.0, 13900.0, 18745.0, 1000.0, 12427.0),
                (6000.0, 15500.0, 18745.0, 2000.0, 11427.0), (6900.0, 17100.0, 18745.0, 3300.0, 10127.0),
                (7289.0, 17900.0, 18745.0, 4300.0, 9127.0)]
    sections = [[(x, y0, z0), (x, y1, z0), (x, y1, z1), (x, y0, z1)] for x, y0, y1, z0, z1 in stations]
    body = loft("body", sections, "flat")
    # Chimney: a 10-sided cylinder raked back, standing on the boiler.
    centre = (-5669.0, 5127.0, 6994.0)
    rake = math.radians(12.0)
    axis = (math.sin(rake), -math.cos(rake), 0.0)  # upwards (towards -y), leaning towards +x
    across = (math.cos(rake), math.sin(rake), 0.0)
    half_length = 6140.0
    rings = []
    for sign in (-1.0, 1.0):
        c = tuple(centre[k] + sign * half_length * axis[k] for k in range(3))
        rings.append(ring_points(c, 1300.0, 1300.0, across, Z, 10))
    chimney = loft("chimney", rings, "fan")
    return [boiler, body, chimney]


def mesh_5():
    handle = lambda name, x0, x1: box(name, x0, x1, -3125.0, 3015.0, -2547.0, -1292.0)
    return [handle("handle +x", 7123.0, 10783.0),
            frustum_z("knob", 3396.0, 1445.0, 5907.0, 2892.0, 6, "fan"),
            frustum_z("lid", 0.0, 8261.0, 3374.0, 1336.0, 12, "flat", math.pi / 2),
            frustum_z("pot", -11325.0, 8334.0, 0.0, 8334.0, 12, "fan", math.pi / 2),
            handle("handle -x", -10760.0, -7100.0)]


# ---- assembly and checks ----

EXPECTED = [
    ("mesh_1", torus, 256, 512, ((-18417, 19125), (-10858, 26684), (-5844, 5844))),
    ("mesh_2", mesh_2, 164, 316, ((-19483, 19483), (943, 13339), (-10457, 5885))),
    ("mesh_3", mesh_3, 144, 284, ((-2340, 2340), (-892, 17242), (-8790, -1770))),
    ("mesh_4", mesh_4, 98, 184, ((-18695, 7289), (-1148, 18745), (0, 13427))),
    ("mesh_5", mesh_5, 80, 140, ((-10760, 10783), (-8317, 8350), (-11325, 5907))),
]
BOX_TOLERANCE = 60


def check_part(mesh_name, part, vertices, faces):
    where = "%s %s" % (mesh_name, part)
    edges = {}
    for f, (a, b, c) in enumerate(faces):
        if len({a, b, c}) != 3:
            fail("%s: face %d repeats a vertex" % (where, f))
        for e in ((a, b), (b, c), (c, a)):
            if e in edges:
                fail("%s: edge %s used twice in one direction (faces wound inconsistently)" % (where, e))
            edges[e] = f
    for (a, b) in edges:
        if (b, a) not in edges:
            fail("%s: edge %d-%d is open" % (where, a, b))
    if signed_volume(vertices, faces) <= 0:
        fail("%s: faces are wound inwards" % where)


def rounded(v):
    return int(math.floor(v + 0.5))


def build_mesh(name, builder, want_v, want_f, want_box):
    parts = builder()
    vertices, faces = [], []
    for part in parts:
        base = len(vertices)
        ints = [tuple(rounded(c) for c in p) for p in part.vertices]
        part_faces = [(a + base, b + base, c + base) for a, b, c in part.faces]
        vertices.extend(ints)
        faces.extend(part_faces)
        check_part(name, part.name, vertices, part_faces)
    if len(vertices) != want_v or len(faces) != want_f:
        fail("%s: %d vertices and %d faces instead of %d and %d" % (name, len(vertices), len(faces), want_v, want_f))
    normals = []
    for f, (a, b, c) in enumerate(faces):
        n = cross(sub(vertices[b], vertices[a]), sub(vertices[c], vertices[a]))
        length = math.sqrt(dot(n, n))
        if length == 0:
            fail("%s: face %d has no area" % (name, f))
        normal = tuple(rounded(-NORMAL_LENGTH * k / length) for k in n)
        if dot(normal, n) >= 0:
            fail("%s: normal of face %d does not point into the object" % (name, f))
        normals.append(normal)
    for axis in range(3):
        low = min(v[axis] for v in vertices)
        high = max(v[axis] for v in vertices)
        want_low, want_high = want_box[axis]
        if abs(low - want_low) > BOX_TOLERANCE or abs(high - want_high) > BOX_TOLERANCE:
            fail("%s: %s range %d..%d instead of %d..%d" % (name, "xyz"[axis], low, high, want_low, want_high))
    return vertices, normals, faces


def record(vertices, normals, faces):
    words = [len(vertices), len(faces)]
    for axis in range(3):
        words.extend(v[axis] for v in vertices)
        words.extend(n[axis] for n in normals)
    for face in faces:
        words.extend(face)
    return struct.pack("<%di" % len(words), *words)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.normpath(os.path.join(here, "..", "..", "data", "meshes.bin"))
    blob = b""
    for name, builder, want_v, want_f, want_box in EXPECTED:
        vertices, normals, faces = build_mesh(name, builder, want_v, want_f, want_box)
        blob += record(vertices, normals, faces)
        boxes = " / ".join("%d..%d" % (min(v[k] for v in vertices), max(v[k] for v in vertices)) for k in range(3))
        print("%s: %d vertices, %d faces, %s" % (name, len(vertices), len(faces), boxes))
    with open(output, "wb") as out:
        out.write(blob)
    print("wrote %s (%d bytes)" % (output, len(blob)))


if __name__ == "__main__":
    main()
