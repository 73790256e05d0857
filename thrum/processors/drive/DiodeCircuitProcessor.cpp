/*
 * Builds the controls that the clipper and the rectifier share; the constructor of
 * DiodeCircuitProcessor looks cutoff, drive, diode and num_diodes up by these IDs, so an ID
 * changed only here leaves its pointer null.
 */
#include "DiodeCircuitProcessor.h"

#include <thrum/core/ParamUtils.h>

namespace ferrox::drive
{
ParameterList createDiodeCircuitParameterLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    ferrox::ParamUtils::createFreqParameter (params, juce::ParameterID { "cutoff", 0 }, "Cutoff", 200.0f, 20000.0f, 2000.0f, 5000.0f);
    // A drive of 0.5 becomes an input gain of 0.5 + 9.5 x 0.5 = 5.25.
    ferrox::ParamUtils::createPercentParameter (params, juce::ParameterID { "drive", 0 }, "Drive", 0.5f);
    createDiodeTypeParameter (params, "diode");
    createNumDiodesParameter (params, "num_diodes", juce::NormalisableRange<float> { 0.3f, 3.0f, 0.0f, 0.513470232f }, 1.0f,
                              &ferrox::ParamUtils::formatTwoDecimals, &ferrox::ParamUtils::parseFloatText);
    return params;
}
} // namespace ferrox::drive
