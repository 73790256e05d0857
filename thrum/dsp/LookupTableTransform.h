#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

namespace ferrox
{
/**
    A function of one float tabulated once over [minInputValue, maxInputValue],
    so that an expensive function costs one multiply-add, one truncation and
    one linear interpolation per sample. Inputs outside the range are clamped,
    so the table is never read outside its entries.

    initialise() allocates and must run before processing starts (the owners
    call it from their constructors); evaluation never allocates.
*/
template <typename FloatType>
class LookupTableTransform
{
public:
    LookupTableTransform() = default;

    /** Tabulates f at numPoints evenly spaced inputs from minInput to maxInput (numPoints >= 2, maxInput > minInput). */
    void initialise (const std::function<FloatType (FloatType)>& functionToApproximate,
                     FloatType minInput,
                     FloatType maxInput,
                     size_t numPoints);

    [[nodiscard]] bool hasBeenInitialised() const noexcept { return isInitialised.load(); }

    /** The interpolated value for one input. */
    [[nodiscard]] FloatType processSample (FloatType x) const noexcept
    {
        return interpolate (scale (clamp (x)));
    }

    /**
        Evaluates a whole block: the clamp, the scaling and the offset as three
        vector passes over the output, then the interpolation sample by sample.
        input and output may be the same array.
    */
    void process (const FloatType* input, FloatType* output, int numSamples) const noexcept;

    [[nodiscard]] FloatType getMinimumInput() const noexcept { return minInputValue; }
    [[nodiscard]] FloatType getMaximumInput() const noexcept { return maxInputValue; }

private:
    FloatType clamp (FloatType x) const noexcept { return x < minInputValue ? minInputValue : (x > maxInputValue ? maxInputValue : x); }
    FloatType scale (FloatType x) const noexcept { return x * scaler + offset; }

    /** p is a table position in [0, numPoints - 1]. */
    FloatType interpolate (FloatType p) const noexcept
    {
        const auto i = (size_t) p;
        const auto frac = p - (FloatType) i;
        return table[i] + (table[i + 1] - table[i]) * frac;
    }

    /** numPoints + 1 entries: the last repeats the last point, so the top of the range interpolates safely. */
    std::vector<FloatType> table;
    FloatType minInputValue {}, maxInputValue {};
    FloatType scaler {}, offset {};
    std::atomic<bool> isInitialised { false };
};

extern template class LookupTableTransform<float>;
} // namespace ferrox
