/*
 * Links controls to host parameters through a map from component address to parameter index, and
 * shows the host's menu for a parameter. The class in the ferrox namespace does this for the
 * parameter it is given. The global class of the same name first looks up the host-visible
 * parameter and then calls the base. Because showParameterContextPopup fetches its menu through a
 * virtual call, it gets that translation too.
 */
#include "HostContextProvider.h"

#include <clap_juce_extensions/clap-juce-extensions.h>

#include <cstring>

namespace ferrox
{
std::size_t HostContextProvider::ComponentAddressHash::operator() (const juce::Component* component) const noexcept
{
    // Starting from zero keeps the upper bytes defined where pointers are shorter than 8 bytes.
    std::uint64_t address = 0;
    static_assert (sizeof (component) <= sizeof (address));
    std::memcpy (&address, &component, sizeof (component));

    std::uint64_t hash = 14695981039346656037ull;
    for (int byte = 0; byte < 8; ++byte)
    {
        hash ^= (address >> (8 * byte)) & 0xffu;
        hash *= 1099511628211ull;
    }
    return (std::size_t) hash;
}

HostContextProvider::HostContextProvider (const juce::AudioProcessor& plugin, juce::AudioProcessorEditor& editorToUse)
    : editor (editorToUse)
{
    // A processor that does not derive from clap_properties leaves the flag false.
    if (const auto* clapProperties = dynamic_cast<const clap_juce_extensions::clap_properties*> (&plugin))
        supportsParameterModulation = clapProperties->is_clap;
}

HostContextProvider::~HostContextProvider()
{
    // Components that outlive this object would otherwise call a destroyed listener. Those deleted
    // earlier have already been erased, so each pointer here is still valid.
    for (const auto& [component, index] : componentToParameterIndex)
        const_cast<juce::Component*> (component)->removeComponentListener (this);
}

std::unique_ptr<juce::HostProvidedContextMenu> HostContextProvider::getContextMenuForParameter (const juce::RangedAudioParameter& param) const
{
    if (const auto* hostContext = editor.getHostContext())
        return hostContext->getContextMenuForParameter (&param);

    return {};
}

void HostContextProvider::registerParameterComponent (juce::Component& component, const juce::RangedAudioParameter& param)
{
    // Listening twice would report the deletion twice; the map keeps one entry.
    component.removeComponentListener (this);
    component.addComponentListener (this);
    componentToParameterIndex[&component] = param.getParameterIndex();
}

void HostContextProvider::componentBeingDeleted (juce::Component& component)
{
    // A later component may be created at the same address, and a stale entry would give it the
    // wrong parameter.
    componentToParameterIndex.erase (&component);
    component.removeComponentListener (this);
}

int HostContextProvider::getParameterIndexForComponent (const juce::Component& component) const
{
    const auto entry = componentToParameterIndex.find (&component);
    return entry != componentToParameterIndex.end() ? entry->second : -1;
}

void HostContextProvider::showParameterContextPopup (const juce::RangedAudioParameter& param,
                                                     juce::PopupMenu::Options options,
                                                     juce::LookAndFeel* lookAndFeel) const
{
    const auto hostMenu = getContextMenuForParameter (param);
    if (hostMenu == nullptr)
        return;

    auto menu = hostMenu->getEquivalentPopupMenu();
    if (! menu.containsAnyActiveItems())
        return;

    if (lookAndFeel != nullptr)
        menu.setLookAndFeel (lookAndFeel);

    // Replaces any parent set by the caller. The call returns before the user has chosen anything.
    menu.showMenuAsync (options.withParentComponent (&editor));
}
} // namespace ferrox

HostContextProvider::HostContextProvider (const juce::AudioProcessor& plugin, juce::AudioProcessorEditor& editorToUse,
                                          const juce::AudioProcessorValueTreeState& pluginParametersToUse,
                                          std::vector<ferrox::ForwardingParameter*> forwardingParametersToUse)
    : ferrox::HostContextProvider (plugin, editorToUse),
      pluginParameters (pluginParametersToUse),
      forwardingParameters (std::move (forwardingParametersToUse))
{
}

const juce::RangedAudioParameter* HostContextProvider::getHostParameterFor (const juce::RangedAudioParameter& param) const
{
    // The plug-in's tree is searched by identifier, whereas forwarding parameters are matched by
    // the address of the parameter bound to them. Null entries in the list are skipped.
    if (pluginParameters.getParameter (param.getParameterID()) != nullptr)
        return &param;

    for (const auto* forwarding : forwardingParameters)
        if (forwarding != nullptr && forwarding->getForwardedParameter() == &param)
            return forwarding;

    return nullptr;
}

std::unique_ptr<juce::HostProvidedContextMenu> HostContextProvider::getContextMenuForParameter (const juce::RangedAudioParameter& param) const
{
    // The qualified name is needed: an unqualified call would enter this override again.
    if (const auto* hostParameter = getHostParameterFor (param))
        return ferrox::HostContextProvider::getContextMenuForParameter (*hostParameter);

    return {};
}

void HostContextProvider::registerParameterComponent (juce::Component& component, const juce::RangedAudioParameter& param)
{
    // Stores the host parameter's index, so lookups answer in the host's numbering. It is fixed at
    // registration; after a forwarding parameter is rebound, the component must be registered
    // again to follow it.
    if (const auto* hostParameter = getHostParameterFor (param))
        ferrox::HostContextProvider::registerParameterComponent (component, *hostParameter);
}
