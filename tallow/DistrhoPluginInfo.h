#pragma once

#define DISTRHO_PLUGIN_BRAND "FerroxAudio"
#define DISTRHO_PLUGIN_NAME  "Tallow"
#define DISTRHO_PLUGIN_URI   "https://ferroxaudio.example/plugins/tallow"

// The editor arrives later; the plug-in already talks to one only through
// parameters and the "graph" state, so switching this on needs no DSP change.
#define DISTRHO_PLUGIN_HAS_UI        0
#define DISTRHO_PLUGIN_IS_RT_SAFE    1
#define DISTRHO_PLUGIN_NUM_INPUTS    2
#define DISTRHO_PLUGIN_NUM_OUTPUTS   2
#define DISTRHO_PLUGIN_WANT_STATE    1
#define DISTRHO_PLUGIN_VST3_CATEGORIES "Fx|Distortion|Stereo"
