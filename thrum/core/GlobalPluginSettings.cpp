/*
 * Keeps one JSON object of settings in memory and mirrors it to a file. A read goes from raw bytes
 * through decodeSettingsText and the JSON parser to a merge with the values already held, then
 * emits settingChanged for keys whose value differs. A write goes the other way: the object is
 * wrapped under one member, encoded as UTF-16 and swapped in through a temporary file. The
 * fileListener pointer supplies the path and also marks the object as initialised, so until
 * initialise has run, reads and writes return at once and defaults collect in memory.
 */
#include "GlobalPluginSettings.h"

#include <optional>

namespace ferrox
{
namespace
{
    constexpr const char* settingsMember = "plugin_settings";
    constexpr int fileBufferSizeBytes = 32768;

    // Expects no surrogate values, since decodeUtf16 has joined or refused them. The first byte
    // carries the length marker and the top bits, each further byte six bits: 0xe9 gives 0xc0 | 3
    // and 0x80 | 0x29, the bytes C3 A9.
    void appendUtf8 (std::string& out, std::uint32_t codePoint)
    {
        if (codePoint < 0x80)
        {
            out += static_cast<char> (codePoint);
        }
        else if (codePoint < 0x800)
        {
            out += static_cast<char> (0xc0 | (codePoint >> 6));
            out += static_cast<char> (0x80 | (codePoint & 0x3f));
        }
        else if (codePoint < 0x10000)
        {
            out += static_cast<char> (0xe0 | (codePoint >> 12));
            out += static_cast<char> (0x80 | ((codePoint >> 6) & 0x3f));
            out += static_cast<char> (0x80 | (codePoint & 0x3f));
        }
        else
        {
            out += static_cast<char> (0xf0 | (codePoint >> 18));
            out += static_cast<char> (0x80 | ((codePoint >> 12) & 0x3f));
            out += static_cast<char> (0x80 | ((codePoint >> 6) & 0x3f));
            out += static_cast<char> (0x80 | (codePoint & 0x3f));
        }
    }

    /** UTF-16 code units after a byte-order mark, surrogate pairs joined; nothing when ill-formed. */
    std::optional<std::string> decodeUtf16 (const std::uint8_t* bytes, size_t numBytes, bool bigEndian)
    {
        if (numBytes % 2 != 0)
            return std::nullopt;

        const auto unitAt = [&] (size_t i) -> std::uint32_t
        {
            const auto first = bytes[2 * i];
            const auto second = bytes[2 * i + 1];
            return bigEndian ? (std::uint32_t (first) << 8 | second) : (std::uint32_t (second) << 8 | first);
        };

        std::string text;
        text.reserve (numBytes / 2);

        for (size_t i = 0, numUnits = numBytes / 2; i < numUnits; ++i)
        {
            auto unit = unitAt (i);

            if (unit >= 0xd800 && unit < 0xdc00)
            {
                // A high surrogate in the last unit gets 0 as its partner, which fails the range
                // check below without reading past the data.
                const auto low = i + 1 < numUnits ? unitAt (i + 1) : 0u;
                if (low < 0xdc00 || low >= 0xe000)
                    return std::nullopt;

                // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3d << 10) + 0x200 =
                // 0x1f600.
                unit = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
                ++i;
            }
            else if (unit >= 0xdc00 && unit < 0xe000)
            {
                return std::nullopt;
            }

            appendUtf8 (text, unit);
        }

        return text;
    }

    /**
        The file's text as UTF-8, whatever encoding its byte-order mark names
        (UTF-16 in either byte order, UTF-8 with or without a mark).
    */
    std::optional<std::string> decodeSettingsText (const juce::MemoryBlock& data)
    {
        const auto* bytes = static_cast<const std::uint8_t*> (data.getData());
        const auto size = data.getSize();

        if (size >= 2 && bytes[0] == 0xff && bytes[1] == 0xfe)
            return decodeUtf16 (bytes + 2, size - 2, false);

        if (size >= 2 && bytes[0] == 0xfe && bytes[1] == 0xff)
            return decodeUtf16 (bytes + 2, size - 2, true);

        const size_t skip = (size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf) ? 3 : 0;
        return std::string (reinterpret_cast<const char*> (bytes) + skip, size - skip);
    }

    /** Writes byte-order mark FF FE and the text as UTF-16 little-endian code units. */
    bool writeUtf16LittleEndian (juce::OutputStream& out, const std::string& utf8)
    {
        bool ok = out.writeByte (static_cast<char> (0xff)) && out.writeByte (static_cast<char> (0xfe));

        const auto writeUnit = [&] (juce::uint32 unit)
        { ok = ok && out.writeShort (static_cast<short> (unit)); };

        // The loop stops at the first zero character; JSON text from dump has none, because
        // control characters are escaped there.
        for (auto p = juce::CharPointer_UTF8 (utf8.c_str()); ! p.isEmpty();)
        {
            auto codePoint = static_cast<juce::uint32> (p.getAndAdvance());

            if (codePoint >= 0x10000)
            {
                codePoint -= 0x10000;
                writeUnit (0xd800 + (codePoint >> 10));
                writeUnit (0xdc00 + (codePoint & 0x3ff));
            }
            else
            {
                writeUnit (codePoint);
            }
        }

        return ok;
    }

    /** Number kinds count as one: a stored 2 is as good as 2.0 for a number setting. */
    bool isSameKind (const nlohmann::json& a, const nlohmann::json& b)
    {
        return (a.is_number() && b.is_number()) || a.type() == b.type();
    }

    /**
        Moves a file we cannot use out of the way, next to itself, instead of
        deleting it: it is the user's data, and may be a hand edit gone wrong.
    */
    void keepFileAside (const juce::File& file)
    {
        // moveFileTo replaces an existing target, so a free name is chosen when an earlier kept
        // file already has the .bad name.
        auto aside = file.getSiblingFile (file.getFileName() + ".bad");
        if (aside.exists())
            aside = aside.getNonexistentSibling();

        file.moveFileTo (aside);
    }
} // namespace

//==============================================================================
class GlobalPluginSettings::SettingsFileListener final : public FileListener
{
public:
    SettingsFileListener (GlobalPluginSettings& owner, const juce::File& file, int periodMs)
        : FileListener (file, periodMs), settings (owner)
    {
    }

    // The result can be ignored: a refused file leaves the settings in memory as they were.
    void listenerFileChanged() override { settings.loadSettingsFromFile(); }

private:
    GlobalPluginSettings& settings;
};

//==============================================================================
juce::File GlobalPluginSettings::getDefaultSettingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile (settingsFilePath);
}

GlobalPluginSettings::GlobalPluginSettings() = default;

GlobalPluginSettings::~GlobalPluginSettings()
{
    for (auto& [id, entries] : listeners)
        for (auto& entry : entries)
            entry.connection.disconnect();
}

void GlobalPluginSettings::initialise (const juce::File& settingsFile, int periodMs)
{
    const juce::ScopedLock sl (lock);

    if (fileListener != nullptr)
        return;

    // Must exist before the read, which takes the path from the listener and reports a missing
    // file without one.
    fileListener = std::make_unique<SettingsFileListener> (*this, settingsFile, periodMs);

    // An accepted file is not rewritten. An unreadable one is moved here, before the write below
    // would replace it; the notSettings case was already moved by readSettingsFile.
    switch (readSettingsFile())
    {
        case LoadResult::loaded:
            return;
        case LoadResult::unreadable:
            keepFileAside (settingsFile);
            break;
        case LoadResult::missing:
        case LoadResult::notSettings:
            break;
    }

    writeSettingsToFile();
}

bool GlobalPluginSettings::loadSettingsFromFile()
{
    return readSettingsFile() == LoadResult::loaded;
}

GlobalPluginSettings::LoadResult GlobalPluginSettings::readSettingsFile()
{
    const juce::ScopedLock sl (lock);

    if (fileListener == nullptr)
        return LoadResult::missing;

    const auto& file = fileListener->getListenerFile();
    if (file == juce::File() || ! file.existsAsFile())
        return LoadResult::missing;

    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return LoadResult::unreadable;

    const auto text = decodeSettingsText (data);
    if (! text.has_value())
        return LoadResult::unreadable;

    auto parsed = nlohmann::json::parse (*text, nullptr, false);
    if (parsed.is_discarded())
        return LoadResult::unreadable;

    // Only an object (or the null written before anything was registered) can be merged.
    const auto member = parsed.is_object() ? parsed.find (settingsMember) : parsed.end();
    if (! parsed.is_object() || member == parsed.end() || ! (member->is_object() || member->is_null()))
    {
        keepFileAside (file);
        return LoadResult::notSettings;
    }

    // The file's object replaces the whole set, so keys nobody has registered yet survive and are
    // written back later. This copy of the old values is what the loop compares against.
    const auto oldProperties = globalProperties;
    globalProperties = std::move (*member);

    if (oldProperties.is_object())
    {
        // Iterating the copy keeps the loop valid when a listener calls setProperty. The key
        // passed on is a view into that copy, so a listener must not keep it after the call
        // returns.
        for (const auto& [key, oldValue] : oldProperties.items())
        {
            // A key absent from the file is created as null here; its kind then differs from a
            // non-null old value, which is put back. With 1.0 held, a stored "big" reverts to 1.0
            // silently, a stored 1 compares equal and emits nothing, and a stored 2 is kept and
            // emitted.
            auto& newValue = globalProperties[key];
            if (! isSameKind (newValue, oldValue))
                newValue = oldValue;

            if (newValue != oldValue)
                settingChanged (key);
        }
    }

    return LoadResult::loaded;
}

void GlobalPluginSettings::writeSettingsToFile()
{
    const juce::ScopedLock sl (lock);

    if (fileListener == nullptr)
        return;

    const auto& file = fileListener->getListenerFile();
    if (file == juce::File() || file.isDirectory() || ! file.getParentDirectory().createDirectory())
        return;

    const nlohmann::json contents { { settingsMember, globalProperties } };

    // Written next to the file and renamed over it, so the old file stays
    // whole until the new one is complete.
    const juce::TemporaryFile temporary (file);
    {
        // The inner scope closes the stream before the rename, which Windows refuses for an open
        // file. On an early return the TemporaryFile destructor deletes the partial file.
        juce::FileOutputStream out (temporary.getFile(), fileBufferSizeBytes);
        if (! out.openedOk() || ! writeUtf16LittleEndian (out, contents.dump()))
            return;

        // Flushing pushes buffered bytes out now, so a full disk shows in the status before the
        // old file is replaced.
        out.flush();
        if (out.getStatus().failed())
            return;
    }

    temporary.getFile().replaceFileIn (file);
}

void GlobalPluginSettings::addProperties (std::initializer_list<SettingProperty> properties)
{
    const juce::ScopedLock sl (lock);

    for (const auto& [id, defaultValue] : properties)
    {
        if (! globalProperties.is_object())
            globalProperties = nlohmann::json::object();

        // Missing, null and wrong-kind values are all replaced: a damaged value
        // would otherwise refuse every later setProperty and stick for good.
        auto& value = globalProperties[std::string (id)];
        // A value loaded earlier wins over the default when the kinds match: with default 1.0, a
        // stored 3 stays, while a stored true becomes 1.0.
        if (! isSameKind (value, defaultValue))
            value = defaultValue;
    }

    writeSettingsToFile();
}

void GlobalPluginSettings::removeListenerEntries (const void* listener)
{
    const juce::ScopedLock sl (lock);

    for (auto& [id, entries] : listeners)
    {
        // Disconnecting comes first, because removing the entry drops the handle needed to do it.
        // Listeners are matched by address alone and never dereferenced.
        for (auto& entry : entries)
            if (entry.listener == listener)
                entry.connection.disconnect();

        entries.remove_if ([listener] (const ListenerEntry& entry) { return entry.listener == listener; });
    }
}
} // namespace ferrox
