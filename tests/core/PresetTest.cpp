/*
 * Checks how presets are written as XML, read back, compared, moved and saved. The tests build a
 * Preset from a state element, from a file or from literal text through fromText(), and then look
 * at its getters or at the bytes on disk. Tests that touch the disk work inside a ScratchFolder,
 * which is deleted again when the test ends. The failed-write test also changes a resource limit
 * and a signal handler of the whole process, and puts both back before it checks the result.
 */
#include <thrum/core/Preset.h>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <csignal>

namespace
{
using ferrox::Preset;

// Gives null when the text is not well-formed XML, so callers that dereference the result at once
// rely on their literals being valid.
std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    return juce::XmlDocument::parse (text);
}

/** A graph-like state with enough attributes to wrap. */
std::unique_ptr<juce::XmlElement> makeState()
{
    // The first processor has six attributes, and in the byte-for-byte test the sixth, level,
    // lands on a second line; the other processor has three and stays on one. Changing a name or
    // value here can move that break and so changes the expected text.
    return parse (R"(<proc_chain state_plugin_version="1.3.0">
                       <processor name="Tube Screamer" x_pos="0.25" y_pos="0.5" gain="0.7" tone="0.3" level="0.5"/>
                       <processor name="Clean Gain" x_pos="0.5" y_pos="0.5"/>
                     </proc_chain>)");
}

/** A folder of its own under the per-process home, emptied by the destructor. */
struct ScratchFolder
{
    // getNonexistentSibling() returns a numbered variant when the plain name is taken, so a folder
    // left by an interrupted run is neither reused nor deleted.
    ScratchFolder()
        : folder (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("preset-test").getNonexistentSibling())
    {
        // Picking the name creates nothing on disk; until the folder exists, a second
        // ScratchFolder would pick the same name.
        folder.createDirectory();
    }
    // Runs also when a failed ASSERT leaves the test body early, so tests need no cleanup for the
    // files they make in here.
    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File folder;
};

Preset fromText (const juce::String& text)
{
    // Kept in a named local so that the bytes are alive while the constructor reads them. The size
    // passed on is the UTF-8 byte count, which is larger than the character count for non-ASCII
    // text.
    const auto utf8 = text.toStdString();
    return Preset { utf8.data(), utf8.size() };
}
} // namespace

//==============================================================================
TEST (Preset, WritesTheFileFormatByteForByte)
{
    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("Crunch.ferxpreset");
    // The element from makeState() is destroyed at the end of this declaration, so the later
    // toFile() depends on the preset holding its own copy of the state.
    Preset preset { "Crunch", "User", *makeState(), "Drives" };
    ASSERT_TRUE (preset.toFile (file));
    // Saving also records the target as the preset's own file, and the preset_file attribute
    // expected below carries the same path.
    EXPECT_EQ (preset.getPresetFile(), file);

    const auto path = file.getFullPathName();
    // Only the path varies between runs. Lines end in CR LF, wrapped attributes are indented to
    // start under the first one, and extra_info is written even though this preset has none.
    const juce::String expected = juce::String()
                                  + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                  + "\r\n"
                                  + "<Preset name=\"Crunch\" plugin=\"Thrum\" vendor=\"User\" category=\"Drives\"\r\n"
                                  + "        version=\"1.3.0\" preset_file=\"" + path + "\">\r\n"
                                  + "  <proc_chain state_plugin_version=\"1.3.0\">\r\n"
                                  + "    <processor name=\"Tube Screamer\" x_pos=\"0.25\" y_pos=\"0.5\" gain=\"0.7\" tone=\"0.3\"\r\n"
                                  + "               level=\"0.5\"/>\r\n"
                                  + "    <processor name=\"Clean Gain\" x_pos=\"0.5\" y_pos=\"0.5\"/>\r\n"
                                  + "  </proc_chain>\r\n"
                                  + "  <extra_info/>\r\n"
                                  + "</Preset>\r\n";

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), expected);
    // The cast matters where char is signed: a 0xef byte would then read as -17, which differs
    // from 0xef, and the check would pass even with a mark present.
    EXPECT_NE ((unsigned char) bytes[0], 0xef) << "no byte-order mark";

    // Read back, it is the same preset, whatever file it came from.
    const Preset reread { file };
    EXPECT_TRUE (reread.isValid());
    EXPECT_TRUE (reread == preset);
    // No folder is passed along with the file, so this path is the file given to the constructor
    // and not the preset_file attribute, although both name the same file here.
    EXPECT_EQ (reread.getPresetFile(), file);

    // And written again, the same bytes.
    Preset copy { file };
    // Overwrites the file the copy was read from. Equal bytes show that one round of reading and
    // writing loses, adds and reorders nothing.
    ASSERT_TRUE (copy.toFile (file));
    juce::MemoryBlock again;
    file.loadFileAsData (again);
    EXPECT_EQ (again, bytes);
}

TEST (Preset, WritesAnEmptyFileAttributeWithoutAFileAndNothingWhenInvalid)
{
    const Preset preset { "A", "User", *makeState() };
    const auto xml = preset.toXml();
    ASSERT_NE (xml, nullptr);
    // Asked separately because getStringAttribute() returns an empty string for a missing
    // attribute as well.
    EXPECT_TRUE (xml->hasAttribute ("preset_file"));
    EXPECT_EQ (xml->getStringAttribute ("preset_file"), "");
    // Child 0 is the state. The order matters, since the reader takes the first child element as
    // the state, as the "extra_info first" row in ReaderChecks shows.
    EXPECT_EQ (xml->getChildElement (1)->getTagName(), "extra_info");

    // The version is written from its parsed numbers and not echoed from the text, so "-1.2.-3"
    // comes out as "1.2.3".
    const Preset negative = fromText (R"(<Preset name="N" plugin="Thrum" vendor="V" version="-1.2.-3"><s/></Preset>)");
    EXPECT_EQ (negative.toXml()->getStringAttribute ("version"), "1.2.3") << "the lenient reader drops the minus signs";

    // The cast selects the constructor that takes an XML element. Null is accepted there and gives
    // an invalid preset, whose toXml() returns null and not a partly filled element.
    const Preset invalid { static_cast<const juce::XmlElement*> (nullptr) };
    EXPECT_FALSE (invalid.isValid());
    EXPECT_EQ (invalid.toXml(), nullptr);
}

//==============================================================================
TEST (Preset, ReaderChecks)
{
    struct Row
    {
        const char* what;
        const char* text;
        bool valid;
        // Compared for invalid rows too: "no version", "not XML" and "empty text" expect 1.3.0
        // although their text names no version, so this is what a preset reports when none was
        // read.
        const char* version;
        // Tag of the element taken as the state; left empty, and not compared, for invalid rows.
        const char* stateTag;
    };

    // Root tag and plugin name are compared with case. The version text is read leniently: "1.2"
    // becomes 1.2.0, "v1.0.9 beta" becomes 1.0.9, and "none" becomes 0.0.0 and still counts as
    // valid, whereas a missing version attribute does not.
    const Row rows[] = {
        { "plain", R"(<Preset name="A" plugin="Thrum" vendor="V" version="1.3.0"><proc_chain/></Preset>)", true, "1.3.0", "proc_chain" },
        { "with declaration and category", R"(<?xml version="1.0"?><Preset category="C" version="1.0.2" vendor="V" plugin="Thrum" name="A"><proc_chain/></Preset>)", true, "1.0.2", "proc_chain" },
        { "root tag case", R"(<preset name="A" plugin="Thrum" vendor="V" version="1.3.0"><proc_chain/></preset>)", false, "1.3.0", "" },
        { "plugin case", R"(<Preset name="A" plugin="thrum" vendor="V" version="1.3.0"><proc_chain/></Preset>)", false, "1.3.0", "" },
        { "other plugin", R"(<Preset name="A" plugin="Tallow" vendor="V" version="1.3.0"><proc_chain/></Preset>)", false, "1.3.0", "" },
        { "no name", R"(<Preset plugin="Thrum" vendor="V" version="1.3.0"><proc_chain/></Preset>)", false, "1.3.0", "" },
        { "empty vendor", R"(<Preset name="A" plugin="Thrum" vendor="" version="1.3.0"><proc_chain/></Preset>)", false, "1.3.0", "" },
        { "no version", R"(<Preset name="A" plugin="Thrum" vendor="V"><proc_chain/></Preset>)", false, "1.3.0", "" },
        { "no child", R"(<Preset name="A" plugin="Thrum" vendor="V" version="1.3.0"></Preset>)", false, "1.3.0", "" },
        { "only text inside", R"(<Preset name="A" plugin="Thrum" vendor="V" version="1.3.0">words</Preset>)", false, "1.3.0", "" },
        { "not XML", "this is not a preset", false, "1.3.0", "" },
        { "empty text", "", false, "1.3.0", "" },
        { "two-part version", R"(<Preset name="A" plugin="Thrum" vendor="V" version="1.2"><proc_chain/></Preset>)", true, "1.2.0", "proc_chain" },
        { "letters around version", R"(<Preset name="A" plugin="Thrum" vendor="V" version="v1.0.9 beta"><proc_chain/></Preset>)", true, "1.0.9", "proc_chain" },
        { "version without digits", R"(<Preset name="A" plugin="Thrum" vendor="V" version="none"><proc_chain/></Preset>)", true, "0.0.0", "proc_chain" },
        { "extra_info first", R"(<Preset name="A" plugin="Thrum" vendor="V" version="1.3.0"><extra_info k="1"/><proc_chain/></Preset>)", true, "1.3.0", "extra_info" },
    };

    for (const auto& row : rows)
    {
        const auto preset = fromText (row.text);
        EXPECT_EQ (preset.isValid(), row.valid) << row.what;
        EXPECT_EQ (preset.getVersion().toString(), juce::String (row.version)) << row.what;
        // Name and vendor are compared for valid rows only, as an invalid row may lack them; "no
        // name" has no "A" to find.
        if (row.valid)
        {
            EXPECT_EQ (preset.getState()->getTagName(), juce::String (row.stateTag)) << row.what;
            EXPECT_EQ (preset.getName(), "A") << row.what;
            EXPECT_EQ (preset.getVendor(), "V") << row.what;
        }
    }

    // Index 15 is the "extra_info first" row, so a row inserted before it must move this index.
    // There the same element serves as the state and as the extra information.
    const auto extraFirst = fromText (rows[15].text);
    EXPECT_EQ (extraFirst.getExtraInfo().getIntAttribute ("k"), 1);
    EXPECT_EQ (fromText (R"(<Preset name="A" plugin="Thrum" vendor="V" version="1"><s/><EXTRA_INFO q="2"/></Preset>)").getExtraInfo().getIntAttribute ("q"), 2)
        << "extra information is found ignoring case";

    // Names read before a failed check are kept.
    const auto partial = fromText (R"(<Preset name="A" plugin="Thrum" vendor="V"><s/></Preset>)");
    // The text has no version, which makes the preset invalid. A name that is filled in is
    // therefore no proof of a valid preset; ask isValid().
    EXPECT_EQ (partial.getName(), "A");
    EXPECT_EQ (partial.getVendor(), "V");
}

// With a folder as second constructor argument, the preset_file attribute is taken over if it is
// the absolute path of an existing preset file inside that folder. Otherwise the preset keeps the
// file it was read from, or an empty File when it came from an XML element.
TEST (Preset, APresetFileAttributeIsTrustedOnlyForAPresetFileInsideTheTrustedFolder)
{
    ScratchFolder scratch;
    const auto userFolder = scratch.folder.getChildFile ("UserPresets");
    const auto original = userFolder.getChildFile ("User/Drives/Crunch.ferxpreset");
    const auto outsideFile = scratch.folder.getChildFile ("notes.txt");
    const auto outsidePreset = scratch.folder.getChildFile ("Other.ferxpreset");
    const auto notAPresetInside = userFolder.getChildFile ("User/readme.txt");
    // Created for real, so that their rows are turned down for the reason they name and not
    // because the file is missing.
    for (const auto& f : { outsideFile, outsidePreset, notAPresetInside })
        ASSERT_TRUE (f.create());
    Preset writer { "Crunch", "User", *makeState(), "Drives" };
    // create() above made only UserPresets/User, so toFile() has to make the Drives folder itself.
    ASSERT_TRUE (writer.toFile (original));

    // The path goes into the text without escaping, so it must not contain characters that XML
    // reserves in attribute values.
    const auto withClaim = [] (const juce::String& claimed)
    {
        return juce::String (R"(<Preset name="A" plugin="Thrum" vendor="V" version="1.3.0" preset_file=")") + claimed + R"("><s/></Preset>)";
    };

    // A copy of the file that still names the original takes the original's path.
    const auto copy = scratch.folder.getChildFile ("copy.ferxpreset");
    ASSERT_TRUE (copy.replaceWithText (withClaim (original.getFullPathName())));
    EXPECT_EQ (Preset (copy, userFolder).getPresetFile(), original);

    struct Row
    {
        const char* what;
        juce::String claimed;
    };
    // The climbing row begins with the folder's path as text but ends at Other.ferxpreset beside
    // it, which exists, so a plain prefix comparison would accept it. The relative row would name
    // the original if it were resolved from the folder, and still does not count.
    const Row untrusted[] = {
        { "file outside the folder", outsideFile.getFullPathName() },
        { "preset file outside the folder", outsidePreset.getFullPathName() },
        { "not a preset file", notAPresetInside.getFullPathName() },
        { "climbing out of the folder", userFolder.getFullPathName() + "/../Other.ferxpreset" },
        { "the folder itself", userFolder.getFullPathName() },
        { "missing file", userFolder.getFullPathName() + "/User/Gone.ferxpreset" },
        { "relative path", "User/Drives/Crunch.ferxpreset" },
    };
    for (const auto& row : untrusted)
    {
        ASSERT_TRUE (copy.replaceWithText (withClaim (row.claimed)));
        EXPECT_EQ (Preset (copy, userFolder).getPresetFile(), copy) << row.what;

        const auto xml = parse (withClaim (row.claimed));
        // An element has no file of its own to fall back on, so the path stays empty.
        EXPECT_EQ (Preset (xml.get(), userFolder).getPresetFile(), juce::File()) << row.what;
    }

    // Without a trusted folder nothing is taken from the text.
    ASSERT_TRUE (copy.replaceWithText (withClaim (original.getFullPathName())));
    EXPECT_EQ (Preset (copy).getPresetFile(), copy);
    const auto xml = parse (withClaim (original.getFullPathName()));
    EXPECT_EQ (Preset (xml.get()).getPresetFile(), juce::File());
    // The same element as in the check before: the folder argument alone makes the difference.
    EXPECT_EQ (Preset (xml.get(), userFolder).getPresetFile(), original);
}

//==============================================================================
TEST (Preset, Equality)
{
    const auto make = [] (const char* text) { return fromText (text); };
    // The rows below repeat this text with the difference that their first field names.
    const auto base = make (R"(<Preset name="A" plugin="Thrum" vendor="V" category="C" version="1.3.0"><g a="1" b="2"><p/><q/></g></Preset>)");

    struct Row
    {
        const char* what;
        const char* text;
        bool equal;
    };
    // Attribute order and the file path do not count, but the order of child elements does. The
    // "extra attribute" row has everything the base has plus c, so a comparison that only looked
    // up the base's attributes in the other state would miss it.
    const Row rows[] = {
        { "itself", R"(<Preset name="A" plugin="Thrum" vendor="V" category="C" version="1.3.0"><g a="1" b="2"><p/><q/></g></Preset>)", true },
        { "attribute order in state", R"(<Preset version="1.3.0" category="C" vendor="V" plugin="Thrum" name="A"><g b="2" a="1"><p/><q/></g></Preset>)", true },
        { "another file", R"(<Preset name="A" plugin="Thrum" vendor="V" category="C" version="1.3.0" preset_file="/x.ferxpreset"><g a="1" b="2"><p/><q/></g></Preset>)", true },
        { "empty extra_info written", R"(<Preset name="A" plugin="Thrum" vendor="V" category="C" version="1.3.0"><g a="1" b="2"><p/><q/></g><extra_info/></Preset>)", true },
        { "child order in state", R"(<Preset name="A" plugin="Thrum" vendor="V" category="C" version="1.3.0"><g a="1" b="2"><q/><p/></g></Preset>)", false },
        { "state value", R"(<Preset name="A" plugin="Thrum" vendor="V" category="C" version="1.3.0"><g a="1" b="3"><p/><q/></g></Preset>)", false },
        { "extra attribute", R"(<Preset name="A" plugin="Thrum" vendor="V" category="C" version="1.3.0"><g a="1" b="2" c="3"><p/><q/></g></Preset>)", false },
        { "name case", R"(<Preset name="a" plugin="Thrum" vendor="V" category="C" version="1.3.0"><g a="1" b="2"><p/><q/></g></Preset>)", false },
        { "vendor", R"(<Preset name="A" plugin="Thrum" vendor="W" category="C" version="1.3.0"><g a="1" b="2"><p/><q/></g></Preset>)", false },
        { "category", R"(<Preset name="A" plugin="Thrum" vendor="V" category="" version="1.3.0"><g a="1" b="2"><p/><q/></g></Preset>)", false },
        { "patch version", R"(<Preset name="A" plugin="Thrum" vendor="V" category="C" version="1.3.1"><g a="1" b="2"><p/><q/></g></Preset>)", false },
        { "extra info content", R"(<Preset name="A" plugin="Thrum" vendor="V" category="C" version="1.3.0"><g a="1" b="2"><p/><q/></g><extra_info x="1"/></Preset>)", false },
        { "invalid other", R"(<Preset name="A" plugin="Thrum" vendor="V" category="C" version="1.3.0"></Preset>)", false },
    };
    for (const auto& row : rows)
    {
        const auto other = make (row.text);
        EXPECT_EQ (base == other, row.equal) << row.what;
        // operator!= must stay the exact opposite, also for the invalid row, where == gives false
        // and != gives true.
        EXPECT_EQ (base != other, ! row.equal) << row.what;
    }

    // Well-formed and with the right root tag, but without attributes or a state. A search through
    // a list by == cannot find such a preset.
    const auto invalid = make ("<Preset/>");
    EXPECT_FALSE (invalid == invalid) << "an invalid preset equals nothing, not even itself";
}

TEST (Preset, MovesKeepTheStateAndExtraInformation)
{
    // Version 1.0.9 differs from the 1.3.0 that is reported when none was read, so a move that
    // dropped the version would show.
    auto original = fromText (R"(<Preset name="A" plugin="Thrum" vendor="V" version="1.0.9"><g/><extra_info k="v"/></Preset>)");
    const Preset moved { std::move (original) };
    ASSERT_TRUE (moved.isValid());
    EXPECT_EQ (moved.getExtraInfo().getStringAttribute ("k"), "v");
    EXPECT_EQ (moved.getVersion(), ferrox::Version (1, 0, 9));
}

//==============================================================================
TEST (Preset, AFailedWriteReportsFailureAndLeavesTheOldFile)
{
    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("Keep.ferxpreset");
    Preset small { "Keep", "User", *parse ("<s/>") };
    ASSERT_TRUE (small.toFile (file));
    // Compared twice below, after the write that is cut short and after the attempt with an
    // invalid preset.
    juce::MemoryBlock before;
    file.loadFileAsData (before);

    // A state far larger than the file size limit set below: the write stops
    // short, which must neither replace the old file nor count as saved.
    auto big = std::make_unique<juce::XmlElement> ("s");
    // Each child needs at least the 10 characters of <p v="0"/>, so 2000 of them take 20,000 bytes
    // or more against a limit of 4096.
    for (int i = 0; i < 2000; ++i)
        big->createNewChildElement ("p")->setAttribute ("v", i);
    Preset large { "Keep", "User", *big };

    rlimit previous {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &previous), 0);
    // By default SIGXFSZ ends the process when a write crosses the limit. Ignored, the write
    // returns an error that toFile() can report, so this has to come before the limit is set.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    // Only the soft limit is lowered; with the hard limit untouched, the old value can be set
    // again without special rights.
    limited.rlim_cur = 4096;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);
    // The result is kept and checked later because the limit also holds for files the test program
    // itself writes, such as a report.
    const auto saved = large.toFile (file);
    // The limit goes back before the handler, so the low limit is never in force together with the
    // default action.
    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_FALSE (saved);
    juce::MemoryBlock after;
    file.loadFileAsData (after);
    EXPECT_EQ (after, before);
    // Has to run before blocker is created below, which would be a second file in this folder.
    EXPECT_EQ (scratch.folder.findChildFiles (juce::File::findFiles, false).size(), 1) << "no temporary file is left behind";

    // A folder that cannot be made, and an invalid preset, are failures too.
    const auto blocker = scratch.folder.getChildFile ("blocker");
    // A plain file, so the folder Sub cannot be made beneath it and toFile() fails before there is
    // anything to write to.
    ASSERT_TRUE (blocker.create());
    EXPECT_FALSE (small.toFile (blocker.getChildFile ("Sub/Keep.ferxpreset")));

    Preset invalid { static_cast<const juce::XmlElement*> (nullptr) };
    EXPECT_FALSE (invalid.toFile (file));
    // The preset's own path does change: toFile() records the target even though it returns false.
    // A path from getPresetFile() therefore does not prove that a file was written.
    EXPECT_EQ (invalid.getPresetFile(), file);
    juce::MemoryBlock last;
    file.loadFileAsData (last);
    EXPECT_EQ (last, before) << "an invalid preset touches no file";
}
