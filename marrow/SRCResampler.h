#pragma once

#include <thrum/dsp/BaseResampler.h>

#include <samplerate.h>

#include <memory>

namespace ferrox::ResamplingTypes
{
/**
    A one-channel resampler over libsamplerate, for the resampling stage that
    runs Marrow's models at their fixed rate. ConverterType is libsamplerate's
    converter (SRC_SINC_FASTEST = 2 for the plug-in).

    The converter is made in prepare(); process() only runs it and never
    allocates. Without a converter (src_new failed) or with a ratio the library
    refuses, process() produces nothing, so the stage downstream hands back
    silence rather than wrong data.
*/
template <int ConverterType>
class SRCResampler : public BaseResampler
{
public:
    SRCResampler() = default;
    SRCResampler (SRCResampler&&) noexcept = default;
    SRCResampler& operator= (SRCResampler&&) noexcept = default;

    /** Makes a fresh converter (dropping the old one and its history) for this rate and ratio. */
    void prepare (double sampleRate, double resampleRatio) override
    {
        inputRate = sampleRate;
        int error = 0;
        converter.reset (src_new (ConverterType, 1, &error));
        if (converter != nullptr)
            src_set_ratio (converter.get(), resampleRatio);
        ratio = resampleRatio;
    }

    /** Clears the converter's history; the ratio stays. */
    void reset() override
    {
        if (converter == nullptr)
            return;
        src_reset (converter.get());
        src_set_ratio (converter.get(), ratio);
    }

    /** Takes effect from the next process() call. */
    void setResampleRatio (float newRatio) override { ratio = (double) newRatio; }

    [[nodiscard]] float getResampleRatio() const noexcept override { return (float) ratio; }

    /**
        Converts numSamples into output, which must have room for
        int (numSamples x ratio) + 1 samples; returns the number written.
    */
    size_t process (const float* input, float* output, size_t numSamples) noexcept override
    {
        if (converter == nullptr)
            return 0;

        SRC_DATA data {};
        data.data_in = input;
        data.data_out = output;
        data.input_frames = (long) numSamples;
        data.output_frames = (long) ((double) numSamples * ratio) + 1;
        data.end_of_input = 0;
        data.src_ratio = ratio;

        if (src_process (converter.get(), &data) != 0)
            return 0;
        return (size_t) data.output_frames_gen;
    }

    [[nodiscard]] double getInputSampleRate() const noexcept { return inputRate; }

private:
    struct ConverterDeleter
    {
        void operator() (SRC_STATE* state) const noexcept { src_delete (state); }
    };

    double inputRate = 48000.0;
    double ratio = 1.0;
    std::unique_ptr<SRC_STATE, ConverterDeleter> converter;
};
} // namespace ferrox::ResamplingTypes
