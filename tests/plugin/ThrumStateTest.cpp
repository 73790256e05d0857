// Thrum's project state: its container and root element, what a restore
// brings back, and which damaged states change nothing.
#include <thrum/core/Preset.h>
#include <thrum/core/state/NumberText.h>
#include <thrum/plugin/ThrumPlugin.h>
#include <thrum/graph/ProcessorChainStateHelper.h>
#include <thrum/presets/PresetManager.h>

#include <gtest/gtest.h>

namespace
{
// Unwraps the bytes a host would store, so tests inspect the same XML a project holds. JUCE hands
// back null when the bytes lack its header; the caller owns the tree and can edit it before
// passing it to restoreState.
std::unique_ptr<juce::XmlElement> saveState (Thrum& plugin)
{
    juce::MemoryBlock block;
    plugin.getStateInformation (block);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// The reverse of saveState: wraps the tree in JUCE's binary container and goes through the host's
// entry point, so an edited tree is read exactly as a saved project would be.
void restoreState (Thrum& plugin, const juce::XmlElement& root)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (root, block);
    plugin.setStateInformation (block.getData(), (int) block.getSize());
}

// Keeps document order, so comparing the result with a list checks the order of the children as
// well as their presence.
juce::StringArray childTags (const juce::XmlElement& xml)
{
    juce::StringArray tags;
    for (auto* child : xml.getChildIterator())
        tags.add (child->getTagName());
    return tags;
}

// The chain's input and output processors are not in this list; a graph with one gain between them
// gives just "Clean Gain".
juce::StringArray processorNames (Thrum& plugin)
{
    juce::StringArray names;
    for (const auto& p : plugin.getProcChain().getProcessors())
        names.add (p->getName());
    return names;
}

// Finds a parameter by its ID, or returns null. Callers use the result straight away, so the ID
// has to exist. Values read or set through it are normalised to 0..1.
juce::RangedAudioParameter* parameter (Thrum& plugin, const juce::String& id)
{
    for (auto* p : plugin.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->getParameterID() == id)
            return ranged;
    return nullptr;
}

/** Puts a Clean Gain between input and output as the board would, and turns the input gain up. */
void editGraphAndParameters (Thrum& plugin)
{
    auto& chain = plugin.getProcChain();
    auto& input = chain.getInputProcessor();
    // Fetches the first connection afresh on each pass, because removing one changes the list
    // being read. A connection left on this port would carry the input past the gain added below.
    while (input.getNumOutputConnections (0) > 0)
        chain.removeConnection (input.getOutputConnections (0).front());

    auto gain = chain.getProcStore().createProcByName ("Clean Gain");
    // The raw pointer is taken before the move, which empties the unique_ptr; the connections
    // below still need the processor's address. The chain must receive the processor before
    // anything is connected to it.
    auto* gainPtr = gain.get();
    chain.getProcStore().addProcessorCallback (std::move (gain));
    chain.addConnection ({ &input, 0, gainPtr, 0 });
    chain.addConnection ({ gainPtr, 0, &chain.getOutputProcessor(), 0 });
    // 0.8 is a normalised position, not decibels, so tests compare it with getValue().
    parameter (plugin, "in_gain")->setValueNotifyingHost (0.8f);
}

PresetManager& presetsOf (Thrum& plugin)
{
    return *dynamic_cast<PresetManager*> (plugin.getPresetManager());
}
} // namespace

TEST (ThrumState, TheContainerIsVC2WithOneLineOfXml)
{
    Thrum plugin;
    juce::MemoryBlock block;
    plugin.getStateInformation (block);

    // Nine bytes are the four-byte tag, the four-byte length and the closing zero, so a larger
    // block has some text. It is an assertion because the reads below index into the block.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String (static_cast<const char*> (block.getData()), 4), "VC2!");
    // Offsets here are in bits: 32 bits from bit 32 are bytes 4 to 7, lowest byte first. A text of
    // 100 bytes gives a block of 109, with the zero at index 108.
    const auto textSize = (size_t) block.getBitRange (32, 32);
    EXPECT_EQ (block.getSize(), 8 + textSize + 1);
    EXPECT_EQ (static_cast<const char*> (block.getData())[8 + textSize], 0);

    // The limit counts characters while textSize counts bytes. UTF-8 never has more characters
    // than bytes, so the whole text is read.
    const juce::String text (juce::CharPointer_UTF8 (static_cast<const char*> (block.getData()) + 8), textSize);
    EXPECT_TRUE (text.startsWith ("<?xml"));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
}

TEST (ThrumState, TheRootHoldsParametersGraphAndCurrentPresetInThatOrder)
{
    Thrum plugin;
    auto root = saveState (plugin);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "state");
    EXPECT_EQ (root->getStringAttribute ("state_plugin_version"), "1.3.0");
    EXPECT_EQ (childTags (*root), (juce::StringArray { "Parameters", "proc_chain", "Preset_State" }));

    const auto* presetState = root->getChildByName ("Preset_State");
    EXPECT_EQ (presetState->getStringAttribute ("preset_dirty"), "0");
    ASSERT_NE (presetState->getChildByName ("Preset"), nullptr);
    EXPECT_EQ (presetState->getChildByName ("Preset")->getStringAttribute ("name"), "Default");

    // The project keeps each processor's forwarding slot, unlike a preset.
    editGraphAndParameters (plugin);
    root = saveState (plugin);
    EXPECT_EQ (root->getChildByName ("Preset_State")->getStringAttribute ("preset_dirty"), "1");
    // XML tags cannot hold spaces, so "Clean Gain" is looked up as Clean_Gain. The slot attribute
    // sits on that element's first child, not on the element itself.
    EXPECT_TRUE (root->getChildByName ("proc_chain")->getChildByName ("Clean_Gain")->getFirstChildElement()->hasAttribute ("forwarding_params_slot_index"));
}

TEST (ThrumState, ARestoreBringsBackParametersGraphPresetAndDirtyFlagWithAnEmptyHistory)
{
    Thrum original;
    editGraphAndParameters (original);
    const auto saved = saveState (original);

    // A second instance is used so that whatever the checks find must have come from the saved
    // state.
    Thrum restored;
    restoreState (restored, *saved);

    EXPECT_EQ (processorNames (restored), juce::StringArray { "Clean Gain" });
    EXPECT_FLOAT_EQ (parameter (restored, "in_gain")->getValue(), 0.8f);
    ASSERT_NE (restored.getPresetManager()->getCurrentPreset(), nullptr);
    EXPECT_EQ (restored.getPresetManager()->getCurrentPreset()->getName(), "Default");
    EXPECT_TRUE (restored.getPresetManager()->getIsDirty());
    EXPECT_FALSE (restored.getUndoManager().canUndo());

    const auto again = saveState (restored);
    // Passing false makes attribute order count too, so saving again must reproduce the same tree.
    // Both texts are printed on a mismatch.
    EXPECT_TRUE (again->isEquivalentTo (saved.get(), false)) << again->toString() << "\n" << saved->toString();
}

// Zero or a missing attribute means unmodified and other integers mean modified; "7" shows that
// the flag is not merely compared with "1".
TEST (ThrumState, TheStoredDirtyFlagIsAnInteger)
{
    struct Case
    {
        const char* attribute; // nullptr: absent
        bool dirty;
    };

    for (const auto& c : { Case { nullptr, false }, Case { "0", false }, Case { "1", true }, Case { "7", true } })
    {
        SCOPED_TRACE (c.attribute == nullptr ? "absent" : c.attribute);
        Thrum plugin;
        auto root = saveState (plugin);
        auto* presetState = root->getChildByName ("Preset_State");
        presetState->removeAttribute ("preset_dirty");
        if (c.attribute != nullptr)
            presetState->setAttribute ("preset_dirty", c.attribute);

        // Starts from the opposite flag, so a restore that left it alone would fail: for "7" the
        // flag is first cleared and must come back set.
        plugin.getPresetManager()->setIsDirty (! c.dirty);
        restoreState (plugin, *root);
        EXPECT_EQ (plugin.getPresetManager()->getIsDirty(), c.dirty);
    }
}

/** Without the parameters or the graph nothing is restored, even with a stored preset. */
TEST (ThrumState, AnIncompleteRootChangesNothing)
{
    for (const auto* missing : { "Parameters", "proc_chain" })
    {
        SCOPED_TRACE (missing);
        Thrum source;
        // The edits make the source differ from a fresh plugin in graph, input gain and dirty
        // flag, so even a partly applied state would show in the comparison below.
        editGraphAndParameters (source);
        auto root = saveState (source);
        root->removeChildElement (root->getChildByName (missing), true);

        Thrum plugin;
        const auto before = saveState (plugin);
        restoreState (plugin, *root);
        EXPECT_TRUE (saveState (plugin)->isEquivalentTo (before.get(), false));
    }
}

/** A stored preset that is missing or not a valid preset is not applied: the default preset stands in. */
TEST (ThrumState, ABrokenStoredPresetFallsBackToTheDefault)
{
    // Builds a state with an edited graph whose stored preset is replaced by the given text; empty
    // text leaves no preset at all. Only the children of Preset_State are removed, so its
    // attributes stay.
    const auto withPresetChild = [] (const juce::String& presetText)
    {
        Thrum source;
        editGraphAndParameters (source);
        auto root = saveState (source);
        auto* presetState = root->getChildByName ("Preset_State");
        presetState->deleteAllChildElements();
        if (presetText.isNotEmpty())
            presetState->addChildElement (juce::parseXML (presetText).release());
        return root;
    };

    // In turn: no preset, a preset for this plugin without a proc_chain, and one that has a
    // proc_chain but names another plugin.
    for (const auto* text : { "", "<Preset name=\"Broken\" plugin=\"Thrum\" vendor=\"Someone\" version=\"1.3.0\"/>",
                              "<Preset name=\"Other\" plugin=\"SomethingElse\" vendor=\"V\" version=\"1.0.0\"><proc_chain/></Preset>" })
    {
        SCOPED_TRACE (text);
        Thrum plugin;
        restoreState (plugin, *withPresetChild (text));
        ASSERT_NE (plugin.getPresetManager()->getCurrentPreset(), nullptr);
        EXPECT_EQ (plugin.getPresetManager()->getCurrentPreset()->getName(), "Default");
        EXPECT_EQ (processorNames (plugin), juce::StringArray { "Clean Gain" }) << "the stored graph still loads";
    }
}

TEST (ThrumState, ARootWithoutAStoredPresetLoadsTheDefaultPreset)
{
    Thrum source;
    editGraphAndParameters (source);
    auto root = saveState (source);
    root->removeChildElement (root->getChildByName ("Preset_State"), true);

    Thrum plugin;
    auto& presets = presetsOf (plugin);
    // Takes the first preset not called "Default". The pointer refers to a preset the manager's
    // map owns, so it is only borrowed.
    const auto* hotCakes = [&presets]() -> const ferrox::Preset*
    {
        for (const auto& [key, preset] : presets.getPresetMap())
            if (preset->getName() != "Default")
                return preset.get();
        return nullptr;
    }();
    ASSERT_NE (hotCakes, nullptr);
    // A new plugin already has the default preset current, so another is loaded first; otherwise
    // the name check below would pass without the restore doing anything.
    presets.loadPreset (*hotCakes);

    restoreState (plugin, *root);
    EXPECT_EQ (presets.getCurrentPreset()->getName(), "Default");
    // The graph comes from the state's own proc_chain, even though the default preset becomes the
    // current one.
    EXPECT_EQ (processorNames (plugin), juce::StringArray { "Clean Gain" });
}

// A missing attribute and an empty one differ: the first reads as 1.0.1, the second as 0.0.0.
// Parts left out count as zero, so "1.2" becomes 1.2.0.
TEST (ThrumState, TheStateVersionIsReadLeniently)
{
    struct Case
    {
        const char* attribute; // nullptr: absent
        ferrox::Version expected;
    };

    for (const auto& c : { Case { nullptr, { 1, 0, 1 } }, Case { "", { 0, 0, 0 } }, Case { "1.2", { 1, 2, 0 } }, Case { "1.3.0", { 1, 3, 0 } } })
    {
        juce::XmlElement root ("state");
        if (c.attribute != nullptr)
            root.setAttribute ("state_plugin_version", c.attribute);
        EXPECT_EQ (ferrox::readStateVersion (root), c.expected) << (c.attribute == nullptr ? "absent" : c.attribute);
    }
}

/** Stored parameter values that are not finite numbers leave those parameters as they were. */
TEST (ThrumState, NonFiniteStoredParameterValuesAreLeftOut)
{
    Thrum plugin;
    auto* inGain = parameter (plugin, "in_gain");
    inGain->setValueNotifyingHost (0.3f);
    auto root = saveState (plugin);
    for (auto* param : root->getChildByName ("Parameters")->getChildIterator())
        if (param->getStringAttribute ("id") == "in_gain")
            param->setAttribute ("value", "nan");

    restoreState (plugin, *root);
    EXPECT_FLOAT_EQ (inGain->getValue(), 0.3f);
}

// Exponents far below the range read as zero and those far above as infinity. The test plants them
// in the parameter tree, a processor's position, its parameter and a circuit element.
TEST (ThrumState, NumbersWithOverflowingExponentsReadAsWhatTheyMean)
{
    // JUCE's number reader overflows on exponents beyond an int's range; a
    // state may hold them anywhere a number goes.
    Thrum plugin;
    auto* inGain = parameter (plugin, "in_gain");
    inGain->setValueNotifyingHost (0.3f);
    auto root = saveState (plugin);

    auto* parameters = root->getChildByName ("Parameters");
    parameters->setAttribute ("zoom_level", "1.2e-99999999999");
    for (auto* param : parameters->getChildIterator())
        if (param->getStringAttribute ("id") == "in_gain")
            param->setAttribute ("value", "1e99999999999");

    auto* graph = root->getChildByName ("proc_chain");
    // The saved graph is replaced by one hand-written processor, so each number the restore meets
    // there is known.
    graph->deleteAllChildElements();
    auto* drive = graph->createNewChildElement ("Tube_Screamer")->createNewChildElement ("Parameters");
    drive->setAttribute ("x_pos", "2.5e-77777777777");
    // An ordinary number beside the extreme one shows that the position is really read: the
    // expected point is (0, 0.25).
    drive->setAttribute ("y_pos", "0.25");
    auto* gain = drive->createNewChildElement ("PARAM");
    gain->setAttribute ("id", "gain");
    gain->setAttribute ("value", "5e-88888888888");
    drive->createNewChildElement ("circuit_elements")->setAttribute ("C2", "9.999999974752427e099999936253319e-11");

    restoreState (plugin, *root);

    // The global gain's value means infinity, which is no value: the current one stays.
    EXPECT_FLOAT_EQ (inGain->getValue(), 0.3f);
    EXPECT_EQ (ferrox::readNumber (plugin.paramTree.state.getProperty ("zoom_level").toString()), 0.0);

    ASSERT_EQ (processorNames (plugin), juce::StringArray { "Tube Screamer" });
    auto& processor = *plugin.getProcChain().getProcessors().front();
    EXPECT_EQ (processor.getPosition(), (juce::Point<float> { 0.0f, 0.25f }));
    // getValue() is normalised, so it is converted back to the parameter's own units before being
    // compared with the stored value, which reads as zero.
    EXPECT_EQ (processor.getVTS().getParameter ("gain")->convertFrom0to1 (processor.getVTS().getParameter ("gain")->getValue()), 0.0f);
    ASSERT_NE (processor.getNetlist(), nullptr);
    // Only finiteness is required of the circuit values, since the stored C2 text has two
    // exponents and is not a well-formed number.
    for (const auto& quantity : processor.getNetlist()->quantities)
        EXPECT_TRUE (std::isfinite (quantity.value.load())) << quantity.name;
}
