#pragma once

#include "WindowInPlugin.h"

#include <thrum/core/CircuitQuantity.h>
#include <thrum/core/GlobalPluginSettings.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace netlist
{
/**
    Shows a circuit's schematic beside a table of its circuit quantities
    (component name and value with unit). Clicking a value lets the user type
    a new one with an SI prefix letter ("4.7k", "100n"); the entry is clamped
    to the quantity's limits and handed to the audio thread through the
    quantity's value and needs-update flag. Double-clicking a name resets the
    value to its default.

    The processor that owns the quantity list owns the viewer's window, so the
    list outlives the viewer. Message thread only.
*/
struct NetlistViewer : juce::Component
{
    explicit NetlistViewer (CircuitQuantityList& quantities);
    ~NetlistViewer() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** A component name; double-clicking it runs onDoubleClick when set. */
    struct ComponentLabel : juce::Label
    {
        ~ComponentLabel() override = default;
        void mouseDoubleClick (const juce::MouseEvent& e) override;

        std::function<void()> onDoubleClick;
    };

    struct LabelPair
    {
        ComponentLabel nameLabel;
        juce::Label valueLabel;
    };

    /**
        The value a typed text stands for: its leading number (digits and
        points) times the multiplier of the first SI prefix letter found in
        the rest, in single precision, before clamping.
    */
    static float parseValueText (const juce::String& text);

    /** Setting that remembers that the user accepted the warning once. */
    static constexpr ferrox::SettingID warningSettingID = "has_shown_netlist_warning";

    juce::OwnedArray<LabelPair> rows;
    std::unique_ptr<juce::Drawable> schematic;
    juce::Label noteLabel;
    std::shared_ptr<ferrox::GlobalPluginSettings> pluginSettings;

    static constexpr int rowHeight = 27;
    static constexpr int rowsPerColumn = 16;

private:
    int getSchematicWidth() const noexcept { return schematic != nullptr ? schematic->getWidth() : 0; }
    int getSchematicHeight() const noexcept { return schematic != nullptr ? schematic->getHeight() : 0; }

    /** Width of the table: what the schematic (with its margin) leaves. */
    int getTableWidth() const noexcept { return getWidth() - juce::jmin (getWidth(), getSchematicWidth() + 20); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NetlistViewer)
};

/** The document window the viewer is shown in, inside the plug-in editor. */
using NetlistWindow = ferrox::WindowInPlugin<NetlistViewer>;

/** The warning shown before the viewer opens for the first time ever. */
extern const char* const netlistWarningMessage;

/**
    The part of opening the viewer that needs nothing of the processor type:
    builds the window as a hidden child of the plug-in editor, asks the
    warning when it was never accepted, then centres and shows the window.

    The warning runs a nested message loop, which may close the editor or
    delete the processor (a graph load); ownerStillAlive is asked afterwards
    and the window is dropped when it, or the editor, is gone. No lock is held
    across the question. Returns the window for the processor to own, or
    null when nothing is shown.
*/
std::unique_ptr<NetlistWindow> openNetlistWindow (juce::AudioProcessorEditor& editor,
                                                  CircuitQuantityList& quantities,
                                                  const std::function<bool()>& ownerStillAlive);
} // namespace netlist
