#pragma once

#include "DistrhoUtils.hpp"

START_NAMESPACE_DISTRHO

/** Space kept free inside a control's edges, in pixels. */
struct Margin
{
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
};

END_NAMESPACE_DISTRHO
