/*
 * Fills the registry with the fourteen processor types of this category, each under its display
 * name. No processor header is included: the types come in through factory declarations, and the
 * matching FERROX_PROCESSOR_FACTORY line stands at the end of the processor's own source file, as
 * in PolyOctave.cpp. A new type needs both a declaration and a table row.
 */
#include "OtherProcessors.h"

FERROX_DECLARE_PROCESSOR_FACTORY (Opto_Comp);
FERROX_DECLARE_PROCESSOR_FACTORY (Compressor);
FERROX_DECLARE_PROCESSOR_FACTORY (Gate);
FERROX_DECLARE_PROCESSOR_FACTORY (LevelDetective);
FERROX_DECLARE_PROCESSOR_FACTORY (Opto_Detector);
FERROX_DECLARE_PROCESSOR_FACTORY (Krusher);
FERROX_DECLARE_PROCESSOR_FACTORY (Octaver);
FERROX_DECLARE_PROCESSOR_FACTORY (PolyOctave);
FERROX_DECLARE_PROCESSOR_FACTORY (EnvelopeFilter);
FERROX_DECLARE_PROCESSOR_FACTORY (CryBaby);
FERROX_DECLARE_PROCESSOR_FACTORY (ShimmerReverb);
FERROX_DECLARE_PROCESSOR_FACTORY (SmoothReverb);
FERROX_DECLARE_PROCESSOR_FACTORY (SpringReverbProcessor);
FERROX_DECLARE_PROCESSOR_FACTORY (DelayModule);

void addOtherProcessors (ProcessorRegistry& registry)
{
    // The key can differ from the class name: "Crying Child" stands for CryBaby. The two numbers
    // agree with the ports a processor declares, such as one input and one output for Opto
    // Detector and four outputs for Poly Octave, so a change of ports has to be repeated here.
    registry.insert ({
        { "Zizo Vade", makeStoreEntry<Opto_Comp> (ProcessorCategory::Other, 1, 2) },
        { "Compressor", makeStoreEntry<Compressor> (ProcessorCategory::Other, 2, 2) },
        { "Gate", makeStoreEntry<Gate> (ProcessorCategory::Other, 1, 1) },
        { "Level Detective", makeStoreEntry<LevelDetective> (ProcessorCategory::Other, 1, 1) },
        { "Opto Detector", makeStoreEntry<Opto_Detector> (ProcessorCategory::Other, 1, 1) },
        { "Krusher", makeStoreEntry<Krusher> (ProcessorCategory::Other, 1, 1) },
        { "Octaver", makeStoreEntry<Octaver> (ProcessorCategory::Other, 1, 1) },
        { "Poly Octave", makeStoreEntry<PolyOctave> (ProcessorCategory::Other, 1, 4) },
        { "Envelope Filter", makeStoreEntry<EnvelopeFilter> (ProcessorCategory::Other, 2, 2) },
        { "Crying Child", makeStoreEntry<CryBaby> (ProcessorCategory::Other, 2, 2) },
        { "Shimmer Reverb", makeStoreEntry<ShimmerReverb> (ProcessorCategory::Other, 1, 1) },
        { "Smooth Reverb", makeStoreEntry<SmoothReverb> (ProcessorCategory::Other, 1, 1) },
        { "Spring Reverb", makeStoreEntry<SpringReverbProcessor> (ProcessorCategory::Other, 1, 1) },
        { "Delay", makeStoreEntry<DelayModule> (ProcessorCategory::Other, 1, 1) },
    });
}
