#include "LNFAllocator.h"

namespace ferrox
{
LNFAllocator::LNFAllocator()
{
    lookAndFeels.max_load_factor (1.0f);
    lookAndFeels.reserve (24);
}

LNFAllocator::~LNFAllocator()
{
    // Top-level windows are told their look-and-feel changed while the objects
    // still exist, so none keeps drawing with one that is about to be deleted.
    // An allocator that made none (an instance that never showed an editor)
    // has nothing to protect: it leaves the desktop alone, because creating
    // JUCE's desktop object here would cost every throwaway instance a query
    // of the window system (a child process on Linux).
    if (! lookAndFeels.empty())
        juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
    lookAndFeels.clear();
}
} // namespace ferrox
