/*
 * Fixes the option's id and label in one place; callers choose only the default.
 */
#include "HighQualityOption.h"

#include <thrum/core/ParamUtils.h>

namespace ferrox::drive
{
void createHighQualityParameter (ParameterList& params, bool defaultValue)
{
    createPlainBoolParameter (params, highQualityParameterID, "High Quality", defaultValue);
}
} // namespace ferrox::drive
