// The VST3 module's entry: the kit's own VST3 wrapper, compiled here, with two
// corrections.
//
// The component is also the edit controller (one object, see
// DistrhoPluginInfo.h). A host that sets a parameter through the controller
// (its generic controls, an automation lane it draws, a script) expects the
// plug-in to hold the value at once, as it does for JUCE's wrapper; the kit's
// wrapper, with one object, ignores the controller's call and waits for the
// same value in the next audio block's parameter changes. Hosts stop
// processing while idle, so a value set then and saved before any block was
// lost: the saved state held the old one, and on reopening the state wins.
// Here the controller's call also sets the plug-in's value, through the
// wrapper's own routine (the one its audio block uses), which the editor also
// learns from and which the next block's copy of the change then finds
// already done.
//
// A host may also process without a list for the parameter changes the
// plug-in reports back (VST3 allows it: that host wants none). The kit's
// wrapper reports after every block and prints an assertion failure for each
// block without a list, thousands of lines a minute in the host's log. Such a
// block is handed a list that takes every report and keeps none; everything
// else the wrapper does after a block (the editor's copy of the meter) runs
// as with a host's list.
#define GetPluginFactory kitGetPluginFactory
#include "DistrhoPluginMain.cpp"
#undef GetPluginFactory

static_assert (! DPF_VST3_USES_SEPARATE_CONTROLLER, "the correction below is for a component that is its own controller");

START_NAMESPACE_DISTRHO

namespace
{
v3_result V3_API setParameterNormalisedAtOnce (void* const self, const v3_param_id rindex, const double normalised)
{
    const v3_result result = dpf_edit_controller::set_parameter_normalised (self, rindex, normalised);
    if (result != V3_OK || rindex < kVst3InternalParameterCount)
        return result;

    dpf_edit_controller* const controller = *static_cast<dpf_edit_controller**> (self);
    PluginVst3* const vst3 = controller->vst3;
    const uint32_t index = static_cast<uint32_t> (rindex - kVst3InternalParameterCount);
    if (vst3 == nullptr || index >= sPlugin->getParameterCount() || sPlugin->isParameterOutputOrTrigger (index))
        return result;

    vst3->_setNormalizedPluginParameterValue (index, normalised);
    return result;
}

//--------------------------------------------------------------------------------------------------------------------
// The list for hosts that give none. It holds nothing, so one serves every
// instance on every thread, and nothing is allocated on the audio thread.

v3_result V3_API queryNoInterface (void*, const v3_tuid, void** const iface)
{
    *iface = nullptr;
    return V3_NO_INTERFACE;
}

uint32_t V3_API staticReference (void*)
{
    return 1;
}

v3_param_id V3_API queueParameterId (void*)
{
    return 0;
}

int32_t V3_API noPoints (void*)
{
    return 0;
}

v3_result V3_API getNoPoint (void*, int32_t, int32_t*, double*)
{
    return V3_INVALID_ARG;
}

v3_result V3_API dropPoint (void*, int32_t, double, int32_t* const index)
{
    if (index != nullptr)
        *index = 0;
    return V3_OK;
}

v3_param_value_queue_cpp droppingQueue { { queryNoInterface, staticReference, staticReference },
                                         { queueParameterId, noPoints, getNoPoint, dropPoint } };
v3_param_value_queue_cpp* droppingQueuePointer = &droppingQueue;

v3_param_value_queue** V3_API noParameterData (void*, int32_t)
{
    return nullptr;
}

v3_param_value_queue** V3_API addDroppedParameterData (void*, v3_param_id*, int32_t* const index)
{
    if (index != nullptr)
        *index = 0;
    return reinterpret_cast<v3_param_value_queue**> (&droppingQueuePointer);
}

v3_param_changes_cpp droppingParameterChanges { { queryNoInterface, staticReference, staticReference },
                                               { noPoints, noParameterData, addDroppedParameterData } };
v3_param_changes_cpp* droppingParameterChangesPointer = &droppingParameterChanges;

v3_result V3_API processWithOutputParameterList (void* const self, v3_process_data* const data)
{
    if (data == nullptr || data->output_params != nullptr)
        return dpf_audio_processor::process (self, data);

    v3_process_data withList = *data;
    withList.output_params = reinterpret_cast<v3_param_changes**> (&droppingParameterChangesPointer);
    return dpf_audio_processor::process (self, &withList);
}

//--------------------------------------------------------------------------------------------------------------------

v3_result V3_API queryComponentInterface (void* const self, const v3_tuid iid, void** const iface)
{
    // The audio processor is patched once, when the wrapper creates it, before any host can process with it.
    const bool processorIsNew = (*static_cast<dpf_component**> (self))->processor == nullptr;

    const v3_result result = dpf_component::query_interface_component (self, iid, iface);
    if (result != V3_OK)
        return result;

    if (v3_tuid_match (iid, v3_edit_controller_iid))
        (*static_cast<dpf_edit_controller**> (*iface))->ctrl.set_parameter_normalised = setParameterNormalisedAtOnce;
    else if (processorIsNew && v3_tuid_match (iid, v3_audio_processor_iid))
        (*static_cast<dpf_audio_processor**> (*iface))->proc.process = processWithOutputParameterList;
    return result;
}

v3_result V3_API createInstance (void* const self, const v3_tuid classId, const v3_tuid iid, void** const instance)
{
    const v3_result result = dpf_factory::create_instance (self, classId, iid, instance);
    if (result == V3_OK && v3_tuid_match (classId, *reinterpret_cast<const v3_tuid*> (&dpf_tuid_class)))
        (*static_cast<dpf_component**> (*instance))->query_interface = queryComponentInterface;
    return result;
}
} // namespace

END_NAMESPACE_DISTRHO

DISTRHO_PLUGIN_EXPORT
const void* GetPluginFactory (void);

const void* GetPluginFactory (void)
{
    auto** const factory = static_cast<DISTRHO_NAMESPACE::dpf_factory**> (const_cast<void*> (kitGetPluginFactory()));
    (*factory)->v1.create_instance = DISTRHO_NAMESPACE::createInstance;
    return factory;
}
