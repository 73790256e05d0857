/*
 * Compares two generated resource catalogues with what should be in them. TestResources is checked
 * byte by byte against the fixture files it was built from, and its lookup is tried with unknown,
 * misspelt and hash-colliding names. BinaryData, the program's own catalogue, is checked against a
 * written list of names, and two of its images are decoded as well. An unsuccessful lookup must
 * return null and set the size to zero, which is why sizes often start at -1.
 */
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <BinaryData.h>
#include <TestResources.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <string>

namespace
{
// One expected asset: the name used for lookup, the file it came from, and the generated data and
// size.
struct Entry
{
    // The rows show how file names become identifiers. Spaces and dots turn into underscores,
    // while hyphens and a leading digit disappear, so 2-stage.json becomes stage_json. Toy Mic.wav
    // and Toy.Mic.wav would both give Toy_Mic_wav, so the second gets a 2 at its end.
    const char* name;
    const char* fileName;
    const char* data;
    // Counts the file's bytes without the terminating zero that follows them, so an empty file has
    // size 0.
    int size;
};

// The identifiers below are part of what is tested: the catalogue only
// compiles when the generator named every file as expected.
const Entry entries[] = {
    { "Toy_Mic_wav", "Toy Mic.wav", TestResources::Toy_Mic_wav, TestResources::Toy_Mic_wavSize },
    { "Toy_Mic_wav2", "Toy.Mic.wav", TestResources::Toy_Mic_wav2, TestResources::Toy_Mic_wav2Size },
    { "undosolid_png", "undo-solid.png", TestResources::undosolid_png, TestResources::undosolid_pngSize },
    { "AaBB_txt", "AaBB.txt", TestResources::AaBB_txt, TestResources::AaBB_txtSize },
    { "BBAa_txt", "BBAa.txt", TestResources::BBAa_txt, TestResources::BBAa_txtSize },
    { "empty_txt", "empty.txt", TestResources::empty_txt, TestResources::empty_txtSize },
    { "stage_json", "2-stage.json", TestResources::stage_json, TestResources::stage_jsonSize },
};

// Must match the number of rows in entries, so adding a test resource means changing both.
static_assert (TestResources::namedResourceListSize == 7);
static_assert (TestResources::empty_txtSize == 0);

// A file that cannot be read is reported here but still yields a block. For empty.txt this report
// is the only sign, as the size comparison would pass with 0 on both sides.
juce::MemoryBlock fixture (const char* fileName)
{
    juce::MemoryBlock block;
    const auto file = juce::File (FERROX_TEST_RESOURCES_DIR).getChildFile (fileName);
    EXPECT_TRUE (file.loadFileAsData (block)) << fileName;
    return block;
}

std::string lowerCase (std::string text)
{
    // The cast to unsigned char matters because std::tolower is undefined for negative values
    // other than EOF.
    for (auto& c : text)
        c = (char) std::tolower ((unsigned char) c);
    return text;
}

/** The lookup's hash, computed here on its own to pick names that collide. */
juce::uint32 hashOf (const char* name)
{
    // Each step multiplies by 31 and adds the character, wrapping at 32 bits. "Aa" gives 65 * 31 +
    // 97 = 2112 and "BB" gives 66 * 31 + 66 = 2112. The cast through signed char gives the same
    // result whether plain char is signed or not.
    juce::uint32 hash = 0;
    for (; *name != 0; ++name)
        hash = 31u * hash + (juce::uint32) (int) (signed char) *name;
    return hash;
}

void expectNotFound (const char* name)
{
    // Starting at -1 shows that the lookup itself writes the zero. The null name is replaced in
    // the messages because a null pointer must not be streamed as text.
    int size = -1;
    EXPECT_EQ (TestResources::getNamedResource (name, size), nullptr) << (name != nullptr ? name : "null");
    EXPECT_EQ (size, 0) << (name != nullptr ? name : "null");
}
} // namespace

TEST (EmbeddedResources, EveryAssetHoldsItsFileBytesAndIsFoundByItsName)
{
    for (const auto& e : entries)
    {
        const auto bytes = fixture (e.fileName);
        // Stops the test on a mismatch, since the comparison below would otherwise read past the
        // end of the shorter data.
        ASSERT_EQ ((size_t) e.size, bytes.getSize()) << e.name;
        // (An empty file's block has no data pointer, which memcmp may not be given.)
        if (bytes.getSize() > 0)
            EXPECT_EQ (std::memcmp (e.data, bytes.getData(), bytes.getSize()), 0) << e.name;
        EXPECT_EQ (e.data[e.size], 0) << e.name << " is followed by a terminating zero";

        int size = -1;
        // Compares addresses and not contents, so the lookup must hand out the very array behind
        // the identifier.
        EXPECT_EQ (TestResources::getNamedResource (e.name, size), e.data) << e.name;
        EXPECT_EQ (size, e.size) << e.name;
    }
}

TEST (EmbeddedResources, NameListFollowsCatalogueOrder)
{
    // Stops on different lengths, because the loop uses the generated size to index entries as
    // well.
    ASSERT_EQ (TestResources::namedResourceListSize, (int) std::size (entries));
    for (int i = 0; i < TestResources::namedResourceListSize; ++i)
        EXPECT_STREQ (TestResources::namedResourceList[i], entries[i].name);
}

TEST (EmbeddedResources, NamesNotInTheCatalogueGiveNull)
{
    expectNotFound (nullptr);
    expectNotFound ("");
    // Near misses: a bare prefix, a number that was never given out, and the file name in place of
    // the identifier.
    expectNotFound ("Toy_Mic");
    expectNotFound ("Toy_Mic_wav3");
    expectNotFound ("Toy Mic.wav");

    // Lookup is case-sensitive. Names already in lower case, such as empty_txt, are skipped
    // because they would be found.
    for (const auto& e : entries)
        if (lowerCase (e.name) != e.name)
            expectNotFound (lowerCase (e.name).c_str());
}

TEST (EmbeddedResources, NameSharingAHashIsNotMistakenForAnAsset)
{
    // "Aa" and "BB" hash alike, so all four spellings share one hash; two of
    // them are in the catalogue and must still tell each other apart.
    ASSERT_EQ (hashOf ("AaBB_txt"), hashOf ("BBAa_txt"));
    // Two-letter blocks with equal hashes can be swapped anywhere in a name of the same length,
    // and the common ending keeps the results equal.
    ASSERT_EQ (hashOf ("AaAa_txt"), hashOf ("AaBB_txt"));
    ASSERT_EQ (hashOf ("BBBB_txt"), hashOf ("AaBB_txt"));

    // These share the hash of two real assets, so a lookup that trusted the hash without comparing
    // the text would return one of them.
    expectNotFound ("AaAa_txt");
    expectNotFound ("BBBB_txt");

    int size = 0;
    EXPECT_EQ (TestResources::getNamedResource ("BBAa_txt", size), TestResources::BBAa_txt);
    EXPECT_EQ (TestResources::getNamedResource ("AaBB_txt", size), TestResources::AaBB_txt);
}

TEST (EmbeddedResources, ProgramCatalogueFindsEachOfItsNamesAndNothingElse)
{
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        int size = -1;
        EXPECT_NE (BinaryData::getNamedResource (BinaryData::namedResourceList[i], size), nullptr)
            << BinaryData::namedResourceList[i];
        // An empty asset would be acceptable here; the test of shipped names below asks for more
        // than zero bytes.
        EXPECT_GE (size, 0);
    }

    // The second name extends a real one, so matching just the beginning would be noticed.
    for (const auto* name : { "", "Fender_wav_missing", "no such asset" })
    {
        int size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr) << name;
        EXPECT_EQ (size, 0);
    }
}

TEST (EmbeddedResources, ProgramCatalogueHoldsEveryShippedAssetAndNothingElse)
{
    // By group; the factory presets are a catalogue of their own (FactoryPresetTexts).
    const char* const names[] = {
        // Editor icons and the optical knobs' pointer.
        "PowerButton_svg", "info_svg", "swap_svg", "undosolid_png", "redosolid_png", "LeftArrow_svg", "RightArrow_svg", "xsolid_svg",
        "cogsolid_svg", "magnifyingglassminussolid_svg", "magnifyingglassplussolid_svg", "arrowupsolid_svg",
        // Circuit schematics.
        "bass_cleaner_schematic_svg", "bassman_tone_schematic_svg", "baxandall_eq_schematic_svg", "centaur_schematic_svg",
        "cry_baby_schematic_svg", "expandora_schematic_svg", "hot_cake_schematic_svg", "king_of_tone_schematic_svg",
        "muff_tone_schematic_svg", "mxr_distortion_schematic_svg", "phase90_schematic_svg", "proco_rat_schematic_svg",
        "treble_booster_schematic_svg", "tube_screamer_drive_schematic_svg", "tube_screamer_tone_schematic_svg", "zen_drive_schematic_svg",
        // The optical editors' background.
        "bluebrickwalltexture_jpeg",
        // Cabinet and lo-fi impulse responses.
        "Fender_wav", "Marshall_wav", "Bogner_wav", "Bass_wav", "Casio_1_wav", "Casio_2_wav", "Cassette_Speaker_wav", "Toy_Circuits_wav",
        "Toy_Mic_wav", "Toy_Speaker_wav", "Yamaha_1_wav", "Yamaha_2_wav", "Yamaha_3_wav", "Yamaha_4_wav",
        // Neural models.
        "BluesJrAmp_VolKnob_json", "MesaRecMini_ModernChannel_GainKnob_json", "TS9_DriveKnob_json", "ridir_ozod_model_json",
        "junior_1_stage_json", "zuro_vova_model_88_2k_json", "zuro_vova_model_96k_json", "fuzz_15_json", "fuzz_2_json", "fuzz_15_88_json",
        "fuzz_2_88_json", "centaur_0_json", "centaur_25_json", "centaur_50_json", "centaur_75_json", "centaur_100_json",
        "boutique_bass_model_96k_json", "boutique_bass_model_88_2k_json",
    };

    // The names above are all different, so an equal count together with every name being found
    // leaves no room for an extra entry. Shipping or removing an asset means updating the list.
    EXPECT_EQ (BinaryData::namedResourceListSize, (int) std::size (names));
    const auto* const listBegin = BinaryData::namedResourceList;
    const auto* const listEnd = BinaryData::namedResourceList + BinaryData::namedResourceListSize;
    for (const auto* name : names)
    {
        int size = 0;
        EXPECT_NE (BinaryData::getNamedResource (name, size), nullptr) << name;
        EXPECT_GT (size, 0) << name;
        // The name list is searched separately, because finding the data by name does not show
        // that the list mentions it.
        EXPECT_NE (std::find_if (listBegin, listEnd, [&] (const char* n) { return std::strcmp (n, name) == 0; }), listEnd) << name;
    }
}

TEST (EmbeddedResources, KnobPointerArrowParsesAndTakesTheKnobsColour)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource ("arrowupsolid_svg", size);
    ASSERT_NE (data, nullptr);
    // Parsed from the given size, so the text does not depend on a terminating zero.
    const auto xml = juce::parseXML (juce::String::createStringFromData (data, size));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("viewBox"), "0 0 384 512");

    auto drawable = juce::Drawable::createFromSVG (*xml);
    ASSERT_NE (drawable, nullptr);
    // The drawing must stay inside the 384 by 512 area named by the viewBox.
    EXPECT_TRUE (juce::Rectangle<float> (0.0f, 0.0f, 384.0f, 512.0f).contains (drawable->getDrawableBounds()));
    // The optical knobs recolour the pointer by replacing its black: it must be drawn in exactly that colour.
    EXPECT_TRUE (drawable->replaceColour (juce::Colours::black, juce::Colours::gold));
    EXPECT_FALSE (drawable->replaceColour (juce::Colours::black, juce::Colours::gold)) << "no black is left";
}

TEST (EmbeddedResources, BrickWallTextureDecodesAtItsSize)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource ("bluebrickwalltexture_jpeg", size);
    ASSERT_NE (data, nullptr);
    const auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
    // Stops here if decoding failed, since the dimensions of an invalid image would say nothing
    // useful.
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 936);
    EXPECT_EQ (image.getHeight(), 612);
}
