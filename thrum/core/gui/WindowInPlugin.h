#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>

namespace ferrox
{
/**
    A document window that lives inside the plug-in editor as a child
    component instead of on the desktop, where hosts may not allow windows of
    their own. It carries a view of type T as its content.

    The window is attached to a component (its creator) and follows it: when
    that component moves into an editor, the window moves to the top of that
    editor's component tree, so it floats over the whole editor. Closing only
    hides it; its owner deletes it.
*/
template <typename T>
class WindowInPlugin : public juce::DocumentWindow,
                       private juce::ComponentListener
{
public:
    /** Builds the view from the remaining arguments and adds the window, hidden, to creatorComponent. */
    template <typename... Args>
    explicit WindowInPlugin (juce::Component& creatorComponent, Args&&... args)
        : juce::DocumentWindow ({}, juce::Colours::black, closeButton, false),
          creator (&creatorComponent),
          view (std::forward<Args> (args)...)
    {
        creatorComponent.addChildComponent (this);
        creatorComponent.addComponentListener (this);

        setContentNonOwned (&view, true);
        setName (view.getName());
    }

    ~WindowInPlugin() override
    {
        // The window may outlive its creator (an editor closed while its
        // owner keeps the window), so the creator is only told when alive.
        if (creator != nullptr)
            creator->removeComponentListener (this);
        clearContentComponent();
    }

    /** The window's content. */
    T& getViewComponent() noexcept { return view; }

    void closeButtonPressed() override { setVisible (false); }

private:
    void componentParentHierarchyChanged (juce::Component&) override
    {
        if (dynamic_cast<juce::AudioProcessorEditor*> (getParentComponent()) != nullptr)
            return;

        if (creator == nullptr)
            return;

        auto* topLevel = creator->getTopLevelComponent();
        if (auto* parent = getParentComponent())
            parent->removeChildComponent (this);

        topLevel->addChildComponent (this);
    }

    juce::Component::SafePointer<juce::Component> creator;
    T view;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowInPlugin)
};
} // namespace ferrox
