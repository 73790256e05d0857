#include "AmpIRs.h"
#include <thrum/graph/ProcessorStore.h>
#include "AmpIRsSelector.h"

#include <thrum/core/gui/ErrorMessageView.h>

namespace
{
const juce::String irTag { "ir" };
const juce::String gainTag { "gain" };
const juce::String mixTag { "mix" };

const juce::Identifier customNameAttribute { "ir_custom_name" };
const juce::Identifier customDataAttribute { "ir_custom_data" };
const juce::Identifier customFileAttribute { "ir_custom_file" };
const juce::Identifier legacyFileAttribute { "ir_file" };

/** States from this version on carry the custom response's bytes; older ones name a file. */
constexpr auto customDataVersion = ferrox::Version (1, 1, 4);

const juce::String loadFailureTitle { "Unable to load IR!" };

juce::String invalidStreamMessage (const juce::File& file)
{
    return "The following IR file was not valid: " + file.getFullPathName() + " (invalid stream)";
}

juce::String invalidFormatMessage (const juce::File& file)
{
    return "The following IR file was not valid: " + file.getFullPathName() + " (invalid format)";
}

juce::String readFailureMessage (const juce::File& file)
{
    return "Unable to read data from IR file: " + file.getFullPathName();
}

/**
    A custom file is kept whole in memory and in every saved state, so it is
    refused when it is very long for a cabinet or room response or larger
    than a few seconds of high-rate stereo audio would be; a response without
    a sample rate or without samples cannot be played at all.
*/
bool isWithinCustomIRLimits (const juce::AudioFormatReader& reader)
{
    return reader.sampleRate > 0.0 && reader.numChannels > 0 && reader.lengthInSamples > 0
           && (double) reader.lengthInSamples <= AmpIRs::maxCustomIRSeconds * reader.sampleRate;
}

/** Base64 takes four characters for every three bytes: longer texts cannot hold an acceptable file. */
constexpr int maxCustomIRBase64Length = (int) ((AmpIRs::maxCustomIRBytes + 2) / 3 * 4);

/** A path from a stored state, or no file when it is empty or not absolute on this system. */
juce::File fileFromStoredPath (const juce::String& path)
{
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File {};
}
} // namespace

const juce::StringArray& AmpIRs::getIRNames()
{
    static const juce::StringArray names { "Fender", "Marshall", "Bogner", "Bass", "Custom" };
    return names;
}

int AmpIRs::getCustomIRIndex()
{
    static const int customIndex = getIRNames().indexOf ("Custom");
    return customIndex;
}

AmpIRs::AmpIRs (juce::UndoManager* undoManager)
    : BaseProcessor ("Amp IRs", ferrox::tone::createIRProcessorLayout (getIRNames()), undoManager),
      irData (ferrox::tone::findEmbeddedIRs (juce::StringArray (getIRNames().begin(), getIRNames().size() - 1))), // all but "Custom"
      irPath (getConvolutionMessageQueue()),
      irChoice ([this] (int index) { loadBuiltInIR (index); })
{
    formatManager.registerBasicFormats();

    getVTS().addParameterListener (irTag, this);
    mixParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter (mixTag));
    gainParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter (gainTag));
    irParam = dynamic_cast<juce::AudioParameterChoice*> (getVTS().getParameter (irTag));
    jassert (mixParam != nullptr && gainParam != nullptr && irParam != nullptr);

    // Nobody else sees the processor yet, so the selection is made here and now
    // whichever thread constructs it.
    selectBuiltInIR ((int) getVTS().getRawParameterValue (irTag)->load());

    uiOptions.backgroundColour = juce::Colours::darkcyan.brighter (0.1f);
    uiOptions.powerColour = juce::Colours::red;
    uiOptions.description = "A collection of impulse responses from guitar cabinets.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

AmpIRs::~AmpIRs()
{
    getVTS().removeParameterListener (irTag, this);
    irChanged.clear();
}

//==============================================================================
void AmpIRs::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID != irTag)
        return;

    // Choosing "Custom" through the parameter never loads anything: a custom
    // response comes only from a file or a state.
    const auto index = (int) newValue;
    if (index < 0 || index >= getIRNames().size() - 1)
        return;

    // Possibly the audio thread: then the choice is only noted, and the load,
    // which builds the response, and the bookkeeping follow on the message thread.
    irChoice.choose (index);
}

void AmpIRs::selectBuiltInIR (int index)
{
    irChoice.forget(); // older than this choice
    loadBuiltInIR (index);
}

void AmpIRs::loadBuiltInIR (int index)
{
    const auto ir = irData.find (getIRNames()[index]);
    if (ir == irData.end())
        return;

    {
        const juce::ScopedLock lock (loadLock);
        currentName = getIRNames()[index];
        currentFile = juce::File {};
        customData.reset();
        currentIndex = index;
    }
    irChanged();

    const juce::ScopedLock lock (loadLock);
    irPath.loadEmbeddedIR (ir->second);
}

bool AmpIRs::getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider& hostContextProvider)
{
    components.add (std::make_unique<AmpIRsSelector> (getVTS(), *this, hostContextProvider));
    return false;
}

void AmpIRs::setIRParameterIndex (int index)
{
    irParam->setValueNotifyingHost (irParam->convertTo0to1 ((float) index));
}

//==============================================================================
void AmpIRs::loadIRFromStream (std::unique_ptr<juce::InputStream> stream, const juce::String& name,
                               const juce::File& file, juce::Component* parentComponent)
{
    if (stream == nullptr)
    {
        reportLoadFailure (invalidStreamMessage (file), parentComponent);
        return;
    }

    auto bytes = std::make_unique<juce::MemoryBlock>();
    const auto start = stream->getPosition();
    stream->readIntoMemoryBlock (*bytes, (ssize_t) maxCustomIRBytes + 1);
    stream->setPosition (start);

    if (bytes->getSize() > maxCustomIRBytes)
    {
        reportLoadFailure (invalidFormatMessage (file), parentComponent);
        return;
    }

    const std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (std::move (stream)));
    if (reader == nullptr || ! isWithinCustomIRLimits (*reader))
    {
        reportLoadFailure (invalidFormatMessage (file), parentComponent);
        return;
    }

    // A file of more than two channels gives its first two.
    const auto numChannels = reader->numChannels >= 2 ? 2 : 1;
    const auto numSamples = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> ir (numChannels, numSamples);
    if (! reader->read (ir.getArrayOfWritePointers(), numChannels, 0, numSamples))
    {
        reportLoadFailure (readFailureMessage (file), parentComponent);
        return;
    }

    const auto irRate = reader->sampleRate;
    {
        const juce::ScopedLock lock (loadLock);
        irChoice.forget();
        currentIndex = getCustomIRIndex();
        customData = std::move (bytes);
        const auto hasFile = file.getFullPathName().isNotEmpty();
        currentName = hasFile ? file.getFileNameWithoutExtension() : name;
        currentFile = hasFile ? file : juce::File {};
    }
    irChanged();

    setIRParameterIndex (getCustomIRIndex());

    const juce::ScopedLock lock (loadLock);
    irPath.loadIRBuffer (std::move (ir), irRate);
}

void AmpIRs::reportLoadFailure (const juce::String& message, juce::Component* parentComponent)
{
    ErrorMessageView::showErrorMessage (loadFailureTitle, message, "OK", parentComponent);
    fallBackToFirstIR();
}

//==============================================================================
juce::String AmpIRs::getCurrentIRName() const
{
    const juce::ScopedLock lock (loadLock);
    return currentName;
}

juce::File AmpIRs::getCurrentIRFile() const
{
    const juce::ScopedLock lock (loadLock);
    return currentFile;
}

int AmpIRs::getCurrentIRIndex() const
{
    const juce::ScopedLock lock (loadLock);
    return currentIndex;
}

//==============================================================================
void AmpIRs::prepare (double sampleRate, int samplesPerBlock)
{
    // The path rebuilds the response it holds (built-in or custom) for the
    // new rate from what it keeps at the response's own rate; nothing is
    // decoded again or logged, whichever thread prepares.
    irPath.prepare (sampleRate, samplesPerBlock);
}

void AmpIRs::processAudio (juce::AudioBuffer<float>& buffer)
{
    irPath.process (buffer, mixParam->getCurrentValue(), gainParam->getCurrentValue());
}

//==============================================================================
std::unique_ptr<juce::XmlElement> AmpIRs::toXML()
{
    auto xml = BaseProcessor::toXML();

    const juce::ScopedLock lock (loadLock);
    if (customData != nullptr)
    {
        xml->setAttribute (customNameAttribute, currentName);
        xml->setAttribute (customDataAttribute, juce::Base64::toBase64 (customData->getData(), customData->getSize()));
        if (currentFile != juce::File {})
            xml->setAttribute (customFileAttribute, currentFile.getFullPathName());
    }
    return xml;
}

void AmpIRs::fromXML (const juce::XmlElement* xml, const ferrox::Version& version, bool loadPosition)
{
    BaseProcessor::fromXML (xml, version, loadPosition);
    if (xml == nullptr || ! xml->hasTagName (getVTS().state.getType()))
        return;

    // The base keeps every attribute in the parameter tree; the custom
    // response is saved anew from what is loaded, never copied from there.
    for (const auto& attribute : { customNameAttribute, customDataAttribute, customFileAttribute, legacyFileAttribute })
        getVTS().state.removeProperty (attribute, nullptr);

    if (version >= customDataVersion)
        restoreCustomIR (*xml);
    else
        restoreLegacyIRFile (*xml);
}

std::optional<BaseProcessor::PlainValues> AmpIRs::storedFormForVersion (const ferrox::Version& version, PlainValues intended) const
{
    if (const auto ir = intended.find (irTag); version < customDataVersion && ir != intended.end() && (int) ir->second == getCustomIRIndex())
        return std::nullopt;
    return intended;
}

void AmpIRs::restoreCustomIR (const juce::XmlElement& xml)
{
    if (! xml.hasAttribute (customNameAttribute) || ! xml.hasAttribute (customDataAttribute))
        return;

    const auto name = xml.getStringAttribute (customNameAttribute);
    const auto file = fileFromStoredPath (xml.getStringAttribute (customFileAttribute));
    const auto text = xml.getStringAttribute (customDataAttribute);
    if (text.length() > maxCustomIRBase64Length)
    {
        reportLoadFailure (invalidFormatMessage (file), nullptr);
        return;
    }

    // Damaged text would leave partly decoded bytes, which might still read
    // as a (wrong) response and be saved again: nothing of it is kept.
    juce::MemoryOutputStream decoded ((size_t) text.length());
    if (! juce::Base64::convertFromBase64 (decoded, text))
    {
        reportLoadFailure (invalidFormatMessage (file), nullptr);
        return;
    }

    loadIRFromStream (std::make_unique<juce::MemoryInputStream> (decoded.getData(), decoded.getDataSize(), false), name, file, nullptr);
}

void AmpIRs::restoreLegacyIRFile (const juce::XmlElement& xml)
{
    const auto path = xml.getStringAttribute (legacyFileAttribute);
    if (path.isEmpty())
        return;

    // A named file that is gone loads nothing and says nothing; a "Custom"
    // choice would then be shown (and saved) while another response plays.
    const auto file = fileFromStoredPath (path);
    if (! file.existsAsFile())
    {
        if (irParam->getIndex() == getCustomIRIndex())
            fallBackToFirstIR();
        return;
    }

    // Older states only name a file, whose bytes go into every later save.
    juce::Logger::writeToLog ("Loading legacy IR file: " + file.getFullPathName());

    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (! stream->openedOk())
        stream.reset();
    loadIRFromStream (std::move (stream), {}, file, nullptr);
}

void AmpIRs::fallBackToFirstIR()
{
    // "ir" may be at 0 already, when its listener does not run again.
    setIRParameterIndex (0);
    if (currentIndex != 0)
        selectBuiltInIR (0);
}

FERROX_PROCESSOR_FACTORY (AmpIRs);
