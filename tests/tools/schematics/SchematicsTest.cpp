/*
 * Guards the circuit drawings at three levels: the committed SVG files must equal what the
 * generator writes, the copies embedded in the binary must parse and show the names of their
 * netlists, and the generator and its drawing sheet must refuse faulty input. The source list ties
 * these together by giving each drawing its file name, processor name and layout function.
 * Embedded drawings go through JUCE's XML and SVG parsers, and the texts found are gathered with
 * their positions. A changed layout therefore needs its drawing generated and committed again, or
 * the first test fails.
 */
#include <tools/schematics/Circuits.h>
#include <tools/schematics/ElementTables.h>

#include <support/TemporaryFolder.h>

#include <BinaryData.h>
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <thrum/processors/ProcessorRegistry.h>

#include <algorithm>
#include <map>
#include <set>

namespace
{
using namespace schematic;

const juce::File committedFolder { FERROX_SCHEMATICS_DIR };

const SchematicSource& sourceOf (const std::string& fileName)
{
    const auto& sources = getSchematicSources();
    const auto found = std::find_if (sources.begin(), sources.end(), [&] (const SchematicSource& s) { return fileName == s.fileName; });
    if (found == sources.end())
        throw std::invalid_argument ("no schematic " + fileName);
    return *found;
}

// createStringFromData recognises the UTF-8 byte order mark at the start of the drawings and drops
// it before parsing. Malformed XML gives a null pointer.
std::unique_ptr<juce::XmlElement> parseXml (const char* data, int size)
{
    return juce::parseXML (juce::String::createStringFromData (data, size));
}

// Filled in stages by parseEmbedded: a missing resource leaves everything empty, bad XML leaves
// both pointers null, and texts exist only when there is a drawable. Tests must check the pointers
// before they use the rest.
struct ParsedDrawing
{
    std::unique_ptr<juce::XmlElement> xml;
    std::unique_ptr<juce::Drawable> drawable;
    // A multiset, because repeated labels count: the phaser drawing shows "R6" once for each of
    // its four stages.
    std::multiset<std::string> texts;
    std::vector<std::pair<std::string, juce::Rectangle<float>>> textBoxes; ///< as laid out with this system's font
};

/** Every text the parsed drawing shows, once per appearance, with where it lands. */
void collectTexts (const juce::Component& component, ParsedDrawing& parsed)
{
    if (const auto* text = dynamic_cast<const juce::DrawableText*> (&component))
    {
        parsed.texts.insert (text->getText().toStdString());
        // The inner call gives a parallelogram, since a text may be rotated; the outer one turns
        // it into the upright rectangle around it, which the overlap test needs.
        parsed.textBoxes.emplace_back (text->getText().toStdString(), text->getBoundingBox().getBoundingBox());
    }
    // SVG groups become nested components, so texts can lie at any depth.
    for (const auto* child : component.getChildren())
        collectTexts (*child, parsed);
}

/** The embedded copy of a drawing, parsed as the netlist viewer's SVG reader sees it. */
ParsedDrawing parseEmbedded (const std::string& fileName)
{
    ParsedDrawing parsed;
    int size = 0;
    // Looks the drawing up by its resource name, which resourceNameOf derives from the file name,
    // and fills in size. An unknown name gives a null pointer, and the result is then returned
    // empty.
    const auto* data = BinaryData::getNamedResource (resourceNameOf (fileName).c_str(), size);
    if (data == nullptr)
        return parsed;
    parsed.xml = parseXml (data, size);
    if (parsed.xml != nullptr)
        parsed.drawable = juce::Drawable::createFromSVG (*parsed.xml);
    if (parsed.drawable != nullptr)
        collectTexts (*parsed.drawable, parsed);
    return parsed;
}

} // namespace

TEST (Schematics, RerunningTheGeneratorReproducesTheCommittedDrawings)
{
    const ferrox::test::TemporaryFolder temporary { "schematics" };
    const auto written = writeSchematics (temporary.folder.getFullPathName().toStdString());
    // Checked first, because the loop below compares only the files reported as written: a skipped
    // drawing would otherwise go unnoticed.
    ASSERT_EQ (written.size(), getSchematicSources().size());

    for (const auto& path : written)
    {
        const juce::File drawn (path);
        const auto committed = committedFolder.getChildFile (drawn.getFileName());
        juce::MemoryBlock drawnBytes, committedBytes;
        ASSERT_TRUE (drawn.loadFileAsData (drawnBytes)) << path;
        ASSERT_TRUE (committed.loadFileAsData (committedBytes)) << committed.getFullPathName() << " is not committed";
        EXPECT_TRUE (drawnBytes == committedBytes) << drawn.getFileName() << " differs from what the generator writes";
    }

    // Every committed drawing is one the generator makes, so none is edited by hand and forgotten.
    for (const auto& file : committedFolder.findChildFiles (juce::File::findFiles, false, "*.svg"))
        EXPECT_NO_THROW (sourceOf (file.getFileName().toStdString())) << file.getFileName() << " has no layout";
}

TEST (Schematics, EveryEmbeddedDrawingParsesAndLabelsEveryNameOfItsNetlist)
{
    for (const auto& source : getSchematicSources())
    {
        SCOPED_TRACE (source.fileName);
        int size = 0;
        const auto* data = BinaryData::getNamedResource (resourceNameOf (source.fileName).c_str(), size);
        ASSERT_NE (data, nullptr);
        // The UTF-8 byte order mark must survive embedding.
        EXPECT_EQ (std::string (data, 3), "\xef\xbb\xbf");

        const auto parsed = parseEmbedded (source.fileName);
        ASSERT_NE (parsed.drawable, nullptr);
        // The expected names come from the same element table the generator uses, so a part added
        // to a netlist must appear in its drawing too. A source without a usable table throws here
        // and fails the test.
        for (const auto& element : findElementTable (source.processorName, resourceNameOf (source.fileName)))
            EXPECT_GT (parsed.texts.count (element.name), 0u) << element.name << " is not shown";

        // The viewer sizes its window from the parsed drawing: it must be the layout's canvas.
        const auto sheet = source.layout();
        EXPECT_EQ (parsed.drawable->getWidth(), sheet.getWidth());
        EXPECT_EQ (parsed.drawable->getHeight(), sheet.getHeight());

        // Set in a real font, the texts stay on the canvas and apart (touching is allowed).
        const juce::Rectangle<float> canvas (0.0f, 0.0f, (float) sheet.getWidth(), (float) sheet.getHeight());
        for (size_t i = 0; i < parsed.textBoxes.size(); ++i)
        {
            // These boxes come from the font of the machine running the test, so the result can
            // differ between systems, unlike the generated bytes.
            const auto& [text, box] = parsed.textBoxes[i];
            EXPECT_TRUE (canvas.contains (box)) << text << " leaves the canvas";
            // Starting at i + 1 visits each pair once and keeps a text from being compared with
            // itself. Each box shrinks by 0.5 on every side, so two boxes may share an edge or
            // overlap by up to one unit: one ending at x = 50 and one starting at 49.5 still pass.
            for (size_t j = i + 1; j < parsed.textBoxes.size(); ++j)
                EXPECT_FALSE (box.reduced (0.5f).intersects (parsed.textBoxes[j].second.reduced (0.5f)))
                    << text << " overlaps " << parsed.textBoxes[j].first;
        }
    }
}

TEST (Schematics, DrawingsShowTheLabelsOfTheirCircuits)
{
    // The netlist names and the fixed parts each drawing promises: pots, diodes, supplies, transistors.
    const std::map<std::string, std::vector<std::string>> labels {
        { "bass_cleaner_schematic.svg", { "C3", "C4", "R4", "R_clean" } },
        { "bassman_tone_schematic.svg", { "C1", "C2", "C3", "R4", "R_treble", "R_bass", "R_mid" } },
        { "baxandall_eq_schematic.svg", { "Ca", "Cb", "Cc", "Cd", "Ce", "Ra", "Rb", "Rc", "Rd", "Re", "RL", "R_treble", "R_bass" } },
        { "centaur_schematic.svg", { "R1", "R2", "R5", "R6", "R7", "R8", "R9", "R10", "R11", "R12", "R13", "R15", "R16", "R18", "R19", "R20",
                                     "C1", "C3", "C4", "C5", "C6", "C7", "C8", "C9", "C10", "C11", "C12", "C13", "C16", "D1/D2", "SUM" } },
        { "cry_baby_schematic.svg", { "R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8", "R9", "R10", "C1", "C2", "C3", "C4", "C5", "L1", "Q1",
                                      "Q2", "R_pedal", "+9V" } },
        { "expandora_schematic.svg", { "R4", "R5", "R6", "R7", "R8", "C5", "C6", "C8", "C9", "C10", "R_cell", "R_drive", "D1/D2" } },
        { "hot_cake_schematic.svg", { "C1", "R2", "R1", "+4.9V", "C2", "R_drive", "R3", "R5", "R6", "C6", "R_presence", "C7", "R7",
                                      "C_lowcut", "R_level" } },
        { "king_of_tone_schematic.svg", { "R12", "R11", "R10", "+4.5V", "C7", "R9", "R_drive", "R6", "C6", "C5", "R7", "R8", "C4", "R4",
                                          "C3" } },
        { "muff_tone_schematic.svg", { "R5", "R_mids", "R8", "R_tone", "C8", "C9" } },
        { "mxr_distortion_schematic.svg", { "C1", "R1", "C2", "R2", "R4", "R_dist", "C3", "R5", "C4", "C5", "D1/D2", "RL", "+4.5V" } },
        { "phase90_schematic.svg", { "R6", "C1", "R_feedback" } },
        { "proco_rat_schematic.svg", { "C1", "R3", "R2", "+4.5V", "C2", "R4", "C5", "R5", "C6", "R_dist", "C4", "R6", "C7", "D1/D2" } },
        { "treble_booster_schematic.svg", { "RL", "R21", "R22", "R23", "R24", "C14", "R_treble" } },
        { "tube_screamer_drive_schematic.svg", { "C2", "R5", "R4", "C3", "R_gain", "C4", "D1/D2" } },
        { "tube_screamer_tone_schematic.svg", { "R7", "C5", "R_toneA", "R_toneB", "R8", "C6", "R11", "R12", "C7", "R9" } },
        { "zen_drive_schematic.svg", { "C5", "R_voice", "R_gain", "C4", "RL", "+4.5V", "R4", "C3", "D1/D2" } },
    };
    // A drawing added to the sources needs an entry above, or the test stops here.
    ASSERT_EQ (labels.size(), getSchematicSources().size());

    for (const auto& [fileName, expected] : labels)
    {
        SCOPED_TRACE (fileName);
        const auto parsed = parseEmbedded (fileName);
        ASSERT_NE (parsed.drawable, nullptr);
        // Looks for the label as a complete text, so "R1" is not satisfied by "R10".
        for (const auto& label : expected)
            EXPECT_GT (parsed.texts.count (label), 0u) << label;
    }
}

TEST (Schematics, PhaserDrawingIs760By280WithEachStagesParts)
{
    const auto parsed = parseEmbedded ("phase90_schematic.svg");
    ASSERT_NE (parsed.xml, nullptr);
    ASSERT_NE (parsed.drawable, nullptr);
    EXPECT_EQ (parsed.xml->getStringAttribute ("viewBox"), "0 0 760 280");
    EXPECT_EQ (parsed.drawable->getWidth(), 760);
    EXPECT_EQ (parsed.drawable->getHeight(), 280);
    // Exact counts, where the general tests ask for at least one: each of the four stages must
    // show its own resistor and capacitor, while the feedback resistor appears once.
    EXPECT_EQ (parsed.texts.count ("R6"), 4u);
    EXPECT_EQ (parsed.texts.count ("C1"), 4u);
    EXPECT_EQ (parsed.texts.count ("R_feedback"), 1u);
}

TEST (SchematicGenerator, RefusesADrawingThatMissesOrMisdrawsANetlistName)
{
    // Draws the five parts of the Tube Screamer drive netlist one below the other, with two faults
    // to choose from: another symbol for R4, or C4 left out. All else stays valid, so a refusal
    // can be traced to the chosen fault.
    const auto drawing = [] (Symbol r4Symbol, bool withC4)
    {
        Sheet s (200, 220);
        int y = 30;
        for (const auto* name : { "R4", "R5", "C2", "C3", "C4" })
        {
            if (std::string (name) == "C4" && ! withC4)
                continue;
            s.point (std::string (name) + "a", 20, y);
            s.point (std::string (name) + "b", 120, y);
            // R4 takes the symbol under test; the other parts get theirs from the first letter of
            // their name.
            const auto symbol = std::string (name) == "R4" ? r4Symbol : name[0] == 'R' ? Symbol::resistor : Symbol::capacitor;
            s.part (symbol, name, std::string (name) + "a", std::string (name) + "b");
            // Rows stand at y = 30, 65, 100, 135 and 170, within the sheet's height of 220.
            y += 35;
        }
        return s;
    };

    // Static, so that the lambdas below can return them without capturing anything.
    static Sheet missing = drawing (Symbol::resistor, false);
    static Sheet misdrawn = drawing (Symbol::capacitor, true);
    // A variable resistor is a valid symbol for R4, as the last expectation shows; a capacitor is
    // not.
    static Sheet complete = drawing (Symbol::variableResistor, true);

    const SchematicSource withoutC4 { "tube_screamer_drive_schematic.svg", "Tube Screamer", [] { return missing; } };
    const SchematicSource r4AsCapacitor { "tube_screamer_drive_schematic.svg", "Tube Screamer", [] { return misdrawn; } };
    const SchematicSource everything { "tube_screamer_drive_schematic.svg", "Tube Screamer", [] { return complete; } };

    // Turns the outcome into text: the message of a std::runtime_error, or an empty string if the
    // drawing was accepted. Other exceptions pass through and fail the test.
    const auto faultOf = [] (const SchematicSource& source) -> std::string
    {
        try
        {
            drawSchematic (source);
        }
        catch (const std::runtime_error& e)
        {
            return e.what();
        }
        return {};
    };
    // The message must name the part at fault, not merely report a failure.
    EXPECT_NE (faultOf (withoutC4).find ("C4"), std::string::npos) << faultOf (withoutC4);
    EXPECT_NE (faultOf (r4AsCapacitor).find ("R4"), std::string::npos) << faultOf (r4AsCapacitor);
    EXPECT_EQ (faultOf (everything), "");
}

TEST (SchematicGenerator, TakesEachElementTableFromExactlyOnePlace)
{
    const auto names = [] (const std::vector<Element>& elements)
    {
        std::vector<std::string> out;
        for (const auto& e : elements)
            out.push_back (e.name);
        return out;
    };

    // A built processor: its own netlist, in its order.
    const auto fromProcessor = findElementTable ("Tube Screamer", "tube_screamer_drive_schematic_svg", {});
    // The order is compared as well, and the next line relies on it: index 2 is C2, a capacitor.
    EXPECT_EQ (names (fromProcessor), (std::vector<std::string> { "R4", "R5", "C2", "C3", "C4" }));
    EXPECT_EQ (fromProcessor[2].type, netlist::CircuitQuantity::Type::Capacitance);

    // A circuit still to be built: its pending table.
    const PendingNetlists future { { "Future Fuzz", { { "R1", 1000.0f, 10.0f, 1.0e6f, netlist::CircuitQuantity::Type::Resistance } } } };
    // The name "Future Fuzz" is not a registered processor, so the table passed in is the only
    // place the element can come from.
    EXPECT_EQ (names (findElementTable ("Future Fuzz", "future_fuzz_schematic_svg", future)), (std::vector<std::string> { "R1" }));

    // Both, neither, or a processor that shows another drawing: refused.
    const PendingNetlists stale { { "Tube Screamer", {} } };
    // In turn: a built processor that still has a pending table, a name found in neither place,
    // and a built processor asked for a drawing that is not its own.
    EXPECT_THROW (findElementTable ("Tube Screamer", "tube_screamer_drive_schematic_svg", stale), std::runtime_error);
    EXPECT_THROW (findElementTable ("Future Fuzz", "future_fuzz_schematic_svg", {}), std::runtime_error);
    EXPECT_THROW (findElementTable ("Tube Screamer", "zen_drive_schematic_svg", {}), std::runtime_error);

    // Every pending table is drawn, and belongs to a processor that is not built yet.
    for (const auto& [processorName, table] : getPendingNetlists())
    {
        const auto& sources = getSchematicSources();
        EXPECT_TRUE (std::any_of (sources.begin(), sources.end(), [&] (const SchematicSource& s) { return processorName == s.processorName; }))
            << processorName;
        // Building a processor therefore means removing its pending table in the same change; if
        // both remained, findElementTable would refuse the name, as the stale case above shows.
        EXPECT_EQ (getProcessorRegistry().count (juce::String (processorName)), 0u) << processorName << " is built";
    }
}

TEST (SchematicSheet, JunctionDotsStandWhereThreeOrMoreConnectionsMeet)
{
    Sheet s (200, 120);
    s.point ("a", 10, 10);
    s.point ("corner", 100, 10);
    s.point ("down", 100, 100);
    s.point ("tee", 50, 10);
    s.point ("teeDown", 50, 100);
    s.point ("b", 150, 50);
    s.point ("c", 150, 80);
    // The line from (10, 10) to (100, 10) runs through "tee" at (50, 10), although that point is
    // not listed in the wire.
    s.wire ({ "a", "corner", "down" }); // passes straight through "tee"
    s.wire ({ "tee", "teeDown" });
    const auto svg = s.toSvg();

    // Searches for the exact text of a dot's SVG element. If that text changes in the generator,
    // the EXPECT_FALSE checks would pass without testing anything; the EXPECT_TRUE check is what
    // shows that the pattern still matches.
    const auto dotAt = [&] (int x, int y)
    { return svg.find ("<circle cx=\"" + std::to_string (x) + "\" cy=\"" + std::to_string (y) + "\" r=\"3\" fill=\"black\"/>") != std::string::npos; };
    EXPECT_TRUE (dotAt (50, 10)) << "a wire ending on the middle of another is a junction";
    EXPECT_FALSE (dotAt (100, 10)) << "a corner is no junction";
    // The free ends of the wires have a single connection each, too few for a dot.
    EXPECT_FALSE (dotAt (10, 10));
    EXPECT_FALSE (dotAt (50, 100));

    // "a" at (10, 10) and "b" at (150, 50) differ in both coordinates, so the segment would be
    // slanted.
    EXPECT_THROW (s.wire ({ "a", "b" }), std::invalid_argument) << "wires run horizontally or vertically";
    // A lookup of an unknown point throws, and so does defining a name again, as on the next line.
    // A mistyped name in a layout thus fails at once.
    EXPECT_THROW (s.at ("nowhere"), std::invalid_argument);
    EXPECT_THROW (s.point ("a", 0, 0), std::invalid_argument);
    EXPECT_THROW (s.part (Symbol::resistor, "R1", "b", "c"), std::invalid_argument) << "30 units leave no room for a resistor and its leads";
    // The middle between "a" and "corner" is (55, 10), while "b" stands at x = 150, beyond the end
    // of the pot.
    EXPECT_THROW (s.pot ("P1", "a", "corner", "b"), std::invalid_argument) << "the wiper must stand beside the middle";
}

// Layout problems are returned as texts, not thrown, so one call can report several at once. The
// clean sheet comes first, to show that ordinary spacing raises no report.
TEST (SchematicSheet, LayoutProblemsNameCollidingAndStrayTexts)
{
    Sheet clean (300, 100);
    clean.point ("a", 20, 50);
    clean.point ("b", 120, 50);
    clean.point ("c", 220, 50);
    clean.part (Symbol::resistor, "R1", "a", "b");
    clean.part (Symbol::capacitor, "C1", "b", "c");
    EXPECT_TRUE (clean.findLayoutProblems().empty());

    // The resistors are 50 units long here, not 100 as above, so their long names, centred on
    // neighbouring parts, run into each other.
    Sheet crowded (300, 100);
    crowded.point ("a", 20, 50);
    crowded.point ("b", 70, 50);
    crowded.point ("c", 120, 50);
    crowded.part (Symbol::resistor, "R_long_name", "a", "b");
    crowded.part (Symbol::resistor, "R_other_name", "b", "c");
    // From x = 250 only 50 units remain to the edge at 300, too few for these 13 characters.
    crowded.note (250, 60, "too far right");
    const auto problems = crowded.findLayoutProblems();
    const auto mentions = [&] (const std::string& what)
    { return std::any_of (problems.begin(), problems.end(), [&] (const std::string& p) { return p.find (what) != std::string::npos; }); };
    EXPECT_TRUE (mentions ("\"R_long_name\" and \"R_other_name\" overlap"));
    EXPECT_TRUE (mentions ("\"too far right\" leaves the sheet"));

    Sheet crossing (300, 100);
    crossing.point ("a", 20, 50);
    crossing.point ("b", 120, 50);
    crossing.point ("top", 70, 20);
    crossing.point ("bottom", 70, 45);
    crossing.part (Symbol::resistor, "R1", "a", "b");
    // The wire comes down at x = 70, the middle of the resistor, and ends 5 units above its axis.
    // It touches no connection point but crosses the place of the label "R1".
    crossing.wire ({ "top", "bottom" });
    EXPECT_FALSE (crossing.findLayoutProblems().empty()) << "a wire through a label";
}
