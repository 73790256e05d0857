#pragma once

#include <thrum/core/Rocket.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace ferrox
{
/**
    The oversampling combo box: its text is the real-time oversampling factor
    (with " / " and the offline factor when offline rendering differs), and
    its popup chooses the real-time factor and filter mode, and, in the
    submenu "Offline:", either to render like real time or a factor and mode
    of its own. The last line tells the latency the real-time choice adds.

    The menu keeps no choice of its own: every rebuild reads the parameters
    of the oversampling object again, so it follows automation, presets and
    undo. It rebuilds when one of the parameters changes (through its
    attachments) and after every prepare of the plug-in (posted to the
    message thread). Before the first prepare the box is empty.

    OSType is an oversampling object with the five parameter pointers
    (factorParam, modeParam, renderFactorParam, renderModeParam,
    renderLikeRealtimeParam), the rebuilt signal, the published choices
    (numChoices, latencyOfChoice) and the sample rate, like
    ferrox::VariableOversampling: those it reads may change under a prepare
    on the host's thread. Message thread only.
*/
template <typename OSType, typename ComboBoxType = juce::ComboBox>
class OversamplingMenu : public ComboBoxType
{
public:
    enum ColourIds
    {
        backgroundColourId = 0x2340002,
        textColourId = 0x2340003,
        outlineColourId = 0x2340004,
        accentColourId = 0x2340005,
    };

    /** Index of each parameter in the parameter and attachment slots. */
    enum ParameterSlot
    {
        realtimeFactor = 0,
        realtimeMode,
        offlineFactor,
        offlineMode,
        renderLikeRealtime,
        numParameterSlots,
    };

    OversamplingMenu (OSType& oversampling, juce::AudioProcessorValueTreeState& vts)
        : ComboBoxType (juce::String()),
          osManager (&oversampling)
    {
        this->setDescription ("Oversampling Menu");
        this->setColour (backgroundColourId, juce::Colour (0x00000000));
        this->setColour (textColourId, juce::Colours::white);
        this->setColour (outlineColourId, juce::Colours::white);
        this->setColour (accentColourId, juce::Colour (0xFFFFFF00));

        initialise (vts);
    }

    ~OversamplingMenu() override
    {
        preparedConnection.disconnect();
    }

    /** Copies the menu's colours to the box and rebuilds when the accent colour changed. */
    void updateColours()
    {
        this->setColour (juce::ComboBox::backgroundColourId, this->findColour (backgroundColourId));
        this->setColour (juce::ComboBox::textColourId, this->findColour (textColourId));
        this->setColour (juce::ComboBox::outlineColourId, this->findColour (outlineColourId));

        const auto accent = this->findColour (accentColourId);
        if (accent != accentColour)
        {
            accentColour = accent;
            generateComboBoxMenu();
        }
    }

    /** Rebuilds the items, the box text and the latency line from the parameters and the oversamplers. */
    virtual void generateComboBoxMenu()
    {
        this->clear (juce::dontSendNotification);

        if (osManager->numChoices() == 0)
            return;

        auto* rootMenu = this->getRootMenu();
        static constexpr const char* sectionNames[] = { "OS Factor", "Mode", "OS Factor", "Mode" };
        int realtimeItemId = 1;
        int offlineItemId = 1;
        juce::PopupMenu offlineMenu;

        const auto offlineOptions = parameters[offlineFactor] != nullptr;
        auto sameAsRealtime = false;
        if (offlineOptions)
        {
            sameAsRealtime = parameters[renderLikeRealtime] != nullptr && currentIndexOf (renderLikeRealtime) == 1;

            juce::PopupMenu::Item item ("Same as real-time");
            item.itemID = offlineItemId;
            item.colour = sameAsRealtime ? accentColour : juce::Colours::white;
            item.action = [this]
            {
                setThroughAttachment (renderLikeRealtime, 1.0f);
                generateComboBoxMenu();
            };
            offlineMenu.addItem (std::move (item));
            realtimeItemId = 2;
        }

        juce::String realtimeFactorText;
        juce::String offlineFactorText;
        for (int slot = realtimeFactor; slot <= offlineMode; ++slot)
        {
            auto* param = parameters[(size_t) slot];
            if (param == nullptr)
                continue;

            const auto isOffline = slot >= offlineFactor;
            auto& target = isOffline ? offlineMenu : *rootMenu;
            auto& itemId = isOffline ? offlineItemId : realtimeItemId;
            target.addSectionHeader (sectionNames[slot]);

            const auto current = currentIndexOf (slot);
            const auto choices = param->getAllValueStrings();
            for (int choice = 0; choice < choices.size(); ++choice)
            {
                const auto selected = choice == current && ! (isOffline && sameAsRealtime);

                juce::PopupMenu::Item item (choices[choice]);
                item.itemID = itemId++;
                item.colour = selected ? accentColour : juce::Colours::white;
                item.action = [this, slot, choice, isOffline]
                {
                    if (isOffline)
                        setThroughAttachment (renderLikeRealtime, 0.0f);
                    setThroughAttachment (slot, (float) choice);
                    generateComboBoxMenu();
                };
                target.addItem (std::move (item));

                if (selected && slot == realtimeFactor)
                    realtimeFactorText = choices[choice];
                if (selected && slot == offlineFactor)
                    offlineFactorText = choices[choice];
            }
        }

        auto boxText = realtimeFactorText;
        if (offlineOptions && ! sameAsRealtime)
            boxText << " / " << offlineFactorText;
        this->setText (boxText, juce::dontSendNotification);

        if (offlineOptions)
        {
            rootMenu->addSeparator();
            rootMenu->addSubMenu ("Offline:", offlineMenu, true);
        }

        rootMenu->addSectionHeader ("Oversampling Latency: " + juce::String (getLatencyMilliseconds(), 3) + " ms");
    }

    /** The latency in milliseconds of the oversampler that the real-time factor and mode select. */
    float getLatencyMilliseconds() const
    {
        const auto numChoices = osManager->numChoices();
        const auto numFactors = parameters[realtimeFactor] != nullptr ? parameters[realtimeFactor]->getNumSteps() : 0;
        auto index = juce::jmax (0, currentIndexOf (realtimeFactor)) + juce::jmax (0, currentIndexOf (realtimeMode)) * numFactors;
        if (index < 0 || index >= numChoices)
            index = osManager->getCurrentIndex();
        if (index < 0 || index >= numChoices)
            return 0.0f;

        const auto latencySamples = (float) osManager->latencyOfChoice (index);
        return latencySamples / osManager->getSampleRate() * 1000.0f;
    }

    /** The parameter in a slot, or null when the oversampling object has none. */
    juce::RangedAudioParameter* getParameter (int slot) const noexcept { return parameters[(size_t) slot]; }

private:
    void initialise (juce::AudioProcessorValueTreeState& vts)
    {
        parameters = { osManager->factorParam, osManager->modeParam, osManager->renderFactorParam,
                       osManager->renderModeParam, osManager->renderLikeRealtimeParam };

        for (size_t slot = 0; slot < parameters.size(); ++slot)
        {
            if (parameters[slot] == nullptr)
                continue;

            attachments[slot] = std::make_unique<juce::ParameterAttachment> (*parameters[slot],
                                                                             [this] (float) { generateComboBoxMenu(); },
                                                                             vts.undoManager);
        }

        // The plug-in prepares on whatever thread the host chooses: the rebuild
        // is posted, and skipped when the menu has gone in the meantime.
        preparedConnection.disconnect();
        preparedConnection = osManager->rebuilt.connect ([safeThis = juce::Component::SafePointer<OversamplingMenu> (this)]
        {
            juce::MessageManager::callAsync ([safeThis]
            {
                if (auto* menu = safeThis.getComponent())
                    menu->generateComboBoxMenu();
            });
        });
    }

    /** The parameter's current choice (its plain value truncated), -1 when it is missing. */
    int currentIndexOf (int slot) const
    {
        auto* param = parameters[(size_t) slot];
        if (param == nullptr)
            return -1;
        return (int) param->convertFrom0to1 (param->getValue());
    }

    /** One complete, undoable gesture (none when the value does not change). */
    void setThroughAttachment (int slot, float plainValue)
    {
        if (auto& attachment = attachments[(size_t) slot])
            attachment->setValueAsCompleteGesture (plainValue);
    }

    juce::Colour accentColour { 0x00000000 };
    std::array<std::unique_ptr<juce::ParameterAttachment>, numParameterSlots> attachments;
    std::array<juce::RangedAudioParameter*, numParameterSlots> parameters {};
    OSType* osManager = nullptr;
    rocket::connection preparedConnection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OversamplingMenu)
};
} // namespace ferrox
