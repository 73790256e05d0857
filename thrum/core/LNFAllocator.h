#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <type_traits>
#include <typeindex>
#include <unordered_map>

namespace ferrox
{
/**
    Owns one look-and-feel object per type, shared by every window of every
    plug-in instance in the process (obtain it with getSharedLNFAllocator).
    Components only borrow these objects through setLookAndFeel.

    Message thread only: the map has no lock of its own.
*/
class LNFAllocator
{
public:
    LNFAllocator();

    /**
        Points JUCE's desktop back at its own default before the objects go;
        an allocator that never made an object leaves the desktop as it is.
    */
    ~LNFAllocator();

    /** The allocator's object of type T, created on first request; valid while the allocator lives. */
    template <typename LookAndFeelType>
    LookAndFeelType* getLookAndFeel()
    {
        static_assert (std::is_base_of_v<juce::LookAndFeel, LookAndFeelType>,
                       "Look-and-feel types must derive from juce::LookAndFeel");

        auto& entry = lookAndFeels[std::type_index (typeid (LookAndFeelType))];
        if (entry == nullptr)
            entry = std::make_unique<LookAndFeelType>();

        return static_cast<LookAndFeelType*> (entry.get());
    }

private:
    std::unordered_map<std::type_index, std::unique_ptr<juce::LookAndFeel>> lookAndFeels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LNFAllocator)
};
} // namespace ferrox
