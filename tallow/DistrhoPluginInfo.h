#pragma once

#define DISTRHO_PLUGIN_BRAND "FerroxAudio"
#define DISTRHO_PLUGIN_NAME  "Tallow"
#define DISTRHO_PLUGIN_URI   "https://ferroxaudio.example/plugins/tallow"

#define DISTRHO_PLUGIN_HAS_UI        1
#define DISTRHO_PLUGIN_IS_RT_SAFE    1
#define DISTRHO_PLUGIN_NUM_INPUTS    2
#define DISTRHO_PLUGIN_NUM_OUTPUTS   2
#define DISTRHO_PLUGIN_WANT_STATE    1

// One object is both the VST3 component and its edit controller, so a value
// the host sets reaches the plug-in at once, and a state saved before the
// next audio block holds it (with a separate controller the component would
// learn it only from the next block's parameter changes).
#define DISTRHO_PLUGIN_WANT_DIRECT_ACCESS 1
#define DISTRHO_PLUGIN_VST3_CATEGORIES "Fx|Distortion|Stereo"

// The editor draws with NanoVG; hosts that can resize it do so (the editor's
// own resize grip is then hidden), down to its minimum size.
#define DISTRHO_UI_USE_NANOVG        1
#define DISTRHO_UI_USER_RESIZABLE    1
#define DISTRHO_UI_DEFAULT_WIDTH     611
#define DISTRHO_UI_DEFAULT_HEIGHT    662
