#pragma once

#include <thrum/graph/BaseProcessor.h>

/** The common base of the routing and analysis processors: they all sit in the Utility category. */
class UtilityProcessor : public BaseProcessor
{
public:
    using BaseProcessor::BaseProcessor;

    ProcessorCategory getCategory() const final { return ProcessorCategory::Utility; }
};

/** The layout of the stereo splitter and merger: on/off, then "mode" with "Left/Right" and "Mid/Side". */
ParameterList createStereoModeLayout();
