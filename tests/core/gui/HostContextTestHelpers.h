#pragma once

#include "GuiTestHelpers.h"

#include <thrum/core/ForwardingParameter.h>
#include <thrum/core/LNFAllocator.h>
#include <thrum/core/SharedObjects.h>
#include <thrum/core/gui/HostContextProvider.h>

#include <support/ParameterHost.h>

namespace ferrox::test
{
/** A host that offers a context menu for every parameter and remembers which it was asked for. */
struct FakeHostContext : juce::AudioProcessorEditorHostContext
{
    struct Menu : juce::HostProvidedContextMenu
    {
        explicit Menu (bool enabled) : itemsEnabled (enabled) {}

        juce::PopupMenu getEquivalentPopupMenu() const override
        {
            juce::PopupMenu inner;
            inner.addItem (2, "Show automation", itemsEnabled);
            juce::PopupMenu menu;
            menu.addItem (1, "Host item", false);
            menu.addSubMenu ("More", inner, itemsEnabled);
            return menu;
        }

        void showNativeMenu (juce::Point<int>) const override {}

        bool itemsEnabled;
    };

    std::unique_ptr<juce::HostProvidedContextMenu> getContextMenuForParameter (const juce::AudioProcessorParameter* param) const override
    {
        askedFor.push_back (param);
        return std::make_unique<Menu> (menuItemsEnabled);
    }

    mutable std::vector<const juce::AudioProcessorParameter*> askedFor;
    bool menuItemsEnabled = true;
};

/** A plug-in, its editor with a fake host context, and a provider for that editor. */
struct ProviderFixture
{
    ProviderFixture()
    {
        editor.setHostContext (&host);
    }

    ~ProviderFixture()
    {
        dismissOpenMenus();
        editor.setHostContext (nullptr);
    }

    /** Held by the plug-in's editor in the product: keeps the menus' look-and-feel alive. */
    std::shared_ptr<ferrox::LNFAllocator> lookAndFeels = ferrox::getSharedLNFAllocator();
    DummyProcessor processor;
    OverlayEditor editor { processor };
    FakeHostContext host;
    ferrox::HostContextProvider provider { processor, editor };
};

/** A plug-in with its own parameter tree ("in_gain") and ten host-visible forwarding parameters. */
struct PluginWithForwarding : ParameterHost
{
    PluginWithForwarding() : ParameterHost (makeParameters())
    {
        for (int i = 0; i < 10; ++i)
        {
            auto* forwarding = new ferrox::ForwardingParameter (juce::ParameterID { "forward_param_" + juce::String (i), 100 }, "Blank");
            addParameter (forwarding);
            forwardingParameters.push_back (forwarding);
        }
    }

    /** Unbinds every forwarding parameter, before the parameters they stand for go. */
    void unbindAll()
    {
        for (auto* forwarding : forwardingParameters)
            forwarding->setForwardedParameter (nullptr, {});
    }

    std::vector<ferrox::ForwardingParameter*> forwardingParameters;

private:
    static ParameterList makeParameters()
    {
        ParameterList params;
        params.push_back (makeFloatParameter ("in_gain"));
        return params;
    }
};
} // namespace ferrox::test
