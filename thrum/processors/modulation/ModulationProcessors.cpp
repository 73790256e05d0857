/*
 * Adds the modulation processors to the registry. The macros at the top declare a factory for each
 * type, and the table then pairs a name with a store entry made of the category and two counts.
 * For Panner and Opto_Phase these counts equal the two input and two output ports their
 * constructors pass to BaseProcessor.
 */
#include "ModulationProcessors.h"

// A type needs a line here and one in the table; Panner and Opto_Phase end their own sources with
// the matching FERROX_PROCESSOR_FACTORY.
FERROX_DECLARE_PROCESSOR_FACTORY (Chorus);
FERROX_DECLARE_PROCESSOR_FACTORY (Flanger);
FERROX_DECLARE_PROCESSOR_FACTORY (FrequencyShifter);
FERROX_DECLARE_PROCESSOR_FACTORY (MidiModulator);
FERROX_DECLARE_PROCESSOR_FACTORY (Panner);
FERROX_DECLARE_PROCESSOR_FACTORY (ParamModulator);
FERROX_DECLARE_PROCESSOR_FACTORY (Phaser4);
FERROX_DECLARE_PROCESSOR_FACTORY (Phaser8);
FERROX_DECLARE_PROCESSOR_FACTORY (UniVibe);
FERROX_DECLARE_PROCESSOR_FACTORY (Rotary);
FERROX_DECLARE_PROCESSOR_FACTORY (ScannerVibrato);
FERROX_DECLARE_PROCESSOR_FACTORY (Tremolo);
FERROX_DECLARE_PROCESSOR_FACTORY (KiwiLeadTremolo);
FERROX_DECLARE_PROCESSOR_FACTORY (Opto_Phase);

void addModulationProcessors (ProcessorRegistry& registry)
{
    // The key can differ from the class name: Opto_Phase is stored as "Dozu Zodiv", the text its
    // constructor also gives BaseProcessor.
    registry.insert ({
        { "Chorus", makeStoreEntry<Chorus> (ProcessorCategory::Modulation, 2, 2) },
        { "Flanger", makeStoreEntry<Flanger> (ProcessorCategory::Modulation, 2, 2) },
        { "Laser Trem", makeStoreEntry<FrequencyShifter> (ProcessorCategory::Modulation, 1, 1) },
        { "MIDI Modulator", makeStoreEntry<MidiModulator> (ProcessorCategory::Modulation, 0, 1) },
        { "Panner", makeStoreEntry<Panner> (ProcessorCategory::Modulation, 2, 2) },
        { "Param Modulator", makeStoreEntry<ParamModulator> (ProcessorCategory::Modulation, 0, 1) },
        { "Phaser4", makeStoreEntry<Phaser4> (ProcessorCategory::Modulation, 2, 2) },
        { "Phaser8", makeStoreEntry<Phaser8> (ProcessorCategory::Modulation, 2, 3) },
        { "Solo-Vibe", makeStoreEntry<UniVibe> (ProcessorCategory::Modulation, 2, 2) },
        { "Rotary", makeStoreEntry<Rotary> (ProcessorCategory::Modulation, 2, 2) },
        { "Scanner Vibrato", makeStoreEntry<ScannerVibrato> (ProcessorCategory::Modulation, 2, 2) },
        { "Tremolo", makeStoreEntry<Tremolo> (ProcessorCategory::Modulation, 2, 2) },
        { "Zudirodav Trem.", makeStoreEntry<KiwiLeadTremolo> (ProcessorCategory::Modulation, 2, 2) },
        { "Dozu Zodiv", makeStoreEntry<Opto_Phase> (ProcessorCategory::Modulation, 2, 2) },
    });
}
