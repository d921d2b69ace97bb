#!/usr/bin/env python3
"""Writes the demo's own art that is not drawn by the forge: the emerald's inventory icon
(demo/icons/emerald.png, 40 x 30) and a small skinned model, a lantern on a hook that
swings (demo/models/lantern.gltf and its texture lantern.png). Run from the repository
root; the files it writes are checked in, so only a change to this script needs a run."""
import base64
import json
import math
import struct
import sys
import zlib
from pathlib import Path


def write_png(path, width, height, rgba_rows):
    """An RGBA PNG, 8 bits a channel, no filtering."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + bytes(row) for row in rgba_rows)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    Path(path).parent.mkdir(parents=True, exist_ok=True)
    Path(path).write_bytes(png)


def emerald_icon():
    """A cut emerald on the inventory's dark blue: an octagon of four greens, lit from the top
    left, with a white glint. Few colours, so the icon sheet's palette keeps them exactly."""
    w, h = 40, 30
    ground, rim = (16, 16, 44, 255), (70, 80, 140, 255)
    dark, mid, light, table, glint = (8, 96, 56, 255), (24, 150, 88, 255), (72, 200, 128, 255), (136, 232, 176, 255), (248, 248, 248, 255)
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            c = (0, 0, 0, 0)
            if 2 <= x < 38 and 2 <= y < 28:
                c = rim if x in (2, 37) or y in (2, 27) else ground
            # The stone: |dx| + |dy| within an octagon around (20, 15).
            dx, dy = x - 19.5, y - 14.5
            if abs(dx) <= 12 and abs(dy) <= 9 and abs(dx) + abs(dy) <= 16:
                if abs(dx) <= 6 and abs(dy) <= 4:
                    c = table
                elif dx + dy < 0:
                    c = light if dy < 0 else mid
                else:
                    c = mid if dy < 0 else dark
            if (x, y) in ((15, 12), (16, 12), (15, 13)):
                c = glint
            row.extend(c)
        rows.append(row)
    return w, h, rows


def lantern_texture():
    """32 x 32: the left half dark iron, the right half the lit glass, a brass band across the
    bottom rows."""
    iron, glass, brass, flame = (52, 48, 44, 255), (250, 210, 110, 255), (200, 160, 60, 255), (255, 244, 200, 255)
    rows = []
    for y in range(32):
        row = []
        for x in range(32):
            c = iron if x < 16 else glass
            if y >= 24:
                c = brass
            if 16 <= x < 32 and 8 <= y < 16 and 20 <= x < 28:
                c = flame
            row.extend(c)
        rows.append(row)
    return 32, 32, rows


def box(x0, y0, z0, x1, y1, z1, u0, v0, u1, v1):
    """A box's 24 corners (four a face, own normals and texture coordinates) and 12 triangles,
    faces seen from outside counter-clockwise (glTF's front faces)."""
    faces = [
        ((1, 0, 0), [(x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (x1, y0, z1)]),
        ((-1, 0, 0), [(x0, y0, z1), (x0, y1, z1), (x0, y1, z0), (x0, y0, z0)]),
        ((0, 1, 0), [(x0, y1, z0), (x0, y1, z1), (x1, y1, z1), (x1, y1, z0)]),
        ((0, -1, 0), [(x0, y0, z1), (x0, y0, z0), (x1, y0, z0), (x1, y0, z1)]),
        ((0, 0, 1), [(x1, y0, z1), (x1, y1, z1), (x0, y1, z1), (x0, y0, z1)]),
        ((0, 0, -1), [(x0, y0, z0), (x0, y1, z0), (x1, y1, z0), (x1, y0, z0)]),
    ]
    positions, normals, uvs, triangles = [], [], [], []
    for normal, corners in faces:
        base = len(positions)
        positions += corners
        normals += [normal] * 4
        uvs += [(u0, v1), (u0, v0), (u1, v0), (u1, v1)]
        triangles += [(base, base + 1, base + 2), (base, base + 2, base + 3)]
    return positions, normals, uvs, triangles


def lantern_gltf():
    """A lantern hanging from a hook, 0.5 m tall, in metres with Y up and facing +Z as glTF has
    it. Two joints: "hook" at the top (the root) and "lantern" below it, which the clip "swing"
    turns about Z and back over 1.2 s. The hook's bar follows the hook, the rest the lantern."""
    parts = [
        # hook: a thin bar from the top down to the ring (joint 0)
        (box(-0.01, 0.42, -0.01, 0.01, 0.5, 0.01, 0.0, 0.0, 0.45, 0.7), 0),
        # the lantern: roof, glass body, base (joint 1)
        (box(-0.08, 0.34, -0.08, 0.08, 0.42, 0.08, 0.0, 0.0, 0.45, 0.7), 1),
        (box(-0.06, 0.1, -0.06, 0.06, 0.34, 0.06, 0.55, 0.05, 0.95, 0.7), 1),
        (box(-0.09, 0.0, -0.09, 0.09, 0.1, 0.09, 0.05, 0.8, 0.95, 0.95), 1),
    ]
    positions, normals, uvs, joints, weights, indices = [], [], [], [], [], []
    for (p, n, t, tri), joint in parts:
        base = len(positions)
        positions += p
        normals += n
        uvs += t
        joints += [(joint, 0, 0, 0)] * len(p)
        weights += [(1.0, 0.0, 0.0, 0.0)] * len(p)
        indices += [i + base for triangle in tri for i in triangle]

    hook_at, lantern_at = (0.0, 0.5, 0.0), (0.0, 0.42, 0.0)
    # Inverse bind matrices: joints without rotation, so a translation by minus the joint's place.
    def inverse_bind(at):
        return [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -at[0], -at[1], -at[2], 1]

    times = [0.0, 0.3, 0.6, 0.9, 1.2]
    angles = [0.0, 0.35, 0.0, -0.35, 0.0]
    rotations = [(0.0, 0.0, math.sin(a / 2), math.cos(a / 2)) for a in angles]

    blobs, views, accessors = [], [], []
    def add(data, fmt, count, component, kind, target=None, minmax=None):
        raw = b"".join(struct.pack("<" + fmt, *(item if isinstance(item, tuple) else (item,))) for item in data)
        offset = sum(len(b) for b in blobs)
        raw += b"\0" * (-len(raw) % 4)
        blobs.append(raw)
        view = {"buffer": 0, "byteOffset": offset, "byteLength": len(raw)}
        if target:
            view["target"] = target
        views.append(view)
        accessor = {"bufferView": len(views) - 1, "componentType": component, "count": count, "type": kind}
        if minmax:
            accessor["min"], accessor["max"] = minmax
        accessors.append(accessor)
        return len(accessors) - 1

    lo = [min(p[k] for p in positions) for k in range(3)]
    hi = [max(p[k] for p in positions) for k in range(3)]
    a_pos = add(positions, "3f", len(positions), 5126, "VEC3", 34962, (lo, hi))
    a_nrm = add(normals, "3f", len(normals), 5126, "VEC3", 34962)
    a_uv = add(uvs, "2f", len(uvs), 5126, "VEC2", 34962)
    a_jnt = add(joints, "4B", len(joints), 5121, "VEC4", 34962)
    a_wgt = add(weights, "4f", len(weights), 5126, "VEC4", 34962)
    a_idx = add(indices, "H", len(indices), 5123, "SCALAR", 34963)
    a_ibm = add([tuple(inverse_bind(hook_at)), tuple(inverse_bind(lantern_at))], "16f", 2, 5126, "MAT4")
    a_time = add(times, "f", len(times), 5126, "SCALAR", None, ([0.0], [1.2]))
    a_rot = add(rotations, "4f", len(rotations), 5126, "VEC4")
    data = b"".join(blobs)
    return {
        "asset": {"version": "2.0", "generator": "scripts/make-demo-art.py"},
        "scene": 0,
        "scenes": [{"nodes": [0, 1]}],
        "nodes": [
            {"name": "lantern mesh", "mesh": 0, "skin": 0},
            {"name": "hook", "translation": list(hook_at), "children": [2]},
            {"name": "lantern", "translation": [lantern_at[k] - hook_at[k] for k in range(3)]},
        ],
        "meshes": [{"name": "lantern", "primitives": [{
            "attributes": {"POSITION": a_pos, "NORMAL": a_nrm, "TEXCOORD_0": a_uv, "JOINTS_0": a_jnt, "WEIGHTS_0": a_wgt},
            "indices": a_idx, "material": 0}]}],
        "skins": [{"joints": [1, 2], "skeleton": 1, "inverseBindMatrices": a_ibm}],
        "animations": [{"name": "swing", "channels": [{"sampler": 0, "target": {"node": 2, "path": "rotation"}}],
                        "samplers": [{"input": a_time, "output": a_rot, "interpolation": "LINEAR"}]}],
        "materials": [{"name": "iron and glass", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}}],
        "textures": [{"source": 0, "sampler": 0}],
        "samplers": [{"magFilter": 9728, "minFilter": 9728}],
        "images": [{"uri": "lantern.png"}],
        "accessors": accessors,
        "bufferViews": views,
        "buffers": [{"byteLength": len(data), "uri": "data:application/octet-stream;base64," + base64.b64encode(data).decode()}],
    }


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(".")
    w, h, rows = emerald_icon()
    write_png(root / "demo/icons/emerald.png", w, h, rows)
    w, h, rows = lantern_texture()
    write_png(root / "demo/models/lantern.png", w, h, rows)
    (root / "demo/models/lantern.gltf").write_text(json.dumps(lantern_gltf(), indent=1) + "\n")


if __name__ == "__main__":
    main()
