/*
 * Fills a processor registry with the drive category. The factory declarations come first and name
 * each processor class; addDriveProcessors then pairs every one of those classes with a display
 * name and a store entry. The two lists run in the same order, one entry to a declaration, which
 * makes a forgotten line easy to spot. A new drive processor therefore needs a line in both.
 */
#include "DriveProcessors.h"

// The declarations sit outside any namespace, as the DiodeClipper and DiodeRectifier classes do;
// the same name inside a namespace would mean a different class.
FERROX_DECLARE_PROCESSOR_FACTORY (BrindleAmp);
FERROX_DECLARE_PROCESSOR_FACTORY (DEDU);
FERROX_DECLARE_PROCESSOR_FACTORY (DediriD);
FERROX_DECLARE_PROCESSOR_FACTORY (Pandora_Drive);
// DiodeClipper.cpp and DiodeRectifier.cpp each close with FERROX_PROCESSOR_FACTORY for the same
// class name, so renaming a class means changing it there, here and in its entry below.
FERROX_DECLARE_PROCESSOR_FACTORY (DiodeClipper);
FERROX_DECLARE_PROCESSOR_FACTORY (DiodeRectifier);
FERROX_DECLARE_PROCESSOR_FACTORY (TubeAmp);
FERROX_DECLARE_PROCESSOR_FACTORY (MXRDistortion);
FERROX_DECLARE_PROCESSOR_FACTORY (DunmoreAmp);
FERROX_DECLARE_PROCESSOR_FACTORY (StingerFuzz);
FERROX_DECLARE_PROCESSOR_FACTORY (SwingerPreamp);
FERROX_DECLARE_PROCESSOR_FACTORY (Flapjack);
FERROX_DECLARE_PROCESSOR_FACTORY (FuzzMachine);
FERROX_DECLARE_PROCESSOR_FACTORY (Hollis);
FERROX_DECLARE_PROCESSOR_FACTORY (Hysteresis);
FERROX_DECLARE_PROCESSOR_FACTORY (MouseDrive);
FERROX_DECLARE_PROCESSOR_FACTORY (MuffClipper);
FERROX_DECLARE_PROCESSOR_FACTORY (BigMuffDrive);
FERROX_DECLARE_PROCESSOR_FACTORY (RangeBooster);
FERROX_DECLARE_PROCESSOR_FACTORY (RariveDevar);
FERROX_DECLARE_PROCESSOR_FACTORY (TrumbleDrive);
FERROX_DECLARE_PROCESSOR_FACTORY (KiwiBassDrive);
FERROX_DECLARE_PROCESSOR_FACTORY (KiwiLeadDrive);
FERROX_DECLARE_PROCESSOR_FACTORY (RidirOzod);
FERROX_DECLARE_PROCESSOR_FACTORY (KingOfToneDrive);
FERROX_DECLARE_PROCESSOR_FACTORY (TrainerRev);
FERROX_DECLARE_PROCESSOR_FACTORY (TubeScreamer);
FERROX_DECLARE_PROCESSOR_FACTORY (Tweed);
FERROX_DECLARE_PROCESSOR_FACTORY (Warp);
FERROX_DECLARE_PROCESSOR_FACTORY (Vavezud);
FERROX_DECLARE_PROCESSOR_FACTORY (OP_Scream);
FERROX_DECLARE_PROCESSOR_FACTORY (Waveshaper);
FERROX_DECLARE_PROCESSOR_FACTORY (ZenDrive);
FERROX_DECLARE_PROCESSOR_FACTORY (ZuroVova);
FERROX_DECLARE_PROCESSOR_FACTORY (BoutiqueBass);

// Adds to the registry the caller passes in and returns nothing, so the caller keeps the object
// and may hold other entries in it already.
void addDriveProcessors (ProcessorRegistry& registry)
{
    // The key is text, separate from the class name: "Dirty Tube" makes a TubeAmp and "Tone King"
    // a KingOfToneDrive. For the two diode circuits the key repeats the store name their
    // constructors pass to the base class, so change both together. Every key in this list is
    // distinct. The entries of Pandora_Drive and OP_Scream pass 2, 2 where all the others pass 1,
    // 1, so check these numbers when copying a row.
    registry.insert ({
        { "Brindle", makeStoreEntry<BrindleAmp> (ProcessorCategory::Drive, 1, 1) },
        { "DEDU", makeStoreEntry<DEDU> (ProcessorCategory::Drive, 1, 1) },
        { "Dediri D", makeStoreEntry<DediriD> (ProcessorCategory::Drive, 1, 1) },
        { "Dedozid Ozore", makeStoreEntry<Pandora_Drive> (ProcessorCategory::Drive, 2, 2) },
        { "Diode Clipper", makeStoreEntry<DiodeClipper> (ProcessorCategory::Drive, 1, 1) },
        { "Diode Rectifier", makeStoreEntry<DiodeRectifier> (ProcessorCategory::Drive, 1, 1) },
        { "Dirty Tube", makeStoreEntry<TubeAmp> (ProcessorCategory::Drive, 1, 1) },
        { "Distortion Plus", makeStoreEntry<MXRDistortion> (ProcessorCategory::Drive, 1, 1) },
        { "DM Amp", makeStoreEntry<DunmoreAmp> (ProcessorCategory::Drive, 1, 1) },
        { "Derivuv Ovud", makeStoreEntry<StingerFuzz> (ProcessorCategory::Drive, 1, 1) },
        { "Reroriz Uva", makeStoreEntry<SwingerPreamp> (ProcessorCategory::Drive, 1, 1) },
        { "Flapjack", makeStoreEntry<Flapjack> (ProcessorCategory::Drive, 1, 1) },
        { "Fuzz Machine", makeStoreEntry<FuzzMachine> (ProcessorCategory::Drive, 1, 1) },
        { "Hollis", makeStoreEntry<Hollis> (ProcessorCategory::Drive, 1, 1) },
        { "Hysteresis", makeStoreEntry<Hysteresis> (ProcessorCategory::Drive, 1, 1) },
        { "Mouse Drive", makeStoreEntry<MouseDrive> (ProcessorCategory::Drive, 1, 1) },
        { "Muff Clipper", makeStoreEntry<MuffClipper> (ProcessorCategory::Drive, 1, 1) },
        { "Muff Drive", makeStoreEntry<BigMuffDrive> (ProcessorCategory::Drive, 1, 1) },
        { "Range Booster", makeStoreEntry<RangeBooster> (ProcessorCategory::Drive, 1, 1) },
        { "Rarive Devar", makeStoreEntry<RariveDevar> (ProcessorCategory::Drive, 1, 1) },
        { "Reruzor Ovada", makeStoreEntry<TrumbleDrive> (ProcessorCategory::Drive, 1, 1) },
        { "Zode Vuzi Duzur", makeStoreEntry<KiwiBassDrive> (ProcessorCategory::Drive, 1, 1) },
        { "Rirovuzur Izuvi", makeStoreEntry<KiwiLeadDrive> (ProcessorCategory::Drive, 1, 1) },
        { "Ridir Ozod", makeStoreEntry<RidirOzod> (ProcessorCategory::Drive, 1, 1) },
        { "Tone King", makeStoreEntry<KingOfToneDrive> (ProcessorCategory::Drive, 1, 1) },
        { "Trainer Rev.", makeStoreEntry<TrainerRev> (ProcessorCategory::Drive, 1, 1) },
        { "Tube Screamer", makeStoreEntry<TubeScreamer> (ProcessorCategory::Drive, 1, 1) },
        { "Tweed", makeStoreEntry<Tweed> (ProcessorCategory::Drive, 1, 1) },
        { "Warp", makeStoreEntry<Warp> (ProcessorCategory::Drive, 1, 1) },
        { "Vavezud", makeStoreEntry<Vavezud> (ProcessorCategory::Drive, 1, 1) },
        { "VU Rurudo", makeStoreEntry<OP_Scream> (ProcessorCategory::Drive, 2, 2) },
        { "Waveshaper", makeStoreEntry<Waveshaper> (ProcessorCategory::Drive, 1, 1) },
        { "Yen Drive", makeStoreEntry<ZenDrive> (ProcessorCategory::Drive, 1, 1) },
        { "Zuro Vova", makeStoreEntry<ZuroVova> (ProcessorCategory::Drive, 1, 1) },
        { "Vezuvoze Rude", makeStoreEntry<BoutiqueBass> (ProcessorCategory::Drive, 1, 1) },
    });
}
