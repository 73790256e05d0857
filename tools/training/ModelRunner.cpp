/*
 * Runs a model file's network over the input columns of a render and measures how far the result
 * lies from the render's target columns. runModel parses the JSON text, picks a runner by the
 * model's format and turns standard exceptions raised there into ModelFileError. The runners build
 * a fresh network per call, so no state carries over from one run to the next. Their results hold
 * the outputs of one frame side by side, the layout errorToSignalRatio indexes.
 */
#include "ModelRunner.h"

#include <thrum/neural/LstmModels.h>
#include <thrum/neural/ResampledRNN.h>
#include <thrum/neural/StateDictLoader.h>
#include <thrum/processors/drive/BrindleAmp.h>
#include <thrum/processors/drive/DediriD.h>

#include <fstream>
#include <sstream>

namespace ferrox::training
{
namespace
{
// The block size announced to prepare; the loops that feed a network in blocks never pass more
// frames than this at once.
constexpr int chunk = 512;

nlohmann::json parseDocument (const std::string& text)
{
    // With exceptions switched off, the parser reports bad text as a discarded value, which the
    // next check turns into ModelFileError.
    auto document = nlohmann::json::parse (text, nullptr, false);
    if (document.is_discarded())
        throw ModelFileError ("the model file is not JSON");
    return document;
}

std::vector<float> column (const Render& render, int c)
{
    std::vector<float> values ((size_t) render.numFrames);
    for (int i = 0; i < render.numFrames; ++i)
        values[(size_t) i] = render.at (i, c);
    return values;
}

/** The LSTM state-dict networks, inside the resampling wrapper their processors use, at the model's own rate. */
template <typename Network, bool conditioned>
std::vector<float> runResampled (const ModelTarget& model, const nlohmann::json& document, const Render& render)
{
    auto network = std::make_unique<Network>();
    network->loadWeights (ferrox::neural::readLstmStateDict (document, model.inputs, model.hidden.front()), model.sampleRate);
    network->prepare (model.sampleRate, chunk);

    // The buffer starts as the input signal and is processed in place, so it holds the output at
    // the end.
    auto x = column (render, 0);
    const auto conditioning = conditioned ? column (render, 1) : std::vector<float> {};
    for (int start = 0; start < render.numFrames; start += chunk)
    {
        // The last block takes what is left: 1200 frames run as 512, 512 and 176.
        const auto n = std::min (chunk, render.numFrames - start);
        if constexpr (conditioned)
            network->process (x.data() + start, n, conditioning.data() + start, n, model.residual);
        else
            network->process (x.data() + start, n);
    }
    return x;
}

/** Brindle's network: its reader (40 units, a dense bias of at least one value) and its two-input LSTM at the model's rate. */
std::vector<float> runBrindle (const ModelTarget& model, const nlohmann::json& document, const Render& render)
{
    // Brindle's own loader checks the header (shape, rate) and the weights; it throws what it rejects.
    try
    {
        // This instance serves only to check the document; the network that produces the output is
        // built separately below.
        BrindleAmp amp;
        amp.loadModelFromJson (document);
    }
    catch (const std::exception& e)
    {
        // Its shape check throws a bare std::exception.
        const std::string what = e.what();
        // An exception without a message of its own returns the library's stock text, so comparing
        // with a fresh std::exception detects it and a readable reason is put in its place.
        throw ModelFileError ("Brindle rejects the model: "
                              + (what == std::exception().what() ? std::string ("not a network of 40 units with 1 or 2 inputs") : what));
    }
    if (document.at ("model_data").value ("input_size", 1) != 2)
        throw ModelFileError ("a conditioned model (\"input_size\" 2) is expected");

    using Network = ferrox::neural::DispatchedLstmModel<ferrox::neural::LstmModel2x40>;
    auto network = std::make_unique<Network>();
    network->selectBuild();
    network->setLstmWeights (ferrox::neural::readLstmStateDict (document, 2, 40, ferrox::neural::DenseBiasLength::atLeastOne));
    network->prepare (1.0f); // at the model's own rate the state is not delayed

    auto x = column (render, 0);
    const auto conditioning = column (render, 1);
    // The whole render goes through in one call, and the output gain is applied afterwards because
    // the network's result does not include it.
    network->processBlock (x.data(), conditioning.data(), render.numFrames, model.residual);
    for (auto& y : x)
        y *= model.outputGain;
    return x;
}

std::vector<float> runGru (const nlohmann::json& document, const Render& render)
{
    auto network = std::make_unique<ferrox::neural::ResampledGru1x8>();
    network->loadModel (document);
    // The rate is fixed here and does not come from the model's sampleRate, which this function is
    // not given.
    network->prepare (44100.0, chunk);
    auto x = column (render, 0);
    for (int start = 0; start < render.numFrames; start += chunk)
        network->process (x.data() + start, std::min (chunk, render.numFrames - start));
    return x;
}

std::vector<float> runTriode (const nlohmann::json& document, const Render& render)
{
    auto network = std::make_unique<ferrox::drive::DediriDTriodeNetwork>();
    if (! DediriD::loadTriodeNetwork (document, *network))
        throw ModelFileError ("Dediri D rejects the triode model (see the log)");

    // Two outputs per frame, interleaved: frame 3 fills y[6] and y[7].
    std::vector<float> y ((size_t) render.numFrames * 2);
    for (int i = 0; i < render.numFrames; ++i)
    {
        network->forward (render.at (i, 0), render.at (i, 1));
        y[(size_t) i * 2] = network->getOutputs()[0];
        y[(size_t) i * 2 + 1] = network->getOutputs()[1];
    }
    return y;
}
} // namespace

std::vector<float> runModel (const ModelTarget& model, const std::string& documentText, const Render& render)
{
    const auto document = parseDocument (documentText);
    try
    {
        switch (model.format)
        {
            case ModelFormat::lstmStateDict:
                // One input selects the unconditioned network; any other count takes the
                // conditioned one, which also reads column 1.
                if (model.inputs == 1)
                    return runResampled<ferrox::neural::ResampledLstm1x28, false> (model, document, render);
                return runResampled<ferrox::neural::ResampledLstm2x24, true> (model, document, render);
            case ModelFormat::brindleLstm: return runBrindle (model, document, render);
            case ModelFormat::gruLayerList: return runGru (document, render);
            case ModelFormat::triodeLayerList: return runTriode (document, render);
        }
    }
    catch (const ModelFileError&)
    {
        // Rethrown as it is, so its message does not gain the prefix added below.
        throw;
    }
    catch (const std::exception& e)
    {
        throw ModelFileError (std::string ("the model file is rejected: ") + e.what());
    }
    // Reached only when the format matches no case, since every case returns.
    throw ModelFileError ("unknown model format");
}

double errorToSignalRatio (const ModelTarget& model, const Render& render, const std::vector<float>& outputs)
{
    // Both sums are of squares over all outputs, so the ratio is one of energies: a target of 0.5
    // answered with 0.4 adds 0.01 to the error and 0.25 to the signal, giving 0.04.
    double error = 0.0, signal = 0.0;
    for (int i = esrWarmUpFrames; i < render.numFrames; ++i)
    {
        for (int o = 0; o < model.outputs; ++o)
        {
            // The targets follow the inputs in a render's columns: with two inputs, output 0 is
            // compared with column 2.
            const double t = render.at (i, model.inputs + o);
            const double y = outputs[(size_t) i * (size_t) model.outputs + (size_t) o];
            error += (y - t) * (y - t);
            signal += t * t;
        }
    }
    return error / signal;
}

std::string readTextFile (const std::string& path)
{
    // Binary mode keeps the bytes as stored, without newline translation.
    std::ifstream file (path, std::ios::binary);
    if (! file)
        throw ModelFileError ("cannot open \"" + path + "\"");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}
} // namespace ferrox::training
