#!/usr/bin/env python3
"""Writes the maple-leaf outline that the Canuck knob draws: one closed path
on a 512 x 512 view box with no fill attribute, so it fills black. The right
half is listed from the top tip down to the stem and mirrored about x = 256.

Usage: python3 scripts/make_maple_leaf.py > leaf.svg
"""

CENTRE = 256

# (offset right of the centre line, y), from the top tip to the stem's foot.
RIGHT_HALF = [
    (0, 20),      # top tip
    (34, 86),
    (70, 66),     # point of the top lobe
    (52, 200),    # notch between the top and side lobes
    (116, 132),   # upper point of the side lobe
    (132, 170),
    (200, 148),   # outer upper point
    (184, 208),
    (236, 204),   # outermost point
    (178, 262),
    (200, 288),   # lower point of the side lobe
    (104, 324),
    (116, 366),   # bottom point
    (20, 350),    # inner corner above the stem
    (12, 492),    # stem foot
]


def outline():
    right = [(CENTRE + dx, y) for dx, y in RIGHT_HALF]
    left = [(CENTRE - dx, y) for dx, y in reversed(RIGHT_HALF) if dx != 0]
    points = right + left
    path = "M" + " L".join(f"{x} {y}" for x, y in points) + " Z"
    return ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 512 512">'
            f'<path d="{path}"/></svg>')


if __name__ == "__main__":
    print(outline())
