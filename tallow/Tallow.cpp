#include "DistrhoPlugin.hpp"

#include <cstring>

START_NAMESPACE_DISTRHO

/** The Tallow graphic waveshaper. */
class Tallow : public Plugin
{
public:
    Tallow() : Plugin (0, 0, 1) {}

protected:
    const char* getLabel() const override { return "Tallow"; }
    const char* getDescription() const override { return "Graphic waveshaper"; }
    const char* getMaker() const override { return "FerroxAudio"; }
    const char* getLicense() const override { return "GPL-3.0-or-later"; }
    uint32_t getVersion() const override { return d_version (1, 0, 2); }
    int64_t getUniqueId() const override { return d_cconst ('t', 'T', 'l', 'w'); }

    void initState (uint32_t index, State& state) override
    {
        if (index != 0)
            return;
        state.key = "graph";
        state.label = "Graph";
        state.defaultValue = "0x0p+0,0x0p+0,0x0p+0,0;0x1p+0,0x1p+0,0x0p+0,0;";
        state.hints = kStateIsHostReadable;
    }

    String getState (const char* key) const override
    {
        return std::strcmp (key, "graph") == 0 ? graph : String();
    }

    void setState (const char* key, const char* value) override
    {
        if (std::strcmp (key, "graph") == 0)
            graph = value;
    }

    void run (const float** inputs, float** outputs, uint32_t frames) override
    {
        for (uint32_t ch = 0; ch < 2; ++ch)
            if (outputs[ch] != inputs[ch])
                std::memcpy (outputs[ch], inputs[ch], sizeof (float) * frames);
    }

private:
    String graph { "0x0p+0,0x0p+0,0x0p+0,0;0x1p+0,0x1p+0,0x0p+0,0;" };

    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tallow)
};

Plugin* createPlugin()
{
    return new Tallow();
}

END_NAMESPACE_DISTRHO
