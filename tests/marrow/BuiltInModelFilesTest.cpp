// The multi-effect's three amplifier models are model files of the format
// Marrow reads: its strict reader takes them whole, and with its exact
// activations they play bounded at every knob setting.

#include <marrow/LstmAmpModel.h>

#include <BinaryData.h>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
const char* const ampModels[] = { "BluesJrAmp_VolKnob_json", "TS9_DriveKnob_json", "MesaRecMini_ModernChannel_GainKnob_json" };

/** The embedded model written out as a file, as a user would keep it in the model folder. */
class EmbeddedModelFile
{
public:
    explicit EmbeddedModelFile (const char* resource) : file (juce::File::createTempFile (".json"))
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (resource, size);
        EXPECT_NE (data, nullptr) << resource;
        EXPECT_TRUE (file.replaceWithData (data, (size_t) size));
    }

    ~EmbeddedModelFile() { file.deleteFile(); }

    std::string path() const { return file.getFullPathName().toStdString(); }

private:
    juce::File file;
};

/** The model's output for a sine of the given amplitude at a held knob value (after the knob's first ramp). */
std::vector<float> play (LstmAmpModel& model, float knob, float amplitude)
{
    model.reset();
    std::vector<float> ramp (64, 0.0f);
    model.processConditioned (ramp.data(), knob, ramp.data(), (int) ramp.size());

    std::vector<float> x (4096);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = amplitude * (float) std::sin (2.0 * M_PI * (double) i / 100.0);
    for (size_t start = 0; start < x.size(); start += 256)
        model.processConditioned (x.data() + start, knob, x.data() + start, 256);
    return x;
}
} // namespace

TEST (BuiltInModelFiles, MarrowReadsTheAmplifierModelsAndPlaysThemBoundedAtEveryKnobSetting)
{
    for (const auto* resource : ampModels)
    {
        const EmbeddedModelFile file (resource);
        LstmAmpModel model;
        ASSERT_NO_THROW (model.loadFromJsonFile (file.path())) << resource;
        EXPECT_EQ (model.getInputSize(), 2) << resource;

        // The models play at their targets' levels, some well above full scale.
        for (const auto knob : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
        {
            const auto loud = play (model, knob, 1.0f);
            const auto peak = std::abs (*std::max_element (loud.begin(), loud.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }));
            EXPECT_TRUE (std::isfinite (peak)) << resource << " at " << knob;
            EXPECT_LE (peak, 16.0f) << resource << " at " << knob;
            EXPECT_GT (peak, 0.01f) << resource << " at " << knob;
        }
    }
}
