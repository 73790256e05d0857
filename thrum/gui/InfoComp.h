#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ferrox
{
/** The platform, processor and version texts of the title bar's information strip. */
struct StandardInfoProvider
{
    /** The operating system and word size, e.g. "Linux64". */
    static juce::String getPlatformString();

    /** The processor maker, e.g. "Intel" or "AMD". */
    static juce::String getProcessorString();

    /** The plug-in's version, e.g. "1.3.0". */
    static juce::String getVersionString();

    /** The maker's web site behind the strip's link. */
    static juce::String getManufacturerURL();
};

/**
    One line of text about the running plug-in: platform, plug-in format,
    version and a link to the maker's web site ("... ~ DSP by ferrox"). The
    font shrinks to fit the line into the component's width; the link is
    placed right after the text by each paint.
*/
template <typename ProcessorType, typename InfoProvider>
class InfoComp : public juce::Component
{
public:
    enum ColourIDs
    {
        text1ColourID = 0, ///< platform, format and "~ DSP by "
        text2ColourID = 1, ///< version and link
    };

    explicit InfoComp (ProcessorType& processor)
        : proc (processor),
          linkButton ("ferrox", juce::URL (InfoProvider::getManufacturerURL()))
    {
        setColour (text1ColourID, juce::Colour (0xFF808080));
        setColour (text2ColourID, juce::Colours::white);
        addAndMakeVisible (linkButton);
    }

    ~InfoComp() override = default;

    /** The four pieces of the line, in drawing order. */
    juce::StringArray getTextPieces() const
    {
        return { InfoProvider::getPlatformString() + "-" + InfoProvider::getProcessorString() + ", ",
                 proc.getWrapperTypeName() + ", ",
                 "v" + InfoProvider::getVersionString() + " ",
                 "~ DSP by " };
    }

    void paint (juce::Graphics& g) override
    {
        const auto pieces = getTextPieces();
        const auto width = getWidth();
        const auto height = getHeight();

        auto fontHeight = juce::jmin (20.0f, (float) height);
        const auto lineWidth = juce::Font (fontHeight).getStringWidthFloat (pieces.joinIntoString ({}) + linkButton.getButtonText());
        if (lineWidth > (float) (width - 10))
            fontHeight *= (float) (width - 10) / lineWidth;

        const juce::Font font (fontHeight);
        currentFont = font;
        g.setFont (font);

        const juce::Colour colours[] = { findColour (text1ColourID), findColour (text1ColourID), findColour (text2ColourID), findColour (text1ColourID) };
        int x = 0;
        for (int i = 0; i < pieces.size(); ++i)
        {
            const auto pieceWidth = juce::jmin ((int) std::ceil (font.getStringWidthFloat (pieces[i])), juce::jmax (0, width - x));
            g.setColour (colours[i]);
            g.drawFittedText (pieces[i], x, 0, pieceWidth, height, juce::Justification::left, 1);
            x += pieceWidth;
        }

        linkPosition = x - 2;
        linkButton.setFont (font, false, juce::Justification::left);
        linkButton.setColour (juce::HyperlinkButton::textColourId, findColour (text2ColourID));
        resized();
    }

    void resized() override
    {
        linkButton.setBounds (linkPosition, 0, 100, getHeight());
    }

    [[nodiscard]] juce::HyperlinkButton& getLinkButton() noexcept { return linkButton; }
    [[nodiscard]] int getLinkPosition() const noexcept { return linkPosition; }

    /** The font of the last paint. */
    [[nodiscard]] const juce::Font& getFont() const noexcept { return currentFont; }

private:
    ProcessorType& proc;
    juce::HyperlinkButton linkButton;
    int linkPosition = 0;
    juce::Font currentFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoComp)
};
} // namespace ferrox
