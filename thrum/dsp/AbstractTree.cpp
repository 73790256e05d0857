#include <thrum/dsp/AbstractTree.h>

namespace ferrox
{
// The file tree is compiled once here rather than in every user.
template class AbstractTree<juce::File>;
} // namespace ferrox
