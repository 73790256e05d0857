#pragma once

#include "DeduModel.h"
#include "LayerListLoader.h"
#include "SimdDispatchedModel.h"

#include <thrum/dsp/LanczosResampler.h>
#include <thrum/dsp/ResamplingStage.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace ferrox::neural
{
/**
    Runs a recurrent network trained at one fixed rate (the model rate) at
    whatever rate the host uses.

    The network runs at an internal rate k times the model rate, with k the
    smallest whole factor that is not below the host rate (1 when the host is
    slower than the model). The host signal is resampled in and out only when
    the internal rate differs from the host's. For k > 1 the network feeds its
    state back k steps late, so its time behaviour stays that of the model
    rate.

    Network is a dispatched LSTM model (isDispatched: the build is chosen at
    construction) or the plain four-lane GRU model. One instance serves one
    channel. process() allocates nothing.
*/
template <typename Network, bool isDispatched>
class ResampledRNN
{
public:
    /** Chooses the network's build from this processor's features (dispatched networks only). */
    ResampledRNN()
    {
        if constexpr (isDispatched)
            model.selectBuild();
    }

    /**
        Parses a PyTorch model document (text of `size` bytes) and loads its
        "state_dict", remembering the rate the model was trained at. Errors of
        the document are thrown and leave the weights as they were. The
        network is not prepared here: call prepare() before processing.
    */
    template <bool dispatched = isDispatched, std::enable_if_t<dispatched, int> = 0>
    void loadModel (const void* data, std::size_t size, double modelRateHz)
    {
        modelSampleRate = modelRateHz;
        model.loadLstmStateDict (parse (data, size));
    }

    /**
        Loads weights that readLstmStateDict has already read from a model
        document, remembering the model rate: lets an owner parse its
        documents once and choose between them in prepare without parsing
        again. The shapes must be this network's.
    */
    template <bool dispatched = isDispatched, std::enable_if_t<dispatched, int> = 0>
    void loadWeights (const LstmStateDict& weights, double modelRateHz)
    {
        modelSampleRate = modelRateHz;
        model.setLstmWeights (weights);
    }

    /** Parses a GRU-and-dense layer-list document; such models run at 44100 Hz. */
    template <bool dispatched = isDispatched, std::enable_if_t<! dispatched, int> = 0>
    void loadModel (const void* data, std::size_t size)
    {
        loadModel (parse (data, size));
    }

    /** Loads an already parsed GRU-and-dense layer-list document, for owners that load one network into several instances. */
    template <bool dispatched = isDispatched, std::enable_if_t<! dispatched, int> = 0>
    void loadModel (const nlohmann::json& document)
    {
        modelSampleRate = 44100.0;
        loadLayerListJson (document, model);
    }

    /** Derives the internal rate, prepares the resampling stage and the network's state delay; allocates. */
    void prepare (double sampleRate, int maximumBlockSize)
    {
        int rateFactor = 1;
        double ratio = 1.0;
        if (sampleRate != modelSampleRate)
        {
            auto internalRate = modelSampleRate;
            if (sampleRate > modelSampleRate)
            {
                rateFactor = (int) std::ceil (sampleRate / modelSampleRate);
                internalRate = modelSampleRate * rateFactor;
            }
            ratio = internalRate / sampleRate;
        }

        needsResampling = ratio != 1.0;
        resampler.prepare ({ sampleRate, (juce::uint32) std::max (maximumBlockSize, 0), 1 }, ratio * sampleRate);
        model.prepare (rateFactor);
    }

    /** Runs a one-input network over a block of one channel in place; the output replaces the sample. */
    void process (float* samples, int numSamples) noexcept
    {
        runResampled (samples, numSamples, [this] (float* x, int n) { model.processBlock (x, (std::int64_t) n, false); });
    }

    /**
        Runs a two-input network over a block of one channel in place, with
        conditioning value j going with network sample j. When the network
        runs at a higher internal rate it needs more values than the caller
        has: past the array the last value is held. addInput adds the sample
        to the network's output instead of replacing it.
    */
    void process (float* samples, int numSamples, const float* conditioning, int numConditioning, bool addInput) noexcept
    {
        runResampled (samples, numSamples, [this, conditioning, numConditioning, addInput] (float* x, int n)
                      { processConditioned (x, n, conditioning, std::max (numConditioning, 0), addInput); });
    }

    Network model;
    ResamplingStage<ResamplingTypes::LanczosResampler<8192, 8>> resampler;
    bool needsResampling = true;
    double modelSampleRate = 48000.0;

private:
    static nlohmann::json parse (const void* data, std::size_t size)
    {
        const auto* text = static_cast<const char*> (data);
        return nlohmann::json::parse (text, text + size);
    }

    template <typename RunNetwork>
    void runResampled (float* samples, int numSamples, RunNetwork&& runNetwork) noexcept
    {
        if (! needsResampling)
        {
            runNetwork (samples, numSamples);
            return;
        }

        float* channels[] = { samples };
        const BlockView hostBlock (channels, 1, numSamples);
        const auto internalBlock = resampler.resampleIn (hostBlock);
        runNetwork (internalBlock.getWritePointer (0), internalBlock.numSamples);
        resampler.resampleOut (internalBlock, hostBlock);
    }

    void processConditioned (float* x, int n, const float* conditioning, int numConditioning, bool addInput) noexcept
    {
        const auto direct = std::min (n, numConditioning);
        model.processBlock (x, conditioning, (std::int64_t) direct, addInput);
        if (direct == n)
            return;

        constexpr int chunk = 64;
        float held[chunk];
        std::fill (held, held + chunk, numConditioning > 0 ? conditioning[numConditioning - 1] : 0.0f);
        for (int start = direct; start < n; start += chunk)
            model.processBlock (x + start, held, (std::int64_t) std::min (chunk, n - start), addInput);
    }
};

/** The three resampled networks: an LSTM of 28 units, a conditioned LSTM of 24 units, and the GRU of 8 units. */
using ResampledLstm1x28 = ResampledRNN<DispatchedLstmModel<LstmModel1x28>, true>;
using ResampledLstm2x24 = ResampledRNN<DispatchedLstmModel<LstmModel2x24>, true>;
using ResampledGru1x8 = ResampledRNN<GruModel1x8, false>;
} // namespace ferrox::neural
