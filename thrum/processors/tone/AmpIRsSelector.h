#pragma once

#include <thrum/core/GlobalPluginSettings.h>
#include <thrum/core/Rocket.h>
#include <thrum/core/gui/HostContextProvider.h>

#include "AmpIRFileTree.h"

#include <functional>
#include <memory>
#include <string_view>

class AmpIRs;

/**
    The "Amp IRs" editor's response selector: a box whose text is always the
    current response's name and whose menu offers the built-in responses, the
    files of the user IR folder (setting "user_ir_folder") in a "User:"
    sub-menu, "Load From File" and "Select User IRs Directory". The arrow keys
    and the wheel step through all of them in menu order.

    Every open selector follows the folder setting; choosing a folder in one
    rescans it in all of them. Message thread only: the setting's changes
    that arrive elsewhere are handed on to it.
*/
class AmpIRsSelector : public juce::ComboBox,
                       public rocket::trackable
{
public:
    static constexpr std::string_view userIRFolderSetting = "user_ir_folder";

    AmpIRsSelector (juce::AudioProcessorValueTreeState& vts, AmpIRs& irs, ferrox::HostContextProvider& hostContextProvider);
    ~AmpIRsSelector() override;

    void globalSettingChanged (std::string_view key);
    void refreshBox();
    void loadIRFromFile();
    void selectUserIRsDirectory();
    void previousIR();
    void nextIR();
    void loadUserIRs();

    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void visibilityChanged() override;
    bool keyPressed (const juce::KeyPress& key) override;

    [[nodiscard]] const AmpIRFileUtils::IRFileTree& getUserIRs() const noexcept { return userIRs; }

    /** What a file chooser is opened for. */
    struct ChooserRequest
    {
        juce::String title;
        juce::String wildcard;
        int flags = 0;
    };

    /** Receives the chosen files, none when cancelled; message thread. */
    using ChooserCallback = std::function<void (const juce::Array<juce::File>&)>;

    /**
        Opens a file chooser; by default the system's, asynchronously. Tests
        replace it to hand results to the callback themselves.
    */
    std::function<void (const ChooserRequest&, ChooserCallback)> launchChooser;

private:
    void showCurrentIR();
    void setIRIndex (int index);
    void loadUserIR (int leafIndex);
    void launchSystemChooser (const ChooserRequest& request, ChooserCallback callback);

    AmpIRs& irs;
    juce::AudioProcessorValueTreeState& vts;
    std::shared_ptr<juce::FileChooser> fileChooser;
    rocket::connection irChangedConnection;
    std::shared_ptr<ferrox::GlobalPluginSettings> pluginSettings;
    AmpIRFileUtils::IRFileTree userIRs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpIRsSelector)
};
