/*
 * Tests which host parameter a component or parameter stands for, and when the host's context menu
 * opens for it. The plain provider is tested on bare processors, the Thrum one on a plug-in whose
 * forwarding parameters can be bound to parameters the host does not know. A question about such a
 * parameter goes to the forwarding parameter bound to it and from there to the fake host, which
 * records what it was asked for. Bindings and open menus have to be undone before the objects they
 * point to are destroyed.
 */
#include "HostContextTestHelpers.h"

#include <gtest/gtest.h>
#include <thrum/core/ForwardingParameter.h>
#include <thrum/core/gui/ThrumLNF.h>

#include <clap_juce_extensions/clap-juce-extensions.h>
#include <support/ParameterHost.h>

namespace
{
using ferrox::test::PluginWithForwarding;

// Members are destroyed in reverse order: knobParam first, then the provider, the host, the editor
// and the plug-in. The destructor body runs before all of that, so it is the place to cut the
// links between them.
struct ThrumProviderFixture
{
    ThrumProviderFixture() { editor.setHostContext (&host); }
    ~ThrumProviderFixture()
    {
        ferrox::test::dismissOpenMenus();
        // knobParam goes before the plug-in's forwarding parameters, so a binding left in place
        // would point to a deleted parameter.
        plugin.unbindAll();
        editor.setHostContext (nullptr);
    }

    PluginWithForwarding plugin;
    ferrox::test::OverlayEditor editor { plugin };
    ferrox::test::FakeHostContext host;
    HostContextProvider provider { plugin, editor, plugin.vts, plugin.forwardingParameters };

    // A parameter of a processor on the board, which the host does not know.
    std::unique_ptr<ferrox::FloatParameter> knobParam = ferrox::test::makeFloatParameter ("drive");
};

struct ClapPlugin : ferrox::test::DummyProcessor,
                    clap_juce_extensions::clap_properties
{
    ClapPlugin() { is_clap = true; }
};
} // namespace

TEST (HostContextProvider, MapsRegisteredComponentsToParameterIndices)
{
    ferrox::test::DummyProcessor plugin;
    // addParameter takes over these raw pointers, and the order of adding gives the indices: first
    // is 0, second is 1.
    auto* first = new ferrox::FloatParameter (juce::ParameterID { "a", 1 }, "a", { 0.0f, 1.0f }, 0.0f, {}, {});
    auto* second = new ferrox::FloatParameter (juce::ParameterID { "b", 1 }, "b", { 0.0f, 1.0f }, 0.0f, {}, {});
    plugin.addParameter (first);
    plugin.addParameter (second);
    ferrox::test::OverlayEditor editor (plugin);
    ferrox::HostContextProvider provider (plugin, editor);

    juce::Component kept;
    auto removed = std::make_unique<juce::Component>();
    provider.registerParameterComponent (kept, *first);
    provider.registerParameterComponent (*removed, *first);
    EXPECT_EQ (provider.getParameterIndexForComponent (kept), 0);

    // A second registration replaces the first.
    provider.registerParameterComponent (kept, *second);
    EXPECT_EQ (provider.getParameterIndexForComponent (kept), 1);

    const auto* removedAddress = removed.get();
    removed.reset();
    juce::Component unknown;
    // -1 stands for "no entry"; 0 could not, as it is the index of the first parameter.
    EXPECT_EQ (provider.getParameterIndexForComponent (unknown), -1);
    EXPECT_EQ (provider.getParameterIndexForComponent (*reinterpret_cast<const juce::Component*> (removedAddress)), -1);
}

TEST (HostContextProvider, CopiesTheCLAPFlagOfThePlugin)
{
    ClapPlugin clap;
    ferrox::test::OverlayEditor clapEditor (clap);
    EXPECT_TRUE (ferrox::HostContextProvider (clap, clapEditor).supportsParameterModulation);

    ferrox::test::DummyProcessor plain;
    ferrox::test::OverlayEditor plainEditor (plain);
    EXPECT_FALSE (ferrox::HostContextProvider (plain, plainEditor).supportsParameterModulation);
}

TEST (HostContextProvider, NoHostContextGivesNoMenu)
{
    ferrox::test::DummyProcessor plugin;
    ferrox::test::OverlayEditor editor (plugin);
    ferrox::HostContextProvider provider (plugin, editor);
    auto param = ferrox::test::makeFloatParameter ("p");
    EXPECT_EQ (provider.getContextMenuForParameter (*param), nullptr);
    provider.showParameterContextPopup (*param, {}, nullptr);
    EXPECT_FALSE (ferrox::test::dismissOpenMenus());
}

TEST (ThrumHostContextProvider, TranslatesParametersToWhatTheHostKnows)
{
    ThrumProviderFixture f;
    auto* globalParam = f.plugin.vts.getParameter ("in_gain");

    EXPECT_EQ (f.provider.getHostParameterFor (*globalParam), globalParam);
    // Not bound to a forwarding parameter yet, so there is nothing the host would recognise.
    EXPECT_EQ (f.provider.getHostParameterFor (*f.knobParam), nullptr);

    f.plugin.forwardingParameters[7]->setForwardedParameter (f.knobParam.get(), "Drive");
    EXPECT_EQ (f.provider.getHostParameterFor (*f.knobParam), f.plugin.forwardingParameters[7]);

    // With two bound (not a normal state) the first in host order wins.
    f.plugin.forwardingParameters[3]->setForwardedParameter (f.knobParam.get(), "Drive");
    // Slot 7 was bound first, yet slot 3 is returned: the position in the list decides, not the
    // time of binding.
    EXPECT_EQ (f.provider.getHostParameterFor (*f.knobParam), f.plugin.forwardingParameters[3]);
}

TEST (ThrumHostContextProvider, AsksTheHostForTheTranslatedParameter)
{
    ThrumProviderFixture f;
    EXPECT_EQ (f.provider.getContextMenuForParameter (*f.knobParam), nullptr);
    // Translation comes first: without a host parameter the host is not asked at all.
    EXPECT_TRUE (f.host.askedFor.empty());

    f.plugin.forwardingParameters[7]->setForwardedParameter (f.knobParam.get(), "Drive");
    EXPECT_NE (f.provider.getContextMenuForParameter (*f.knobParam), nullptr);
    ASSERT_EQ (f.host.askedFor.size(), 1u);
    EXPECT_EQ (f.host.askedFor.back(), f.plugin.forwardingParameters[7]);

    auto* globalParam = f.plugin.vts.getParameter ("in_gain");
    EXPECT_NE (f.provider.getContextMenuForParameter (*globalParam), nullptr);
    EXPECT_EQ (f.host.askedFor.back(), globalParam);
}

TEST (ThrumHostContextProvider, RegistersTheForwardingIndexOrNothing)
{
    ThrumProviderFixture f;
    juce::Component unbound, bound;

    f.provider.registerParameterComponent (unbound, *f.knobParam);
    EXPECT_EQ (f.provider.getParameterIndexForComponent (unbound), -1);

    f.plugin.forwardingParameters[7]->setForwardedParameter (f.knobParam.get(), "Drive");
    f.provider.registerParameterComponent (bound, *f.knobParam);
    // The entry holds the index of the forwarding parameter, which need not equal its place 7 in
    // the list.
    EXPECT_EQ (f.provider.getParameterIndexForComponent (bound), f.plugin.forwardingParameters[7]->getParameterIndex());

    // Later rebinding does not move existing entries.
    f.plugin.forwardingParameters[7]->setForwardedParameter (nullptr, {});
    // The index is fixed at registration and not looked up again through the binding, which is
    // gone by now.
    EXPECT_EQ (f.provider.getParameterIndexForComponent (bound), f.plugin.forwardingParameters[7]->getParameterIndex());
}

// Window tests below need a display (Xvfb under test.sh).

TEST (HostContextProviderWindow, ShowsTheHostMenuParentedToTheEditor)
{
    ferrox::test::ProviderFixture f;
    f.editor.addToDesktop (0);
    f.editor.setVisible (true);
    ThrumLNF lnf;
    auto param = ferrox::test::makeFloatParameter ("p");

    const auto childrenBefore = f.editor.getNumChildComponents();
    f.provider.showParameterContextPopup (*param, {}, &lnf);
    // The menu window is added last, so with 2 children before, it is child 2. The assertion stops
    // the test before a missing child is used.
    ASSERT_EQ (f.editor.getNumChildComponents(), childrenBefore + 1);
    auto* menuWindow = f.editor.getChildComponent (childrenBefore);
    EXPECT_EQ (&menuWindow->getLookAndFeel(), &lnf);
    // lnf is destroyed before the fixture, so the menu drawn with it has to be closed here and not
    // by the fixture's destructor.
    EXPECT_TRUE (ferrox::test::dismissOpenMenus());
    f.editor.removeFromDesktop();
}

TEST (HostContextProviderWindow, MenusWithoutEnabledItemsAreNotShown)
{
    ferrox::test::ProviderFixture f;
    f.editor.addToDesktop (0);
    f.editor.setVisible (true);
    auto param = ferrox::test::makeFloatParameter ("p");

    f.host.menuItemsEnabled = false;
    f.provider.showParameterContextPopup (*param, {}, nullptr);
    // The host is still asked once: whether to show the menu is decided from the items it returns.
    EXPECT_EQ (f.host.askedFor.size(), 1u);
    EXPECT_FALSE (ferrox::test::dismissOpenMenus());

    // An enabled item in a sub-menu is enough.
    f.host.menuItemsEnabled = true;
    // "Host item" stays disabled here too, so it is the entry inside "More" that lets the menu
    // open.
    f.provider.showParameterContextPopup (*param, {}, nullptr);
    EXPECT_TRUE (ferrox::test::dismissOpenMenus());
    f.editor.removeFromDesktop();
}
