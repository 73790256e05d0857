#include "SyntheticPlaying.h"

#include <algorithm>
#include <cmath>

namespace ferrox::training
{
Random::Random (std::uint64_t seed) noexcept : state (seed * 0x9E3779B97F4A7C15ull + 0x6A09E667F3BCC909ull)
{
}

std::uint64_t Random::next() noexcept
{
    // splitmix64
    auto z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Random::uniform() noexcept
{
    return (double) (next() >> 11) * (1.0 / 9007199254740992.0);
}

namespace
{
constexpr double pi = 3.14159265358979323846;

/** A string bent up by a frequency ratio, reached after bendStart seconds over bendSeconds (ratio 1: no bend). */
struct Bend
{
    double ratio = 1.0, startSeconds = 0.0, seconds = 0.1;
};

/**
    One plucked string: a noise burst circulating in a damped, averaged delay
    line, read at a delay that shortens while the string is bent.
*/
void addPluck (std::vector<double>& out, int start, int length, double frequency, double sampleRate, double decaySeconds, double brightness, Random& random,
               Bend bend = {})
{
    const auto period = std::max (2.0, sampleRate / frequency);
    const auto size = (size_t) period + 3;
    std::vector<double> line (size);
    for (auto& v : line)
        v = random.uniform (-1.0, 1.0);

    // Loop gain per period for a 60 dB decay over decaySeconds.
    const auto loopGain = std::pow (10.0, -3.0 * period / (sampleRate * decaySeconds));
    size_t write = 0;
    double previous = 0.0;
    for (int n = 0; n < length && start + n < (int) out.size(); ++n)
    {
        const auto t = n / sampleRate;
        const auto progress = std::clamp ((t - bend.startSeconds) / bend.seconds, 0.0, 1.0);
        const auto delay = std::max (2.0, period / (1.0 + (bend.ratio - 1.0) * progress));
        // The sample written delay samples ago, between two stored ones.
        const auto back = (double) size - delay;
        const auto whole = (size_t) back;
        const auto fraction = back - (double) whole;
        const auto a = line[(write + whole) % size];
        const auto b = line[(write + whole + 1) % size];
        const auto read = a + fraction * (b - a);
        out[(size_t) (start + n)] += read;
        // A one-pole average: brightness 1 keeps the highs longest.
        const auto averaged = brightness * read + (1.0 - brightness) * previous;
        previous = read;
        line[write] = loopGain * averaged;
        write = (write + 1) % size;
    }
}

double noteFrequency (double midiNote)
{
    return 440.0 * std::pow (2.0, (midiNote - 69.0) / 12.0);
}

void normaliseTo (std::vector<double>& phrase, double peak)
{
    double largest = 0.0;
    for (auto v : phrase)
        largest = std::max (largest, std::abs (v));
    if (largest <= 0.0)
        return;
    for (auto& v : phrase)
        v *= peak / largest;
}

/** The phrase kinds of makePhrase below this are sounding ones. */
constexpr int silence = 7;

std::vector<double> makePhrase (int kind, int length, double sampleRate, Random& random)
{
    std::vector<double> phrase ((size_t) length, 0.0);
    switch (kind)
    {
        case 0: // single plucks, guitar range
        {
            for (int start = 0; start < length;)
            {
                const auto note = random.uniform (40.0, 88.0);
                addPluck (phrase, start, length - start, noteFrequency (note), sampleRate, random.uniform (0.3, 3.0), random.uniform (0.5, 1.0), random);
                start += (int) (random.uniform (0.08, 0.6) * sampleRate);
            }
            break;
        }
        case 1: // chords: three or four strings strummed a few milliseconds apart
        {
            for (int start = 0; start < length;)
            {
                const auto root = random.uniform (40.0, 60.0);
                static constexpr double shapes[][4] = { { 0, 7, 12, 16 }, { 0, 7, 12, 15 }, { 0, 5, 10, 15 }, { 0, 7, 10, 16 } };
                const auto& shape = shapes[random.index (4)];
                const auto numStrings = 3 + random.index (2);
                const auto decay = random.uniform (0.5, 3.0);
                for (int s = 0; s < numStrings; ++s)
                {
                    const auto offset = start + (int) (s * random.uniform (0.002, 0.02) * sampleRate);
                    if (offset < length)
                        addPluck (phrase, offset, length - offset, noteFrequency (root + shape[s]), sampleRate, decay, random.uniform (0.5, 1.0), random);
                }
                start += (int) (random.uniform (0.25, 1.2) * sampleRate);
            }
            break;
        }
        case 2: // bass line: low notes in a steady rhythm
        {
            const auto step = random.uniform (0.12, 0.5);
            for (int start = 0; start < length;)
            {
                addPluck (phrase, start, length - start, noteFrequency (random.uniform (28.0, 52.0)), sampleRate, random.uniform (0.4, 2.0), random.uniform (0.3, 0.8), random);
                start += (int) (step * sampleRate);
            }
            break;
        }
        case 3: // exponential sine sweep, up or down
        {
            auto low = random.uniform (20.0, 80.0), high = std::min (random.uniform (2000.0, 12000.0), 0.45 * sampleRate);
            if (random.uniform() < 0.5)
                std::swap (low, high);
            const auto seconds = length / sampleRate;
            const auto k = std::log (high / low);
            for (int n = 0; n < length; ++n)
            {
                const auto t = n / sampleRate;
                phrase[(size_t) n] = std::sin (2.0 * pi * low * seconds / k * (std::exp (k * t / seconds) - 1.0));
            }
            break;
        }
        case 4: // noise bursts with fast attacks and short decays
        {
            for (int start = 0; start < length;)
            {
                const auto decay = random.uniform (0.01, 0.3) * sampleRate;
                const auto burst = std::min (length - start, (int) (5.0 * decay));
                for (int n = 0; n < burst; ++n)
                    phrase[(size_t) (start + n)] += random.uniform (-1.0, 1.0) * std::exp (-n / decay);
                start += (int) (random.uniform (0.05, 0.5) * sampleRate);
            }
            break;
        }
        case 5: // palm mutes: low strings chugged in a rhythm, short and dark
        {
            const auto step = random.uniform (0.1, 0.3);
            const auto root = random.uniform (40.0, 52.0);
            for (int start = 0; start < length;)
            {
                const auto note = root + (random.uniform() < 0.3 ? 7.0 : 0.0);
                addPluck (phrase, start, length - start, noteFrequency (note), sampleRate, random.uniform (0.05, 0.25), random.uniform (0.15, 0.4), random);
                if (random.uniform() < 0.5) // the fifth above, as a power chord
                    addPluck (phrase, start, length - start, noteFrequency (note + 7.0), sampleRate, random.uniform (0.05, 0.25), random.uniform (0.15, 0.4), random);
                start += (int) (step * sampleRate);
            }
            break;
        }
        case 6: // bends: single notes pushed up a semitone to a tone and a half, some released again
        {
            for (int start = 0; start < length;)
            {
                Bend bend { std::pow (2.0, random.uniform (1.0, 3.0) / 12.0), random.uniform (0.02, 0.3), random.uniform (0.05, 0.4) };
                addPluck (phrase, start, length - start, noteFrequency (random.uniform (52.0, 80.0)), sampleRate, random.uniform (1.0, 3.0), random.uniform (0.6, 1.0), random, bend);
                start += (int) (random.uniform (0.4, 1.2) * sampleRate);
            }
            break;
        }
        default: // silence
            break;
    }
    return phrase;
}
} // namespace

Playing makePlaying (std::uint64_t seed, double sampleRate, int numFrames)
{
    Playing playing;
    playing.audio.assign ((size_t) std::max (numFrames, 0), 0.0f);
    playing.conditioning.assign (playing.audio.size(), 0.0f);

    Random audioRandom (seed);
    for (int start = 0; start < numFrames;)
    {
        // Silences are rarer and shorter than sound.
        const auto kind = audioRandom.uniform() < 0.08 ? silence : audioRandom.index (silence);
        const auto seconds = kind == silence ? audioRandom.uniform (0.1, 0.6) : audioRandom.uniform (0.5, 2.5);
        const auto length = std::min (numFrames - start, std::max (1, (int) (seconds * sampleRate)));
        auto phrase = makePhrase (kind, length, sampleRate, audioRandom);
        normaliseTo (phrase, std::pow (10.0, audioRandom.uniform (-40.0, 0.0) / 20.0));

        // Short fades keep phrase joins from clicking.
        const auto fade = std::min (length / 2, (int) (0.002 * sampleRate));
        for (int n = 0; n < fade; ++n)
        {
            const auto g = (double) n / fade;
            phrase[(size_t) n] *= g;
            phrase[(size_t) (length - 1 - n)] *= g;
        }
        for (int n = 0; n < length; ++n)
            playing.audio[(size_t) (start + n)] = (float) phrase[(size_t) n];
        start += length;
    }

    Random controlRandom (seed ^ 0xC0FFEE5EEDull);
    auto value = controlRandom.uniform();
    for (int start = 0; start < numFrames;)
    {
        // The ends of the knob's range come up often enough to be learnt; of the
        // other holds, half sit on the knob's eighths, half anywhere between.
        const auto pick = controlRandom.uniform();
        const auto target = pick < 0.1 ? 0.0 : (pick < 0.2 ? 1.0 : (pick < 0.6 ? controlRandom.index (9) / 8.0 : controlRandom.uniform()));
        const auto isRamp = controlRandom.uniform() < 0.3;
        const auto length = std::min (numFrames - start, (int) (controlRandom.uniform (isRamp ? 1.5 : 0.5, isRamp ? 4.0 : 3.0) * sampleRate));
        for (int n = 0; n < length; ++n)
        {
            const auto v = isRamp ? value + (target - value) * (double) n / length : target;
            playing.conditioning[(size_t) (start + n)] = (float) v;
        }
        value = target;
        start += length;
    }
    return playing;
}
} // namespace ferrox::training
