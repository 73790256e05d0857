/*
 * Registers the utility processors by pairing each name with a store entry made from its class,
 * the Utility category and two integers.
 */
#include "UtilityProcessors.h"

// These nine declarations name the same nine classes as the table below; keep the two in step.
FERROX_DECLARE_PROCESSOR_FACTORY (CleanGain);
FERROX_DECLARE_PROCESSOR_FACTORY (DCBias);
FERROX_DECLARE_PROCESSOR_FACTORY (DCBlocker);
FERROX_DECLARE_PROCESSOR_FACTORY (FreqBandSplitter);
FERROX_DECLARE_PROCESSOR_FACTORY (Mixer);
FERROX_DECLARE_PROCESSOR_FACTORY (Oscilloscope);
FERROX_DECLARE_PROCESSOR_FACTORY (StereoMerger);
FERROX_DECLARE_PROCESSOR_FACTORY (StereoSplitter);
FERROX_DECLARE_PROCESSOR_FACTORY (Tuner);

void addUtilityProcessors (ProcessorRegistry& registry)
{
    // The strings are written out separately from the class names: "Frequency Splitter" stands for
    // FreqBandSplitter, so renaming a class leaves its string unchanged.
    registry.insert ({
        { "Clean Gain", makeStoreEntry<CleanGain> (ProcessorCategory::Utility, 1, 1) },
        { "DC Bias", makeStoreEntry<DCBias> (ProcessorCategory::Utility, 1, 1) },
        { "DC Blocker", makeStoreEntry<DCBlocker> (ProcessorCategory::Utility, 1, 1) },
        { "Frequency Splitter", makeStoreEntry<FreqBandSplitter> (ProcessorCategory::Utility, 1, 3) },
        { "Mixer", makeStoreEntry<Mixer> (ProcessorCategory::Utility, 4, 1) },
        { "Oscilloscope", makeStoreEntry<Oscilloscope> (ProcessorCategory::Utility, 1, 0) },
        { "Stereo Merger", makeStoreEntry<StereoMerger> (ProcessorCategory::Utility, 2, 1) },
        { "Stereo Splitter", makeStoreEntry<StereoSplitter> (ProcessorCategory::Utility, 1, 2) },
        { "Tuner", makeStoreEntry<Tuner> (ProcessorCategory::Utility, 1, 0) },
    });
}
