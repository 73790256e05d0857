// Peers' LV2 plug-ins measured the way processors_benchmarks measures ours:
// CPU time per second of stereo audio at 48 kHz in blocks of 512, default
// parameters, the audio inputs fed with the same guitar-level tone (a 220 Hz
// sine of peak 0.3, the right channel a quarter period later), one second of
// warm-up before the timing starts. One iteration is one second of audio, so
// the CPU column in ms is ms of CPU per second of audio, as in
// Processor/<Name>/1x. A mono plug-in runs as two instances, one per channel,
// for a stereo figure ("mono x2" in its name). The time is the process's CPU
// time, so a plug-in's own helper threads are counted too.
//
// The peers run as black boxes, for measurement only. This program is built
// only where pkg-config finds lilv-0; to run it:
//   sudo apt-get install liblilv-dev lv2-dev guitarix-lv2 calf-plugins dragonfly-reverb-lv2
//   cmake --build build/test --target peers_benchmarks -j4   (re-run cmake first if lilv was just installed)
//   taskset -c 9 build/test/benchmarks/peers_benchmarks --benchmark_repetitions=3 2>/dev/null
// (some peers print their own messages on stderr). lv2ls and lv2info, from
// lilv-utils, list the installed plug-ins and their ports.
// The worker runs synchronously, on the calling thread after each block (as
// a host does when rendering offline), so its work is timed with the block.
// A peer that is not installed, or that needs a host feature this host does
// not give (state:mapPath, ...), is reported as skipped with the reason.
#include <benchmark/benchmark.h>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int samplesPerSecond = 48000;
constexpr double toneHz = 220.0;
constexpr float tonePeak = 0.3f;
constexpr std::size_t defaultAtomCapacity = 8192;

struct Peer
{
    const char* label;
    const char* uri;
};

const std::vector<Peer>& peers()
{
    static const std::vector<Peer> list {
        { "Guitarix gx_colwah", "http://guitarix.sourceforge.net/plugins/gx_colwah_#_colwah_" },
        { "Guitarix gx_amp", "http://guitarix.sourceforge.net/plugins/gx_amp#GUITARIX" },
        { "Guitarix gx_amp_stereo", "http://guitarix.sourceforge.net/plugins/gx_amp_stereo#GUITARIX_ST" },
        { "Guitarix fuzzface", "http://guitarix.sourceforge.net/plugins/gx_fuzzface_#_fuzzface_" },
        { "Guitarix muff", "http://guitarix.sourceforge.net/plugins/gx_muff_#_muff_" },
        { "Guitarix rangem", "http://guitarix.sourceforge.net/plugins/gx_rangem_#_rangem_" },
        { "Guitarix chorus_stereo", "http://guitarix.sourceforge.net/plugins/gx_chorus_stereo#_chorus_stereo" },
        { "Guitarix flanger", "http://guitarix.sourceforge.net/plugins/gx_flanger#_flanger" },
        { "Guitarix cabinet", "http://guitarix.sourceforge.net/plugins/gx_cabinet#CABINET" },
        { "Guitarix shimmizita", "http://guitarix.sourceforge.net/plugins/gx_shimmizita_#_shimmizita_" },
        // Pitch detection: its audio outputs pass the input through.
        { "Calf Pitch", "http://calf.sourceforge.net/plugins/Pitch" },
        { "Calf MultiChorus", "http://calf.sourceforge.net/plugins/MultiChorus" },
        { "Calf Flanger", "http://calf.sourceforge.net/plugins/Flanger" },
        { "Calf Reverb", "http://calf.sourceforge.net/plugins/Reverb" },
        { "Dragonfly Room", "urn:dragonfly:room" },
        { "Dragonfly Plate", "urn:dragonfly:plate" },
    };
    return list;
}

//==============================================================================
/** urid:map and urid:unmap over one table; plug-ins may map from their own threads, hence the lock. */
class UridTable
{
public:
    UridTable()
    {
        map.handle = this;
        map.map = [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridTable*> (h)->idOf (uri); };
        unmap.handle = this;
        unmap.unmap = [] (LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<UridTable*> (h)->uriOf (id); };
    }

    LV2_URID idOf (const char* uri)
    {
        const std::lock_guard lock (mutex);
        const auto [it, added] = ids.try_emplace (uri, (LV2_URID) (uris.size() + 1));
        if (added)
            uris.push_back (std::make_unique<std::string> (uri));
        return it->second;
    }

    const char* uriOf (LV2_URID id)
    {
        const std::lock_guard lock (mutex);
        return id >= 1 && id <= uris.size() ? uris[id - 1]->c_str() : nullptr;
    }

    LV2_URID_Map map {};
    LV2_URID_Unmap unmap {};

private:
    std::mutex mutex;
    std::unordered_map<std::string, LV2_URID> ids;
    std::vector<std::unique_ptr<std::string>> uris; // stable c_str() for unmap
};

/** The plug-ins' log goes to stderr, so a refusal to start says why. */
int logPrintf (LV2_Log_Handle, LV2_URID, const char* fmt, ...)
{
    va_list args;
    va_start (args, fmt);
    const auto n = std::vfprintf (stderr, fmt, args);
    va_end (args);
    return n;
}

int logVprintf (LV2_Log_Handle, LV2_URID, const char* fmt, va_list args) { return std::vfprintf (stderr, fmt, args); }

/** What the host gives every instance: lilv's world and the features. */
class Host
{
public:
    Host()
        : world (lilv_world_new())
    {
        lilv_world_load_all (world);

        for (const auto* uri : { LV2_CORE__AudioPort, LV2_CORE__ControlPort, LV2_CORE__CVPort, LV2_CORE__InputPort, LV2_CORE__OutputPort,
                                 LV2_ATOM__AtomPort, LV2_CORE__connectionOptional, LV2_RESIZE_PORT__minimumSize })
            nodes.emplace (uri, lilv_new_uri (world, uri));

        log.handle = nullptr;
        log.printf = logPrintf;
        log.vprintf = logVprintf;

        const auto intType = urids.idOf (LV2_ATOM__Int);
        const auto floatType = urids.idOf (LV2_ATOM__Float);
        options = {
            { LV2_OPTIONS_INSTANCE, 0, urids.idOf (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &minBlock },
            { LV2_OPTIONS_INSTANCE, 0, urids.idOf (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &maxBlock },
            { LV2_OPTIONS_INSTANCE, 0, urids.idOf (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), intType, &maxBlock },
            { LV2_OPTIONS_INSTANCE, 0, urids.idOf (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), intType, &sequenceSize },
            { LV2_OPTIONS_INSTANCE, 0, urids.idOf (LV2_PARAMETERS__sampleRate), sizeof (float), floatType, &rate },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };

        featureList = {
            { LV2_URID__map, &urids.map },
            { LV2_URID__unmap, &urids.unmap },
            { LV2_LOG__log, &log },
            { LV2_OPTIONS__options, options.data() },
            { LV2_BUF_SIZE__boundedBlockLength, nullptr },
            // Every block but the last of a second is 512 long; 512 is a power of two.
            { LV2_BUF_SIZE__powerOf2BlockLength, nullptr },
        };
        for (auto& f : featureList)
            featurePointers.push_back (&f);
        featurePointers.push_back (nullptr);

        for (const auto& f : featureList)
            supported.insert (f.URI);
        supported.insert (LV2_WORKER__schedule); // per instance
        // Properties some plug-ins list as required features; this host meets them (separate buffers, no blocking).
        for (const auto* uri : { LV2_CORE__isLive, LV2_CORE__inPlaceBroken, LV2_CORE__hardRTCapable })
            supported.insert (uri);
    }

    ~Host()
    {
        for (auto& [uri, node] : nodes)
            lilv_node_free (node);
        lilv_world_free (world);
    }

    Host (const Host&) = delete;
    Host& operator= (const Host&) = delete;

    [[nodiscard]] const LilvPlugin* find (const char* uri) const
    {
        auto* node = lilv_new_uri (world, uri);
        const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), node);
        lilv_node_free (node);
        return plugin;
    }

    /** The required features this host does not give, space-separated; empty when it can run the plug-in. */
    [[nodiscard]] std::string missingFeatures (const LilvPlugin* plugin) const
    {
        std::string missing;
        auto* required = lilv_plugin_get_required_features (plugin);
        LILV_FOREACH (nodes, i, required)
        {
            const std::string uri = lilv_node_as_uri (lilv_nodes_get (required, i));
            if (supported.count (uri) == 0)
                missing += (missing.empty() ? "" : " ") + uri;
        }
        lilv_nodes_free (required);
        return missing;
    }

    [[nodiscard]] const LilvNode* node (const char* uri) const { return nodes.at (uri); }
    /** The features every instance gets, without the null end. */
    [[nodiscard]] std::vector<const LV2_Feature*> features() const { return { featurePointers.begin(), featurePointers.end() - 1 }; }
    [[nodiscard]] uint32_t urid (const char* uri) { return urids.idOf (uri); }

private:
    LilvWorld* world;
    std::unordered_map<std::string, LilvNode*> nodes;
    UridTable urids;
    LV2_Log_Log log {};

    int32_t minBlock = 1;
    int32_t maxBlock = blockSize;
    int32_t sequenceSize = (int32_t) defaultAtomCapacity;
    float rate = (float) sampleRate;
    std::vector<LV2_Options_Option> options;

    std::vector<LV2_Feature> featureList;
    std::vector<const LV2_Feature*> featurePointers;
    std::set<std::string> supported;
};

Host& host()
{
    static Host instance;
    return instance;
}

/** Audio input and output port counts. */
std::pair<int, int> audioPortCounts (const LilvPlugin* plugin)
{
    auto& h = host();
    const auto* audio = h.node (LV2_CORE__AudioPort);
    return { (int) lilv_plugin_get_num_ports_of_class (plugin, audio, h.node (LV2_CORE__InputPort), nullptr),
             (int) lilv_plugin_get_num_ports_of_class (plugin, audio, h.node (LV2_CORE__OutputPort), nullptr) };
}

/** A plug-in with one audio input and one output runs once per channel. */
bool isMono (const LilvPlugin* plugin)
{
    const auto [ins, outs] = audioPortCounts (plugin);
    return ins == 1 && outs == 1;
}

//==============================================================================
/**
    One instance with every port connected: audio inputs to blocks the host
    fills from the signal (input k takes channel firstChannel + k, wrapping at
    two), audio outputs and CV ports to blocks of their own, control inputs to
    their defaults, control outputs to a scratch value, atom inputs to empty
    sequences and atom outputs to sequences of their capacity.
*/
class Instance
{
public:
    /** Connects and activates; on failure error() says why and the instance does not run. */
    Instance (const LilvPlugin* plugin, int firstChannel)
    {
        auto& h = host();
        const auto numPorts = lilv_plugin_get_num_ports (plugin);
        std::vector<float> mins (numPorts), maxs (numPorts), defaults (numPorts);
        lilv_plugin_get_port_ranges_float (plugin, mins.data(), maxs.data(), defaults.data());

        controls.resize (numPorts, 0.0f);
        const auto sequenceType = h.urid (LV2_ATOM__Sequence);
        const auto chunkType = h.urid (LV2_ATOM__Chunk);

        struct Connection
        {
            uint32_t index;
            void* data;
        };
        std::vector<Connection> connections;
        int audioIn = 0;

        for (uint32_t p = 0; p < numPorts; ++p)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, p);
            const auto isInput = lilv_port_is_a (plugin, port, h.node (LV2_CORE__InputPort));
            const auto symbol = std::string (lilv_node_as_string (lilv_port_get_symbol (plugin, port)));

            if (lilv_port_is_a (plugin, port, h.node (LV2_CORE__AudioPort)) || lilv_port_is_a (plugin, port, h.node (LV2_CORE__CVPort)))
            {
                auto& buffer = blocks.emplace_back (blockSize, 0.0f);
                connections.push_back ({ p, buffer.data() });
                if (isInput && lilv_port_is_a (plugin, port, h.node (LV2_CORE__AudioPort)))
                    inputs.push_back ({ buffer.data(), (firstChannel + audioIn++) % 2 });
            }
            else if (lilv_port_is_a (plugin, port, h.node (LV2_CORE__ControlPort)))
            {
                const auto value = ! std::isnan (defaults[p]) ? defaults[p] : ! std::isnan (mins[p]) ? mins[p] : 0.0f;
                controls[p] = isInput ? value : 0.0f;
                connections.push_back ({ p, &controls[p] });
            }
            else if (lilv_port_is_a (plugin, port, h.node (LV2_ATOM__AtomPort)))
            {
                auto capacity = defaultAtomCapacity;
                if (auto* minSize = lilv_port_get (plugin, port, h.node (LV2_RESIZE_PORT__minimumSize)))
                {
                    capacity = std::max (capacity, (std::size_t) lilv_node_as_int (minSize));
                    lilv_node_free (minSize);
                }
                auto& buffer = atoms.emplace_back ((capacity + 7) / 8, uint64_t { 0 }); // 64-bit aligned
                auto* seq = reinterpret_cast<LV2_Atom_Sequence*> (buffer.data());
                sequences.push_back ({ seq, isInput, (uint32_t) (buffer.size() * 8) });
                connections.push_back ({ p, seq });
            }
            else if (lilv_port_has_property (plugin, port, h.node (LV2_CORE__connectionOptional)))
            {
                connections.push_back ({ p, nullptr });
            }
            else
            {
                errorText = "port '" + symbol + "' is of a type this host does not connect";
                return;
            }
        }
        this->sequenceType = sequenceType;
        this->chunkType = chunkType;
        resetSequences();

        schedule.handle = this;
        schedule.schedule_work = [] (LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data)
        { return static_cast<Instance*> (handle)->requests.push (size, data); };
        scheduleFeature = { LV2_WORKER__schedule, &schedule };
        auto features = h.features();
        features.push_back (&scheduleFeature);
        features.push_back (nullptr);

        instance = lilv_plugin_instantiate (plugin, sampleRate, features.data());
        if (instance == nullptr)
        {
            errorText = "instantiation failed (see the plug-in's log above, if any)";
            return;
        }
        worker = static_cast<const LV2_Worker_Interface*> (lilv_instance_get_extension_data (instance, LV2_WORKER__interface));
        for (const auto& c : connections)
            lilv_instance_connect_port (instance, c.index, c.data);
        lilv_instance_activate (instance);
    }

    ~Instance()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    [[nodiscard]] const std::string& error() const noexcept { return errorText; }

    /** One block of numSamples from sample start of the two-channel signal. */
    void run (const std::vector<std::vector<float>>& signal, int start, int numSamples)
    {
        for (const auto& in : inputs)
            std::memcpy (in.block, signal[(std::size_t) in.channel].data() + start, sizeof (float) * (std::size_t) numSamples);
        resetSequences();
        lilv_instance_run (instance, (uint32_t) numSamples);
        runWorker();
    }

    [[nodiscard]] const float* firstBlock() const noexcept { return blocks.empty() ? nullptr : blocks.front().data(); }

private:
    struct Input
    {
        float* block;
        int channel;
    };

    struct Sequence
    {
        LV2_Atom_Sequence* seq;
        bool isInput;
        uint32_t capacity;
    };

    /** Messages between run() and the worker, copied in as they come: a fixed arena, so a flood fails the message rather than allocating. */
    class Messages
    {
    public:
        LV2_Worker_Status push (uint32_t size, const void* data)
        {
            if (used + sizeof (uint32_t) + size > arena.size())
                return LV2_WORKER_ERR_NO_SPACE;
            std::memcpy (arena.data() + used, &size, sizeof (uint32_t));
            std::memcpy (arena.data() + used + sizeof (uint32_t), data, size);
            used += sizeof (uint32_t) + size;
            return LV2_WORKER_SUCCESS;
        }

        /** Calls fn (size, data) for each message in order, then empties the list. */
        template <typename Fn>
        void drain (Fn&& fn)
        {
            for (std::size_t at = 0; at < used;)
            {
                uint32_t size = 0;
                std::memcpy (&size, arena.data() + at, sizeof (uint32_t));
                fn (size, arena.data() + at + sizeof (uint32_t));
                at += sizeof (uint32_t) + size;
            }
            used = 0;
        }

    private:
        std::vector<unsigned char> arena = std::vector<unsigned char> (1 << 16);
        std::size_t used = 0;
    };

    /** The work run() scheduled, done now on this thread; its responses go back to the plug-in before end_run. */
    void runWorker()
    {
        if (worker == nullptr)
            return;
        auto* handle = lilv_instance_get_handle (instance);
        if (worker->work != nullptr)
            requests.drain ([&] (uint32_t size, const void* data)
                            {
                                worker->work (
                                    handle, [] (LV2_Worker_Respond_Handle h, uint32_t n, const void* d)
                                    { return static_cast<Messages*> (h)->push (n, d); },
                                    &responses, size, data);
                            });
        if (worker->work_response != nullptr)
            responses.drain ([&] (uint32_t size, const void* data) { worker->work_response (handle, size, data); });
        if (worker->end_run != nullptr)
            worker->end_run (handle);
    }

    /** Inputs hold no events; outputs offer their whole capacity, as the atom extension asks of the host before each run. */
    void resetSequences() noexcept
    {
        for (auto& s : sequences)
        {
            if (s.isInput)
            {
                s.seq->atom.type = sequenceType;
                s.seq->atom.size = sizeof (LV2_Atom_Sequence_Body);
                s.seq->body.unit = 0;
                s.seq->body.pad = 0;
            }
            else
            {
                s.seq->atom.type = chunkType;
                s.seq->atom.size = s.capacity - (uint32_t) sizeof (LV2_Atom);
            }
        }
    }

    LilvInstance* instance = nullptr;
    std::string errorText;
    std::vector<std::vector<float>> blocks;
    std::vector<float> controls;
    std::vector<std::vector<uint64_t>> atoms;
    std::vector<Input> inputs;
    std::vector<Sequence> sequences;
    uint32_t sequenceType = 0;
    uint32_t chunkType = 0;

    LV2_Worker_Schedule schedule {};
    LV2_Feature scheduleFeature {};
    const LV2_Worker_Interface* worker = nullptr;
    Messages requests, responses;
};

/** One second of the benchmarks' tone, two channels, the right a quarter period later. */
std::vector<std::vector<float>> toneSecond()
{
    std::vector<std::vector<float>> signal (2, std::vector<float> (samplesPerSecond));
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < samplesPerSecond; ++n)
            signal[(std::size_t) ch][(std::size_t) n] = tonePeak * (float) std::sin (2.0 * M_PI * toneHz * n / sampleRate + ch * 0.5 * M_PI);
    return signal;
}

/** One iteration is one second of audio through the peer: one instance, or one per channel for a mono plug-in. */
void playOneSecond (benchmark::State& state, const Peer& peer)
{
    const auto* plugin = host().find (peer.uri);
    if (plugin == nullptr)
    {
        state.SkipWithError ((std::string ("not installed: ") + peer.uri).c_str());
        return;
    }
    if (const auto missing = host().missingFeatures (plugin); ! missing.empty())
    {
        state.SkipWithError (("needs host features this host does not give: " + missing).c_str());
        return;
    }
    const auto [ins, outs] = audioPortCounts (plugin);
    if (ins < 1 || outs < 1)
    {
        state.SkipWithError ("no audio input or output");
        return;
    }

    std::vector<std::unique_ptr<Instance>> instances;
    for (int ch = 0; ch < (isMono (plugin) ? 2 : 1); ++ch)
    {
        auto& instance = instances.emplace_back (std::make_unique<Instance> (plugin, ch));
        if (! instance->error().empty())
        {
            state.SkipWithError (instance->error().c_str());
            return;
        }
    }

    const auto signal = toneSecond();
    const auto playSecond = [&]
    {
        for (int start = 0; start < samplesPerSecond; start += blockSize)
            for (auto& instance : instances)
                instance->run (signal, start, std::min (blockSize, samplesPerSecond - start));
    };

    // Warm-ups and parameter ramps settle before the timing starts.
    playSecond();
    for (auto _ : state)
    {
        playSecond();
        benchmark::DoNotOptimize (instances.front()->firstBlock());
    }
}
} // namespace

/** One benchmark per peer, named for how it runs: Peer/<label>/stereo or Peer/<label>/mono x2. */
int main (int argc, char** argv)
{
    for (const auto& peer : peers())
    {
        const auto* plugin = host().find (peer.uri);
        const auto layout = plugin == nullptr ? "not installed" : isMono (plugin) ? "mono x2" : "stereo";
        const auto name = std::string ("Peer/") + peer.label + "/" + layout;
        benchmark::RegisterBenchmark (name.c_str(), [&peer] (benchmark::State& state) { playOneSecond (state, peer); })
            ->Unit (benchmark::kMillisecond)
            ->MeasureProcessCPUTime();
    }

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
