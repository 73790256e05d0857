/*
 * Fills the registry with the tone category, one entry per processor type. No processor header is
 * included here: the class names used as template arguments rest on the factory declarations that
 * come first. StateVariableFilter.cpp, for one, ends with the matching FERROX_PROCESSOR_FACTORY. A
 * new type therefore needs a declaration as well as an entry.
 */
#include "ToneProcessors.h"

// The macro takes the class identifier, such as Lotar_Filter or SV_SVF, and not the name shown in
// the table below.
FERROX_DECLARE_PROCESSOR_FACTORY (AmpIRs);
FERROX_DECLARE_PROCESSOR_FACTORY (BassCleaner);
FERROX_DECLARE_PROCESSOR_FACTORY (BassmanTone);
FERROX_DECLARE_PROCESSOR_FACTORY (BaxandallEQ);
FERROX_DECLARE_PROCESSOR_FACTORY (BlondeTone);
FERROX_DECLARE_PROCESSOR_FACTORY (HighCut);
FERROX_DECLARE_PROCESSOR_FACTORY (LadderFilterProcessor);
FERROX_DECLARE_PROCESSOR_FACTORY (StateVariableFilter);
FERROX_DECLARE_PROCESSOR_FACTORY (TrebleBooster);
FERROX_DECLARE_PROCESSOR_FACTORY (BluePG);
FERROX_DECLARE_PROCESSOR_FACTORY (KiwiBassTone);
FERROX_DECLARE_PROCESSOR_FACTORY (KiwiLeadTone);
FERROX_DECLARE_PROCESSOR_FACTORY (GraphicEQ);
FERROX_DECLARE_PROCESSOR_FACTORY (LofiIrs);
FERROX_DECLARE_PROCESSOR_FACTORY (Lotar_Filter);
FERROX_DECLARE_PROCESSOR_FACTORY (BigMuffTone);
FERROX_DECLARE_PROCESSOR_FACTORY (PolyM);
FERROX_DECLARE_PROCESSOR_FACTORY (CATFilter);
FERROX_DECLARE_PROCESSOR_FACTORY (SV_SVF);
FERROX_DECLARE_PROCESSOR_FACTORY (TubeScreamerTone);
FERROX_DECLARE_PROCESSOR_FACTORY (TrumbleTone);
FERROX_DECLARE_PROCESSOR_FACTORY (TrainerTone);
FERROX_DECLARE_PROCESSOR_FACTORY (VogueLadder);

void addToneProcessors (ProcessorRegistry& registry)
{
    // The string can differ widely from the class name: "RAM Filter" is CATFilter, "Muff Tone" is
    // BigMuffTone and "Devi Vezo Zivu" is KiwiBassTone. StateVariableFilter, TrainerTone,
    // TrebleBooster and TrumbleTone pass the same string to BaseProcessor as stands here, so a
    // rename has to touch both places.
    registry.insert ({
        { "Amp IRs", makeStoreEntry<AmpIRs> (ProcessorCategory::Tone, 1, 1) },
        { "Bass Cleaner", makeStoreEntry<BassCleaner> (ProcessorCategory::Tone, 1, 1) },
        { "Bassman Tone", makeStoreEntry<BassmanTone> (ProcessorCategory::Tone, 1, 1) },
        { "Baxandall EQ", makeStoreEntry<BaxandallEQ> (ProcessorCategory::Tone, 1, 1) },
        { "Blonde Tone", makeStoreEntry<BlondeTone> (ProcessorCategory::Tone, 1, 1) },
        { "High Cut", makeStoreEntry<HighCut> (ProcessorCategory::Tone, 1, 1) },
        { "Ladder Filter", makeStoreEntry<LadderFilterProcessor> (ProcessorCategory::Tone, 1, 1) },
        { "SVF", makeStoreEntry<StateVariableFilter> (ProcessorCategory::Tone, 1, 1) },
        { "Treble Booster", makeStoreEntry<TrebleBooster> (ProcessorCategory::Tone, 1, 1) },
        { "Blue-PG", makeStoreEntry<BluePG> (ProcessorCategory::Tone, 2, 2) },
        { "Devi Vezo Zivu", makeStoreEntry<KiwiBassTone> (ProcessorCategory::Tone, 1, 1) },
        { "Zudirodav Tone", makeStoreEntry<KiwiLeadTone> (ProcessorCategory::Tone, 1, 1) },
        { "Graphic EQ", makeStoreEntry<GraphicEQ> (ProcessorCategory::Tone, 1, 1) },
        { "LoFi IRs", makeStoreEntry<LofiIrs> (ProcessorCategory::Tone, 1, 1) },
        { "Lotar Filter", makeStoreEntry<Lotar_Filter> (ProcessorCategory::Tone, 2, 3) },
        { "Muff Tone", makeStoreEntry<BigMuffTone> (ProcessorCategory::Tone, 1, 1) },
        { "Poly-M", makeStoreEntry<PolyM> (ProcessorCategory::Tone, 2, 3) },
        { "RAM Filter", makeStoreEntry<CATFilter> (ProcessorCategory::Tone, 2, 2) },
        { "SV-SVF", makeStoreEntry<SV_SVF> (ProcessorCategory::Tone, 2, 3) },
        { "TS-Tone", makeStoreEntry<TubeScreamerTone> (ProcessorCategory::Tone, 1, 1) },
        { "Trumble Tone", makeStoreEntry<TrumbleTone> (ProcessorCategory::Tone, 1, 1) },
        { "Trainer Tone", makeStoreEntry<TrainerTone> (ProcessorCategory::Tone, 1, 1) },
        { "Vogue Ladder", makeStoreEntry<VogueLadder> (ProcessorCategory::Tone, 2, 3) },
    });
}
