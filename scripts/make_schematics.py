#!/usr/bin/env python3
"""Draws the netlist viewer's schematics of the drive circuits from their element tables.

Each circuit is a list of nodes (left to right) and of components between two
nodes (or a node and ground). Components to ground hang below their node;
components between two nodes span between them at their own height. Every
editable component carries its netlist name, so the viewer's labels match.
Run from the repository root; writes thrum/resources/schematics/*.svg.
"""
import os

CIRCUITS = {
    "tube_screamer_drive_schematic": (
        ["IN", "+", "-", "OUT"],
        [("C2", "IN", "+", "C"), ("R5", "+", None, "R"), ("R4", "-", None, "R"), ("C3", "-", None, "C"),
         ("R_gain", "-", "OUT", "R"), ("C4", "-", "OUT", "C"), ("D1/D2", "-", "OUT", "D")],
        ("+", "-", "OUT")),
    "tube_screamer_tone_schematic": (
        ["IN", "+", "W", "-", "OUT", "LOAD"],
        [("R7", "IN", "+", "R"), ("C5", "+", None, "C"), ("R_toneA", "W", "+", "R"), ("R_toneB", "W", "-", "R"),
         ("R8", "W", None, "R"), ("C6", "W", None, "C"), ("R11", "-", "OUT", "R"), ("R12", "OUT", "LOAD", "R"),
         ("C7", "OUT", "LOAD", "C"), ("R9", "+", None, "R")],
        ("+", "-", "OUT")),
    "mxr_distortion_schematic": (
        ["IN", "+", "-", "OUT", "CLIP"],
        [("C1", "IN", None, "C"), ("R1", "IN", "+", "R"), ("C2", "IN", "+", "C"), ("R2", "+", None, "R"),
         ("R4", "-", "OUT", "R"), ("R_dist", "-", None, "R"), ("C3", "-", None, "C"), ("R5", "OUT", "CLIP", "R"),
         ("C4", "OUT", "CLIP", "C"), ("C5", "CLIP", None, "C"), ("D1/D2", "CLIP", None, "D"), ("RL", "CLIP", None, "R")],
        ("+", "-", "OUT")),
    "king_of_tone_schematic": (
        ["IN", "A", "B", "-", "OUT", "CLIP"],
        [("C3", "IN", "A", "C"), ("R4", "A", None, "R"), ("R_drive", "A", "B", "R"), ("R6", "A", "B", "R"),
         ("C4", "A", "B", "C"), ("R7", "B", None, "R"), ("C5", "B", None, "C"), ("R8", "B", None, "R"),
         ("C6", "B", None, "C"), ("R9", "B", "-", "R"), ("C7", "B", "-", "C"), ("R10", "-", "OUT", "R"),
         ("R11", "-", "OUT", "R"), ("R12", "OUT", "CLIP", "R"), ("+4.5V", "B", None, "V")],
        ("B", "-", "OUT")),
    "zen_drive_schematic": (
        ["IN", "+", "-", "OUT"],
        [("C3", "IN", "+", "C"), ("R4", "+", None, "R"), ("+4.5V", "+", None, "V"), ("R_voice", "-", None, "R"),
         ("C5", "-", None, "C"), ("R_gain", "-", "OUT", "R"), ("C4", "-", "OUT", "C"), ("RL", "OUT", None, "R")],
        ("+", "-", "OUT")),
    "proco_rat_schematic": (
        ["IN", "+", "-", "OUT", "CLIP"],
        [("C1", "IN", "+", "C"), ("R3", "IN", "+", "R"), ("R2", "+", None, "R"), ("+4.5V", "+", None, "V"),
         ("C2", "+", None, "C"), ("R4", "-", None, "R"), ("C5", "-", None, "C"), ("R5", "-", None, "R"),
         ("C6", "-", None, "C"), ("R_dist", "-", "OUT", "R"), ("C4", "-", "OUT", "C"), ("R6", "OUT", "CLIP", "R"),
         ("C7", "OUT", "CLIP", "C"), ("D1/D2", "CLIP", None, "D")],
        ("+", "-", "OUT")),
    "hot_cake_schematic": (
        ["IN", "+", "-", "OUT", "F", "G", "W"],
        [("C1", "IN", "+", "C"), ("R2", "IN", "+", "R"), ("R1", "+", None, "R"), ("+4.9V", "+", None, "V"),
         ("C2", "-", None, "C"), ("R_drive", "-", None, "R"), ("R3", "-", "F", "R"), ("R5", "OUT", "F", "R"),
         ("R6", "OUT", "G", "R"), ("C6", "G", None, "C"), ("R_presence", "G", "W", "R"), ("C7", "F", None, "C"),
         ("R7", "F", None, "R"), ("C_lowcut", "W", None, "C"), ("R_level", "W", None, "R")],
        ("+", "-", "OUT")),
}

SPACING, TOP, GROUND = 90, 60, 300


def symbol(kind, x1, y1, x2, y2):
    """A component between two points: resistor zig-zag, capacitor plates, diode pair or source circle."""
    mx, my = (x1 + x2) / 2, (y1 + y2) / 2
    vertical = x1 == x2
    parts = [f'<line x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}" stroke="black" stroke-width="1.5"/>']
    bg = f'<rect x="{mx - 12}" y="{my - 12}" width="24" height="24" fill="white"/>'
    parts.append(bg)
    if kind == "R":
        pts = [(mx + (i % 2 * 2 - 1) * 6, my - 12 + i * 4) if vertical else (mx - 12 + i * 4, my + (i % 2 * 2 - 1) * 6) for i in range(7)]
        parts.append('<polyline fill="none" stroke="black" stroke-width="1.5" points="' + " ".join(f"{px},{py}" for px, py in pts) + '"/>')
    elif kind == "C":
        for d in (-3, 3):
            if vertical:
                parts.append(f'<line x1="{mx - 10}" y1="{my + d}" x2="{mx + 10}" y2="{my + d}" stroke="black" stroke-width="2"/>')
            else:
                parts.append(f'<line x1="{mx + d}" y1="{my - 10}" x2="{mx + d}" y2="{my + 10}" stroke="black" stroke-width="2"/>')
    elif kind == "D":
        parts.append(f'<polygon points="{mx - 8},{my - 6} {mx + 8},{my - 6} {mx},{my + 6}" fill="none" stroke="black"/>')
        parts.append(f'<polygon points="{mx - 8},{my + 6} {mx + 8},{my + 6} {mx},{my - 6}" fill="none" stroke="black"/>')
    else:
        parts.append(f'<circle cx="{mx}" cy="{my}" r="10" fill="white" stroke="black" stroke-width="1.5"/>')
    return parts


def draw(nodes, components, opamp):
    width = SPACING * (len(nodes) + 1)
    x = {n: SPACING * (i + 1) for i, n in enumerate(nodes)}
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {width} {GROUND + 40}" width="{width}" height="{GROUND + 40}">',
           '<rect width="100%" height="100%" fill="white"/>',
           f'<line x1="{SPACING / 2}" y1="{GROUND}" x2="{width - SPACING / 2}" y2="{GROUND}" stroke="black" stroke-width="2"/>',
           '<g font-family="sans-serif" font-size="11">']
    hang = {n: 0 for n in nodes}
    level = TOP
    for name, a, b, kind in components:
        if b is None:
            offset = hang[a] * 22
            hang[a] += 1
            cx = x[a] + offset
            out.append(f'<line x1="{x[a]}" y1="{TOP}" x2="{cx}" y2="{TOP}" stroke="black"/>')
            out += symbol(kind, cx, TOP, cx, GROUND)
            out.append(f'<text x="{cx + 8}" y="{(TOP + GROUND) / 2 + 24 + 12 * (hang[a] % 2)}">{name}</text>')
        else:
            level += 18
            x1, x2 = sorted((x[a], x[b]))
            out.append(f'<line x1="{x1}" y1="{TOP}" x2="{x1}" y2="{level}" stroke="black"/>')
            out.append(f'<line x1="{x2}" y1="{TOP}" x2="{x2}" y2="{level}" stroke="black"/>')
            out += symbol(kind, x1, level, x2, level)
            out.append(f'<text x="{(x1 + x2) / 2 + 14}" y="{level - 4}">{name}</text>')
    for n in nodes:
        out.append(f'<circle cx="{x[n]}" cy="{TOP}" r="3" fill="black"/>')
        out.append(f'<text x="{x[n] - 8}" y="{TOP - 10}">{n}</text>')
    p, m, o = opamp
    tx = (x[p] + x[o]) / 2
    out.append(f'<polygon points="{tx - 20},{TOP - 45} {tx - 20},{TOP - 15} {tx + 10},{TOP - 30}" fill="white" stroke="black" stroke-width="1.5"/>')
    out.append(f'<text x="{tx - 17}" y="{TOP - 33}">+ -</text>')
    out.append('</g></svg>')
    return "\n".join(out) + "\n"


if __name__ == "__main__":
    folder = os.path.join("thrum", "resources", "schematics")
    os.makedirs(folder, exist_ok=True)
    for name, (nodes, components, opamp) in CIRCUITS.items():
        with open(os.path.join(folder, name + ".svg"), "w") as f:
            f.write(draw(nodes, components, opamp))
