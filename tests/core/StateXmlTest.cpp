#include <thrum/core/state/StateXml.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
using ferrox::readStateXml;

juce::MemoryBlock binaryOf (const char* utf8XmlText)
{
    juce::MemoryBlock data;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (juce::String::fromUTF8 (utf8XmlText)), data);
    return data;
}

/** A header that states `length` bytes of text, followed by the given bytes. */
juce::MemoryBlock withHeader (juce::uint32 length, const std::string& bytes)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) 0x21324356);
    out.writeInt ((int) length);
    out.write (bytes.data(), bytes.size());
    return out.getMemoryBlock();
}

std::unique_ptr<juce::XmlElement> read (const juce::MemoryBlock& data)
{
    return readStateXml (data.getData(), (int) data.getSize());
}
} // namespace

TEST (StateXml, ReadsWhatCopyXmlToBinaryWrites)
{
    const auto data = binaryOf ("<Parameters name=\"caf\xc3\xa9\"><PARAM id=\"gain\" value=\"0.5\"/></Parameters>");
    const auto xml = read (data);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("Parameters"));
    EXPECT_EQ (xml->getStringAttribute ("name"), juce::String::fromUTF8 ("caf\xc3\xa9"));
    EXPECT_EQ (xml->getChildByName ("PARAM")->getDoubleAttribute ("value"), 0.5);
}

TEST (StateXml, RejectsWhatIsNotAStateAndEndsTheTextWhereGetXmlFromBinaryDoes)
{
    const std::string text = "<S a=\"1\"/>";
    EXPECT_EQ (readStateXml (nullptr, 100), nullptr);
    EXPECT_EQ (read (juce::MemoryBlock ("<S a=\"1\"/>", 10)), nullptr) << "no header";
    EXPECT_EQ (read (withHeader (0, text)), nullptr) << "no stated text";
    EXPECT_EQ (read (withHeader (0x80000000u, text)), nullptr) << "a negative length";
    EXPECT_EQ (read (withHeader (4, text)), nullptr) << "text cut at the stated length";
    EXPECT_NE (read (withHeader (1000, text)), nullptr) << "a length past the end reads what is there";
    EXPECT_NE (read (withHeader ((juce::uint32) text.size() + 5, text + std::string ("\0<X", 3))), nullptr)
        << "the text ends at a zero byte";
}

TEST (StateXml, RejectsTextThatIsNotUtf8)
{
    // A three-byte sequence cut short at the end of the text (JUCE's parser
    // steps over the end of such text), a stray continuation byte, and a
    // lead byte followed by plain characters.
    for (const std::string bad : { std::string ("<S a=\"1\"/>\xef"), std::string ("<S a=\"\x80\"/>"),
                                   std::string ("<?xml version=\"1.0\"\xef\xef?><S/>") })
        EXPECT_EQ (read (withHeader ((juce::uint32) bad.size(), bad)), nullptr) << bad;
}

TEST (StateXml, RejectsMarkupJuceWouldNotWriteAndCannotParseSafely)
{
    // JUCE's parser loops forever on an instruction followed by text inside
    // an element, and expands the entities a document type declares.
    for (const std::string bad : { std::string ("<S>x<?y?>z</S>"),
                                   std::string ("<?xml version=\"1.0\"?><S a=\"1\"><?xml version=\"1.0\"?>text</S>"),
                                   std::string ("<!DOCTYPE S [<!ENTITY e \"<S/>\">]><S>&e;</S>"),
                                   std::string ("<S><!-- a comment --></S>"),
                                   std::string ("<S>text &#X"), std::string ("<S>&amp</S>"), std::string ("<S>a & b</S>"),
                                   std::string ("<?xml version=\"1.0\""),
                                   // Not well-formed: JUCE keeps both, and such a preset is not equal to its own copy.
                                   std::string ("<S><P id=\"drive\" value=\"0.6\" value=\"1.0\"/></S>") })
    {
        EXPECT_EQ (read (withHeader ((juce::uint32) bad.size(), bad)), nullptr) << bad;
        EXPECT_EQ (ferrox::parseStateXmlText (bad.data(), (int) bad.size()), nullptr) << bad;
    }

    // What JUCE writes, declaration included, still reads.
    const std::string good = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<S a=\"&lt;?&amp;\">x &lt;! y</S>";
    const auto xml = ferrox::parseStateXmlText (good.data(), (int) good.size());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("a"), "<?&");
}
