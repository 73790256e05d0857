#pragma once

#include <thrum/core/gui/TitleComp.h>
#include <thrum/gui/InfoComp.h>

#include <memory>

class Thrum;

/**
    The band along the top of the editor window: the product name on the
    left and the information strip (platform, format, version, maker's link)
    on the right.
*/
class TitleBar : public juce::Component
{
public:
    explicit TitleBar (Thrum& plugin);
    ~TitleBar() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    using InfoStrip = ferrox::InfoComp<Thrum, ferrox::StandardInfoProvider>;

    [[nodiscard]] ferrox::TitleComp& getTitle() noexcept { return title; }
    [[nodiscard]] InfoStrip& getInfoStrip() noexcept { return *infoComp; }

    static constexpr juce::uint32 backgroundColour = 0x3A000000;
    static constexpr juce::uint32 titleColour = 0xFFD0592C;
    static constexpr juce::uint32 infoColour = 0xFFC8D02C;

private:
    ferrox::TitleComp title;
    std::unique_ptr<InfoStrip> infoComp;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TitleBar)
};
