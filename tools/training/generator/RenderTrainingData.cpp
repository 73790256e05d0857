// render_training_data: the training data of the shipped neural models, and their held-out error.
//   render_training_data list
//   render_training_data render <model> --seed N --seconds S --out FILE.npy
//   render_training_data evaluate <model> --model FILE.json --seed N --seconds S

#include <tools/training/ModelRunner.h>
#include <tools/training/NpyFile.h>
#include <tools/training/TrainingTargets.h>

#include <juce_events/juce_events.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>
#include <map>

namespace
{
using namespace ferrox::training;

// Returns 2 so that a caller can tell a malformed command line from a run that threw, for which
// main returns 1.
int usage()
{
    std::cerr << "usage:\n"
                 "  render_training_data list\n"
                 "  render_training_data render <model> --seed N --seconds S --out FILE.npy\n"
                 "  render_training_data evaluate <model> --model FILE.json --seed N --seconds S\n";
    return 2;
}

// Uses ordered_json so that the keys come out in the order written here; plain nlohmann::json
// would sort them by name.
nlohmann::ordered_json listing()
{
    auto models = nlohmann::ordered_json::array();
    for (const auto& m : modelTargets())
    {
        // The triode keeps its whole list of dense widths, while a recurrent model is listed as
        // one bare number, so {40} becomes 40. front() needs a recurrent target to have at least
        // one entry in hidden.
        nlohmann::ordered_json hidden = m.format == ModelFormat::triodeLayerList ? nlohmann::ordered_json (m.hidden) : nlohmann::ordered_json (m.hidden.front());
        models.push_back ({ { "model", m.model },
                            { "file", "thrum/resources/models/" + m.model + ".json" },
                            { "format", formatName (m.format) },
                            { "sample_rate", m.sampleRate },
                            { "inputs", m.inputs },
                            { "outputs", m.outputs },
                            { "hidden", hidden },
                            { "residual", m.residual },
                            { "target", m.target },
                            { "conditioning", m.conditioning },
                            { "output_gain", m.outputGain } });
    }
    return models;
}

/** The --name value options after the model id; every one in `required` must be there. */
std::map<std::string, std::string> options (int argc, char** argv, std::initializer_list<const char*> required)
{
    // A name given twice keeps its last value. Names outside `required` are stored as well,
    // without an error.
    std::map<std::string, std::string> values;
    // Pairs start at index 3, after the program, the command and the model id. With argc 6, index
    // 3 takes 4 as its value, and index 5 has no partner, so it throws.
    for (int i = 3; i < argc; i += 2)
    {
        const std::string name = argv[i];
        if (i + 1 == argc || name.rfind ("--", 0) != 0)
            throw std::invalid_argument ("expected --name value pairs after the model, not \"" + name + "\"");
        values[name] = argv[i + 1];
    }
    // Checked once all pairs are in, so options may come in any order, and main can call at() on
    // these names without it throwing.
    for (const auto* name : required)
        if (values.count (name) == 0)
            throw std::invalid_argument (std::string ("missing ") + name);
    return values;
}

std::uint64_t parseSeed (const std::string& text)
{
    size_t used = 0;
    try
    {
        const auto seed = std::stoull (text, &used);
        // stoull stops at the first character it can't use, so "12abc" gives used 2 against a size
        // of 5 and is refused. It also accepts a minus sign and wraps "-1" round to the largest
        // value, hence the search for '-'.
        if (used == text.size() && text.find ('-') == std::string::npos)
            return seed;
    }
    catch (const std::exception&)
    {
    }
    // Reached both when stoull throws, for text without digits or a number out of range, and when
    // the check above fails, so each case gives the same message.
    throw std::invalid_argument ("--seed must be a whole number of at least 0, not \"" + text + "\"");
}

double parseSeconds (const std::string& text)
{
    size_t used = 0;
    try
    {
        const auto seconds = std::stod (text, &used);
        // stod also reads "nan" and "inf": NaN fails both comparisons, and infinity fails the
        // upper bound.
        if (used == text.size() && seconds > 0.0 && seconds <= 3600.0)
            return seconds;
    }
    catch (const std::exception&)
    {
    }
    throw std::invalid_argument ("--seconds must be a number above 0 and at most 3600, not \"" + text + "\"");
}
} // namespace

int main (int argc, char** argv)
{
    // Declared outside the try block so that JUCE stays initialised until main returns, after the
    // handlers have run.
    const juce::ScopedJuceInitialiser_GUI juce;
    if (argc < 2)
        return usage();

    const std::string command = argv[1];
    try
    {
        if (command == "list")
        {
            std::cout << listing().dump (2) << "\n";
            return 0;
        }

        if (argc < 3 || (command != "render" && command != "evaluate"))
            return usage();

        // An unknown id throws std::invalid_argument, so it ends with 1 and a message instead of
        // the usage text, before any option is looked at.
        const auto& model = findModelTarget (argv[2]);
        if (command == "render")
        {
            const auto values = options (argc, argv, { "--seed", "--seconds", "--out" });
            // The arguments are evaluated before the call, so a bad option or a failed render
            // throws before writeNpy starts.
            writeNpy (renderTraining (model, parseSeed (values.at ("--seed")), parseSeconds (values.at ("--seconds"))), values.at ("--out"));
            return 0;
        }

        const auto values = options (argc, argv, { "--model", "--seed", "--seconds" });
        const auto text = readTextFile (values.at ("--model"));
        // Goes through the same renderTraining as the render command, so the error is a held-out
        // one only if the seed differs from those used for training.
        const auto render = renderTraining (model, parseSeed (values.at ("--seed")), parseSeconds (values.at ("--seconds")));
        const auto outputs = runModel (model, text, render);
        std::printf ("esr %.9g\n", errorToSignalRatio (model, render, outputs));
        return 0;
    }
    catch (const ModelFileError& e)
    {
        // argv[2] needs argc of at least 3, so this handler relies on ModelFileError coming only
        // from code after the argument count check, not from the list command.
        std::cerr << "render_training_data: " << argv[2] << ": " << e.what() << "\n";
        return 1;
    }
    catch (const std::exception& e)
    {
        std::cerr << "render_training_data: " << e.what() << "\n";
        return 1;
    }
}
