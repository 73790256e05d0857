/*
 * Builds a new stereo mode parameter list on every call and returns it by value.
 */
#include "UtilityProcessor.h"

#include <thrum/core/ParamUtils.h>

ParameterList createStereoModeLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    params.push_back (makeModeParameter ({ "Left/Right", "Mid/Side" }, 0));
    return params;
}
