#include "IRProcessorCommon.h"

#include <thrum/core/ParamUtils.h>
#include <thrum/graph/BaseProcessor.h>

#include <BinaryData.h>

namespace ferrox::tone
{
ParameterList createIRProcessorLayout (const juce::StringArray& irNames)
{
    ParameterList params;
    createOnOffParameter (params, true);
    params.push_back (makeIRParameter ("ir", irNames, 0));
    ferrox::ParamUtils::createGainDBParameter (params, juce::ParameterID { "gain", 0 }, "Gain", -18.0f, 18.0f, 0.0f, -1000.0f);
    ferrox::ParamUtils::createPercentParameter (params, juce::ParameterID { "mix", 0 }, "Mix", 1.0f);
    return params;
}

EmbeddedIRMap findEmbeddedIRs (const juce::StringArray& irNames)
{
    EmbeddedIRMap irs;
    for (const auto& name : irNames)
    {
        int numBytes = 0;
        const auto* data = BinaryData::getNamedResource ((name.replaceCharacter (' ', '_') + "_wav").toRawUTF8(), numBytes);
        jassert (data != nullptr);
        irs[name] = { data, (size_t) numBytes };
    }
    return irs;
}
} // namespace ferrox::tone
