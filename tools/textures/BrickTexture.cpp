#include "BrickTexture.h"

#include <algorithm>
#include <cmath>

namespace texture
{
namespace
{
/** SplitMix64's finaliser: a well-mixed 64-bit hash of a 64-bit key. */
std::uint64_t mix (std::uint64_t z)
{
    z += 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

/** A value in [0, 1) fixed by the seed, a purpose and two integer coordinates. */
double hash01 (std::uint64_t seed, std::uint64_t purpose, std::int64_t a, std::int64_t b)
{
    const auto key = mix (seed ^ mix (purpose ^ mix ((std::uint64_t) a ^ mix ((std::uint64_t) b))));
    return (double) (key >> 11) * (1.0 / 9007199254740992.0);
}

double smooth (double t)
{
    return t * t * (3.0 - 2.0 * t);
}

/** Value noise on a lattice of the given spacing: smooth, in [0, 1). */
double valueNoise (std::uint64_t seed, std::uint64_t purpose, double x, double y, double spacing)
{
    const auto fx = x / spacing, fy = y / spacing;
    const auto ix = (std::int64_t) std::floor (fx), iy = (std::int64_t) std::floor (fy);
    const auto tx = smooth (fx - (double) ix), ty = smooth (fy - (double) iy);
    const auto v00 = hash01 (seed, purpose, ix, iy), v10 = hash01 (seed, purpose, ix + 1, iy);
    const auto v01 = hash01 (seed, purpose, ix, iy + 1), v11 = hash01 (seed, purpose, ix + 1, iy + 1);
    const auto top = v00 + (v10 - v00) * tx, bottom = v01 + (v11 - v01) * tx;
    return top + (bottom - top) * ty;
}

/** Three octaves of value noise, in [0, 1). */
double fractalNoise (std::uint64_t seed, std::uint64_t purpose, double x, double y, double spacing)
{
    return 0.55 * valueNoise (seed, purpose, x, y, spacing) + 0.30 * valueNoise (seed, purpose + 1, x, y, spacing / 2.0)
           + 0.15 * valueNoise (seed, purpose + 2, x, y, spacing / 4.0);
}

struct Rgb
{
    double r, g, b;
};

/** HSV with hue in turns, all in [0, 1]. */
Rgb fromHsv (double h, double s, double v)
{
    const auto sector = h * 6.0;
    const auto i = (int) std::floor (sector);
    const auto f = sector - (double) i;
    const auto p = v * (1.0 - s), q = v * (1.0 - s * f), t = v * (1.0 - s * (1.0 - f));
    switch (((i % 6) + 6) % 6)
    {
        case 0: return { v, t, p };
        case 1: return { q, v, p };
        case 2: return { p, v, t };
        case 3: return { p, q, v };
        case 4: return { t, p, v };
        default: return { v, p, q };
    }
}

juce::uint8 toByte (double v)
{
    return (juce::uint8) std::lround (std::clamp (v, 0.0, 1.0) * 255.0);
}

// The wall's geometry, in pixels: bricks of 108 x 34 with 8 of mortar between them.
constexpr int pitchX = 116;
constexpr int pitchY = 42;
constexpr int mortar = 8;

enum Purpose : std::uint64_t
{
    brickHue = 1,
    brickSaturation,
    brickValue,
    rowShift,
    surface = 10, // and the two next
    grain = 20,
    chips = 30, // and the two next
    mortarEdge = 40, // and the two next
    mortarSurface = 50, // and the two next
};
} // namespace

juce::Image drawBrickWall (int width, int height, std::uint64_t seed)
{
    juce::Image image (juce::Image::RGB, width, height, false);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
    {
        const auto row = y / pitchY;
        // Running bond: every other course shifted by half a brick, and each course a little more or less.
        const auto shift = (row % 2) * (pitchX / 2) + (int) std::floor (hash01 (seed, rowShift, row, 0) * 9.0) - 4;
        const auto ly = y - row * pitchY;

        for (int x = 0; x < width; ++x)
        {
            const auto column = (int) std::floor ((double) (x + shift + pitchX) / pitchX) - 1;
            const auto lx = x + shift - column * pitchX;

            // Ragged mortar edges: the joint's width wanders by a pixel or two along it.
            const auto edge = 1.6 * (valueNoise (seed, mortarEdge, x, y, 5.0) - 0.5);
            const auto inMortar = (double) lx < mortar + edge || (double) ly < mortar + edge;

            Rgb colour;
            if (inMortar)
            {
                const auto n = fractalNoise (seed, mortarSurface, x, y, 6.0);
                const auto v = 0.07 + 0.07 * n;
                colour = { v * 0.85, v * 0.92, v * 1.15 };
            }
            else
            {
                const auto h = 0.585 + 0.035 * hash01 (seed, brickHue, column, row);
                const auto s = 0.45 + 0.20 * hash01 (seed, brickSaturation, column, row);
                const auto v = 0.20 + 0.14 * hash01 (seed, brickValue, column, row);
                const auto base = fromHsv (h, s, v);

                // Surface: soft mottling, fine grain and the odd chipped spot.
                auto shade = 0.82 + 0.36 * fractalNoise (seed, surface, x, y, 22.0);
                shade += 0.10 * (hash01 (seed, grain, x, y) - 0.5);
                if (fractalNoise (seed, chips, x, y, 9.0) > 0.78)
                    shade *= 0.72;

                // Bevel: light from the upper left catches the top and left faces of each brick.
                const auto fromLeft = lx - mortar, fromTop = ly - mortar;
                const auto fromRight = pitchX - 1 - lx, fromBottom = pitchY - 1 - ly;
                if (fromTop < 3 || fromLeft < 3)
                    shade *= 1.18;
                else if (fromBottom < 3 || fromRight < 3)
                    shade *= 0.70;

                colour = { base.r * shade, base.g * shade, base.b * shade };
            }

            pixels.setPixelColour (x, y, juce::Colour (toByte (colour.r), toByte (colour.g), toByte (colour.b)));
        }
    }
    return image;
}

juce::MemoryBlock encodeJpeg (const juce::Image& image, float quality)
{
    juce::JPEGImageFormat format;
    format.setQuality (quality);
    juce::MemoryOutputStream stream;
    if (! format.writeImageToStream (image, stream))
        return {};
    return stream.getMemoryBlock();
}

juce::MemoryBlock makeBrickWallJpeg()
{
    return encodeJpeg (drawBrickWall (BrickWall::width, BrickWall::height, BrickWall::seed), BrickWall::jpegQuality);
}
} // namespace texture
