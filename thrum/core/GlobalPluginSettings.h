#pragma once

#include <thrum/core/FileListener.h>
#include <thrum/core/Rocket.h>
#include <thrum/core/SharedObjects.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <forward_list>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace ferrox
{
/** Key of a setting: a view of a lower-snake-case constant that lives as long as the process. */
using SettingID = std::string_view;

/**
    The per-user settings of the plug-in, one object per process (see
    getSharedPluginSettings), mirrored to a JSON file that other instances and
    the user may change while the plug-in runs.

    Components register the settings they use with their defaults
    (addProperties), then follow changes (addPropertyListener): every listener
    connection hears every changed key and filters on the key itself.

    Every operation takes the object's recursive lock, so plug-in instances
    constructed on other threads are safe; the file watcher and the listeners
    run on the message thread.
*/
class GlobalPluginSettings
{
public:
    using SettingProperty = std::pair<SettingID, nlohmann::json>;

    /** Location of the settings file below the user's application-data folder. */
    static constexpr const char* settingsFilePath = "FerroxAudio/Thrum/.plugin_settings.json";

    /** How often the processor's settings object looks at the file. */
    static constexpr int settingsFileCheckPeriodMs = 5000;

    /** The user application-data folder joined with settingsFilePath. */
    static juce::File getDefaultSettingsFile();

    GlobalPluginSettings();
    ~GlobalPluginSettings();

    /**
        Starts watching the file and reads it. When the file is missing or
        cannot be used it is written with the current settings; a file that
        cannot be read or parsed is first moved aside (see keepFileAside) so the
        user's data is never destroyed. Does nothing once initialised.
    */
    void initialise (const juce::File& settingsFile, int periodMs);

    /**
        Reads the file and merges it in; emits one change per key whose value
        changed. A value of the wrong kind, or a key missing from the file,
        keeps the previous value. Returns true when the file was accepted.
    */
    bool loadSettingsFromFile();

    /** Replaces the file atomically with the current settings; failures leave the old file. */
    void writeSettingsToFile();

    /**
        Registers settings with their defaults. A key that is missing, null or
        holds a value of another kind gets the default, so a damaged stored
        value cannot disable a setting for good. Writes the file; emits nothing.
    */
    void addProperties (std::initializer_list<SettingProperty> properties);

    /** True when the settings hold a (non-null) value for the key. */
    bool hasProperty (SettingID id)
    {
        const juce::ScopedLock sl (lock);
        if (! globalProperties.is_object())
            return false;
        const auto stored = globalProperties.find (std::string (id));
        return stored != globalProperties.end() && ! stored->is_null();
    }

    /** The value as bool, double or juce::String; the zero value when missing or of another kind. */
    template <typename T>
    T getProperty (SettingID id);

    /**
        Stores a value for a registered key of the same kind, writes the file and
        emits the change (also when the value is unchanged). Anything else is ignored.
    */
    template <typename T>
    void setProperty (SettingID id, T value);

    /**
        Connects the listener's member function `callback` once per key, e.g.
        addPropertyListener<&Board::settingChanged> (this, { "default_zoom" }).
        Trackable listeners have their connections cut when they die.
    */
    template <auto callback, typename ListenerType>
    void addPropertyListener (ListenerType* listener, std::initializer_list<SettingID> ids);

    /** Disconnects every connection made for the listener. */
    template <typename ListenerType>
    void removePropertyListener (ListenerType* listener)
    {
        removeListenerEntries (static_cast<const void*> (listener));
    }

private:
    class SettingsFileListener;

    enum class LoadResult
    {
        loaded,
        missing,      ///< no file (or the path is not a file)
        unreadable,   ///< cannot be read, decoded or parsed
        notSettings,  ///< valid JSON without a usable "plugin_settings"; already moved aside
    };

    LoadResult readSettingsFile();
    void removeListenerEntries (const void* listener);

    template <typename T>
    static constexpr bool isSettingType = std::is_same_v<T, bool> || std::is_same_v<T, double> || std::is_same_v<T, juce::String>;

    template <typename T>
    static bool holdsKind (const nlohmann::json& value)
    {
        if constexpr (std::is_same_v<T, bool>)
            return value.is_boolean();
        else if constexpr (std::is_same_v<T, double>)
            return value.is_number();
        else
            return value.is_string();
    }

    struct SettingIDHash
    {
        /** 64-bit FNV-1a of the key's bytes. */
        std::size_t operator() (SettingID id) const noexcept
        {
            std::uint64_t hash = 14695981039346656037ull;
            for (auto c : id)
            {
                hash ^= static_cast<unsigned char> (c);
                hash *= 1099511628211ull;
            }
            return static_cast<std::size_t> (hash);
        }
    };

    struct ListenerEntry
    {
        const void* listener;
        rocket::connection connection;
    };

    std::unique_ptr<SettingsFileListener> fileListener;
    nlohmann::json globalProperties;
    rocket::signal<void (SettingID)> settingChanged;
    std::unordered_map<SettingID, std::forward_list<ListenerEntry>, SettingIDHash> listeners;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalPluginSettings)
};

template <typename T>
T GlobalPluginSettings::getProperty (SettingID id)
{
    static_assert (isSettingType<T>, "Settings are read as bool, double or juce::String");
    const juce::ScopedLock sl (lock);

    // A missing key is now present with null, which later writes store.
    const auto& value = globalProperties[std::string (id)];
    if (! holdsKind<T> (value))
        return T {};

    if constexpr (std::is_same_v<T, juce::String>)
        return juce::String::fromUTF8 (value.template get_ref<const std::string&>().c_str());
    else
        return value.template get<T>();
}

template <typename T>
void GlobalPluginSettings::setProperty (SettingID id, T value)
{
    static_assert (isSettingType<T>, "Settings are written as bool, double or juce::String");
    const juce::ScopedLock sl (lock);

    if (! globalProperties.is_object())
        return;

    const auto stored = globalProperties.find (std::string (id));
    if (stored == globalProperties.end() || ! holdsKind<T> (*stored))
        return;

    if constexpr (std::is_same_v<T, juce::String>)
        *stored = value.toStdString();
    else
        *stored = value;

    writeSettingsToFile();
    settingChanged (id);
}

template <auto callback, typename ListenerType>
void GlobalPluginSettings::addPropertyListener (ListenerType* listener, std::initializer_list<SettingID> ids)
{
    static_assert (std::is_member_function_pointer_v<decltype (callback)>, "The callback is a member function of the listener");
    const juce::ScopedLock sl (lock);

    for (const auto id : ids)
    {
        auto& entries = listeners[id];
        auto connection = settingChanged.connect (listener, callback);

        try
        {
            entries.push_front ({ static_cast<const void*> (listener), connection });
        }
        catch (...)
        {
            connection.disconnect();
            throw;
        }
    }
}
} // namespace ferrox
