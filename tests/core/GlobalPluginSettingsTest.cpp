/*
 * Exercises GlobalPluginSettings against real files in a temporary folder: the exact bytes it
 * writes, the encodings it reads, how it takes in outside edits, and whom it notifies. A typical
 * test plants bytes with writeFile, creates the object through makeSettings, registers defaults
 * with addProperties and compares fileBytes with the expected text. That order matters, because
 * the file is read on initialisation and registration then fills in or repairs what was read.
 * Files that cannot be used are moved aside under a .bad name, except for a malformed edit found
 * on reload, which stays in place.
 */
#include <gtest/gtest.h>
#include <thrum/core/GlobalPluginSettings.h>

#include <memory>
#include <string>
#include <vector>

using ferrox::GlobalPluginSettings;
using ferrox::SettingID;

namespace
{
/** Remembers every key it hears; trackable, so dying cuts its connections. */
struct Recorder : rocket::trackable
{
    void settingChanged (SettingID id) { heard.emplace_back (id); }
    std::vector<std::string> heard;
};

/** A listener that is not trackable and must be removed explicitly. */
struct PlainListener
{
    void settingChanged (SettingID) { ++calls; }
    int calls = 0;
};

// Builds the expected file contents: a byte order mark, then each code unit in the chosen order.
// For "{" this gives ff fe 7b 00 in little-endian and fe ff 00 7b in big-endian.
juce::MemoryBlock utf16Bytes (const std::u16string& text, bool bigEndian = false)
{
    juce::MemoryOutputStream out;
    out.writeByte (bigEndian ? (char) 0xfe : (char) 0xff);
    out.writeByte (bigEndian ? (char) 0xff : (char) 0xfe);
    // Walks code units, not characters, so a character beyond the basic plane goes out as its
    // surrogate pair: U+1F3B8 becomes D83C DFB8.
    for (auto unit : text)
        bigEndian ? out.writeShortBigEndian ((short) unit) : out.writeShort ((short) unit);
    return out.getMemoryBlock();
}

// Copies the bytes by length and does not check them, so tests can also pass text with embedded
// zeros or bytes that are not valid UTF-8.
juce::MemoryBlock utf8Bytes (const std::string& text, bool withMark = false)
{
    juce::MemoryOutputStream out;
    if (withMark)
        out.write ("\xef\xbb\xbf", 3);
    out.write (text.data(), text.size());
    return out.getMemoryBlock();
}

/** Slices the message loop until the condition holds or the time is up. */
template <typename Condition>
bool runMessageLoopUntil (Condition condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    // Runs the loop in 5 ms slices, so timers and queued messages are served while waiting and the
    // wait ends soon after the condition turns true.
    while (! condition() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    // Asked once more, so a condition met during the last slice still counts as success.
    return condition();
}

// Each test works below a root folder with a fresh UUID in its name, so tests do not see each
// other's files. Settings objects are locals of the test body and are gone before TearDown deletes
// the folder.
class SettingsFileTest : public ::testing::Test
{
protected:
    static constexpr int noWatchMs = 600000; // the watcher stays out of the way unless a test drives it

    void TearDown() override { root.deleteRecursively(); }

    // Initialisation already reads the file, or creates it if there is none, so a test must plant
    // its contents before calling this.
    std::unique_ptr<GlobalPluginSettings> makeSettings (int timerPeriodMs = noWatchMs)
    {
        auto settings = std::make_unique<GlobalPluginSettings>();
        settings->initialise (file, timerPeriodMs);
        return settings;
    }

    // A failed ASSERT returns from this helper only. The test is marked as failed, but the caller
    // carries on.
    void writeFile (const juce::MemoryBlock& bytes)
    {
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    }

    juce::MemoryBlock fileBytes() const { return bytesOf (file); }

    // A file that cannot be read gives an empty block, which matches none of the expected
    // contents.
    static juce::MemoryBlock bytesOf (const juce::File& f)
    {
        juce::MemoryBlock data;
        f.loadFileAsData (data);
        return data;
    }

    // Lists names without descending into subfolders. Hidden files are not filtered out, which
    // matters as the settings file starts with a dot; sorting makes the result independent of
    // directory order.
    juce::StringArray folderContents() const
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    // The paths below are built from one another, so the members must stay in this order.
    const juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("ferrox-settings-" + juce::Uuid().toString());
    const juce::File folder = root.getChildFile ("FerroxAudio/Thrum");
    const juce::File file = folder.getChildFile (".plugin_settings.json");
    const juce::File aside = folder.getChildFile (".plugin_settings.json.bad");
};
} // namespace

TEST_F (SettingsFileTest, WritesCompactSortedUtf16WithByteOrderMarkAndReadsItBack)
{
    // Holds one character outside ASCII and one beyond the basic plane, so the round trip also
    // covers surrogate pairs.
    const auto folderName = juce::String (juce::CharPointer_UTF8 (u8"/home/J\u00fcrgen/\U0001F3B8 IRs"));
    {
        auto settings = makeSettings();
        ASSERT_TRUE (folder.isDirectory());
        EXPECT_EQ (fileBytes(), utf16Bytes (u"{\"plugin_settings\":null}"));

        // Given out of order to show that the file is sorted by key. The 1.0 must keep its decimal
        // point when written.
        settings->addProperties ({ { "port_tooltips", true }, { "default_zoom", 1.0 }, { "cable_viz_onoff", true }, { "user_ir_folder", "" } });
        EXPECT_EQ (fileBytes(), utf16Bytes (u"{\"plugin_settings\":{\"cable_viz_onoff\":true,\"default_zoom\":1.0,"
                                            u"\"port_tooltips\":true,\"user_ir_folder\":\"\"}}"));

        settings->setProperty ("default_zoom", 1.5);
        settings->setProperty ("user_ir_folder", folderName);
        // Both changes are in the file although no explicit write was asked for: setProperty saves
        // as it goes.
        EXPECT_EQ (fileBytes(), utf16Bytes (u"{\"plugin_settings\":{\"cable_viz_onoff\":true,\"default_zoom\":1.5,"
                                            u"\"port_tooltips\":true,\"user_ir_folder\":\"/home/J\u00fcrgen/\U0001F3B8 IRs\"}}"));
    }

    // Writes go through a temporary file renamed into place: nothing else is left behind.
    EXPECT_EQ (folderContents(), juce::StringArray (".plugin_settings.json"));

    auto reread = makeSettings();
    // Nothing has been registered on this object, so the values can only have come from the file.
    EXPECT_EQ (reread->getProperty<juce::String> ("user_ir_folder"), folderName);
    EXPECT_EQ (reread->getProperty<double> ("default_zoom"), 1.5);
    EXPECT_TRUE (reread->getProperty<bool> ("port_tooltips"));
}

TEST_F (SettingsFileTest, ReadsEveryByteOrderMarkAndRewritesAsUtf16LittleEndian)
{
    // The same JSON in two encodings. The stored false differs from the default of true registered
    // below, so a lost value would be noticed.
    const std::u16string json16 = u"{\"plugin_settings\":{\"port_tooltips\":false,\"user_ir_folder\":\"\u00dc\U0001F3B8\"}}";
    const std::string json8 = u8"{\"plugin_settings\":{\"port_tooltips\":false,\"user_ir_folder\":\"\u00dc\U0001F3B8\"}}";

    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
    } encodings[] = {
        { "UTF-8 without mark", utf8Bytes (json8) },
        { "UTF-8 with mark", utf8Bytes (json8, true) },
        { "UTF-16 little-endian", utf16Bytes (json16) },
        { "UTF-16 big-endian", utf16Bytes (json16, true) },
    };

    for (const auto& encoding : encodings)
    {
        writeFile (encoding.bytes);
        auto settings = makeSettings();
        EXPECT_FALSE (settings->getProperty<bool> ("port_tooltips")) << encoding.name;
        EXPECT_EQ (settings->getProperty<juce::String> ("user_ir_folder"), juce::String (juce::CharPointer_UTF8 (u8"\u00dc\U0001F3B8"))) << encoding.name;

        settings->addProperties ({ { "port_tooltips", true } });
        // Whatever the input encoding was, registering a known key keeps the stored false and
        // rewrites the file as little-endian UTF-16.
        EXPECT_EQ (fileBytes(), utf16Bytes (json16)) << encoding.name;
        EXPECT_FALSE (aside.exists()) << encoding.name;
    }
}

TEST_F (SettingsFileTest, WatcherReloadsHandEditedFileAndEveryConnectionHearsIt)
{
    // A 20 ms period lets the watcher notice the edit within the time limit below.
    auto settings = makeSettings (20);
    settings->addProperties ({ { "default_zoom", 1.0 }, { "port_tooltips", true } });

    Recorder board;
    settings->addPropertyListener<&Recorder::settingChanged> (&board, { "default_zoom", "port_tooltips" });

    writeFile (utf8Bytes (R"({"plugin_settings":{"default_zoom":1.0,"port_tooltips":false}})"));
    // Moves the file time well past that of the write made by addProperties. Two writes in quick
    // succession could otherwise share a timestamp on a file system with coarse times.
    ASSERT_TRUE (file.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::minutes (1)));

    // One connection per registered key, and each hears every change.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return board.heard.size() >= 2; }, 3000));
    // One changed key times two connections makes two signals. The zoom was rewritten with the
    // same 1.0, so it is not announced.
    EXPECT_EQ (board.heard, (std::vector<std::string> { "port_tooltips", "port_tooltips" }));
    EXPECT_FALSE (settings->getProperty<bool> ("port_tooltips"));

    // An unchanged file is not read again.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    // The 100 ms wait spans several watcher periods, so a repeated reload would have had time to
    // signal again.
    EXPECT_EQ (board.heard.size(), 2u);
}

TEST_F (SettingsFileTest, ReloadMergesOnlyValuesOfTheRegisteredKind)
{
    // The cases in turn: a changed value is taken and announced; a string for a boolean is
    // ignored; an integer is accepted for a number and a missing key keeps its value; 1 equals
    // 1.0, so nothing is announced, though the file's spelling and its unknown key are kept; a
    // null object changes nothing.
    const struct
    {
        const char* edit;
        std::vector<std::string> expectedSignals;
        bool expectedTooltips;
        double expectedZoom;
        const char16_t* expectedAfterWrite;
    } cases[] = {
        { R"({"plugin_settings":{"default_zoom":1.0,"port_tooltips":false}})", { "port_tooltips" }, false, 1.0,
          u"{\"plugin_settings\":{\"default_zoom\":1.0,\"port_tooltips\":false}}" },
        { R"({"plugin_settings":{"default_zoom":1.0,"port_tooltips":"no"}})", {}, true, 1.0,
          u"{\"plugin_settings\":{\"default_zoom\":1.0,\"port_tooltips\":true}}" },
        { R"({"plugin_settings":{"default_zoom":2}})", { "default_zoom" }, true, 2.0,
          u"{\"plugin_settings\":{\"default_zoom\":2,\"port_tooltips\":true}}" },
        { R"({"plugin_settings":{"default_zoom":1,"other":5,"port_tooltips":true}})", {}, true, 1.0,
          u"{\"plugin_settings\":{\"default_zoom\":1,\"other\":5,\"port_tooltips\":true}}" },
        { R"({"plugin_settings":null})", {}, true, 1.0,
          u"{\"plugin_settings\":{\"default_zoom\":1.0,\"port_tooltips\":true}}" },
    };

    for (const auto& c : cases)
    {
        // Starts each case without a file. Otherwise the new object would read the values left by
        // the case before and not the defaults.
        file.deleteFile();
        auto settings = makeSettings();
        settings->addProperties ({ { "default_zoom", 1.0 }, { "port_tooltips", true } });
        Recorder listener;
        // Registered for one key only, yet the third case expects it to hear default_zoom as well,
        // because a connection is not filtered by key.
        settings->addPropertyListener<&Recorder::settingChanged> (&listener, { "port_tooltips" });

        writeFile (utf8Bytes (c.edit));
        // The result tells whether the document was usable, not whether anything changed, so it is
        // true even when a value inside is rejected.
        EXPECT_TRUE (settings->loadSettingsFromFile()) << c.edit;
        EXPECT_EQ (listener.heard, c.expectedSignals) << c.edit;
        EXPECT_EQ (settings->getProperty<bool> ("port_tooltips"), c.expectedTooltips) << c.edit;
        EXPECT_EQ (settings->getProperty<double> ("default_zoom"), c.expectedZoom) << c.edit;

        // Writes the merged state out, which makes visible what was kept in memory, including the
        // unregistered key.
        settings->writeSettingsToFile();
        EXPECT_EQ (fileBytes(), utf16Bytes (c.expectedAfterWrite)) << c.edit;
    }
}

TEST_F (SettingsFileTest, UnusableFileAtStartUpIsKeptAsideAndReplaced)
{
    using namespace std::string_literals;
    // The s suffix keeps the full length of each literal. Built from a plain character pointer,
    // the two UTF-16 entries would end at their first zero byte. Both the malformed entries and
    // the valid JSON of the wrong shape must be set aside at start-up.
    const std::string contents[] = {
        "{\"plugin_settings\":{\"port_tooltips\":fal"s,
        "\xff\xfe{\x00\""s,              // truncated UTF-16
        "\xff\xfe\x00\xd8{\x00}\x00"s,   // lone surrogate
        R"({"plugin_settings":42})"s,
        R"({"plugin_settings":"text"})"s,
        R"({"plugin_settings":[true]})"s,
        R"({"other":{"port_tooltips":false}})"s,
        "[1,2]"s,
        "42"s,
    };

    for (const auto& text : contents)
    {
        const auto original = utf8Bytes (text);
        // Removes the copy from the case before, so the check below can only see the file set
        // aside in this round.
        aside.deleteFile();
        writeFile (original);

        auto settings = makeSettings();
        // The unusable file is kept byte for byte, while a fresh one takes its place.
        EXPECT_EQ (bytesOf (aside), original) << text;
        EXPECT_EQ (fileBytes(), utf16Bytes (u"{\"plugin_settings\":null}")) << text;

        settings->addProperties ({ { "port_tooltips", true } });
        EXPECT_TRUE (settings->getProperty<bool> ("port_tooltips")) << text;
    }
}

TEST_F (SettingsFileTest, ReloadSetsAsideWrongShapeButLeavesMalformedEdits)
{
    auto settings = makeSettings();
    settings->addProperties ({ { "port_tooltips", true } });
    // Moves the value away from its default, so a failed reload that fell back to defaults would
    // show at the end.
    settings->setProperty ("port_tooltips", false);
    Recorder listener;
    settings->addPropertyListener<&Recorder::settingChanged> (&listener, { "port_tooltips" });

    // A half-finished hand edit is left for the user to finish.
    const auto malformed = utf8Bytes (R"({"plugin_settings":{"port_tooltips":tr)");
    writeFile (malformed);
    EXPECT_FALSE (settings->loadSettingsFromFile());
    EXPECT_EQ (fileBytes(), malformed);
    EXPECT_FALSE (aside.exists());

    // Valid JSON of the wrong shape must not throw; it is moved aside, every time.
    for (const auto* text : { R"({"plugin_settings":7})", R"({"settings":{}})" })
    {
        writeFile (utf8Bytes (text));
        // The nested macros check two things at once: the reload reports failure, and it does so
        // without throwing.
        EXPECT_NO_THROW (EXPECT_FALSE (settings->loadSettingsFromFile())) << text;
        EXPECT_FALSE (file.exists()) << text;
    }
    // The first rejected file keeps the .bad name. The second must not overwrite it and ends up
    // under another name, hence two entries.
    EXPECT_EQ (bytesOf (aside), utf8Bytes (R"({"plugin_settings":7})"));
    EXPECT_EQ (folderContents().size(), 2) << folderContents().joinIntoString (", ");

    EXPECT_TRUE (listener.heard.empty());
    EXPECT_FALSE (settings->getProperty<bool> ("port_tooltips"));

    // The settings file was moved away above, so this registration has to create it again from
    // memory. The tooltips value is still the false set before the failed reloads.
    EXPECT_NO_THROW (settings->addProperties ({ { "default_zoom", 1.0 } }));
    EXPECT_EQ (fileBytes(), utf16Bytes (u"{\"plugin_settings\":{\"default_zoom\":1.0,\"port_tooltips\":false}}"));
    // The two files set aside plus the new settings file.
    EXPECT_EQ (folderContents().size(), 3);
}

TEST_F (SettingsFileTest, RegistrationRepairsNullAndWrongKindValues)
{
    // Two values are usable: false for a boolean, and 3, an integer where a number is registered.
    // The other three, null, a string and a number in place of a string, must be replaced by the
    // defaults.
    writeFile (utf8Bytes (R"({"plugin_settings":{"cable_viz_onoff":false,"default_zoom":3,)"
                          R"("has_shown_netlist_warning":null,"port_tooltips":"x","user_ir_folder":7}})"));
    auto settings = makeSettings();
    Recorder listener;
    settings->addPropertyListener<&Recorder::settingChanged> (&listener, { "port_tooltips" });

    settings->addProperties ({ { "cable_viz_onoff", true },
                               { "default_zoom", 1.0 },
                               { "has_shown_netlist_warning", false },
                               { "port_tooltips", true },
                               { "user_ir_folder", "" } });

    EXPECT_EQ (fileBytes(), utf16Bytes (u"{\"plugin_settings\":{\"cable_viz_onoff\":false,\"default_zoom\":3,"
                                        u"\"has_shown_netlist_warning\":false,\"port_tooltips\":true,\"user_ir_folder\":\"\"}}"));
    // The listener was connected before the registration, so this shows that repairs are made
    // silently.
    EXPECT_TRUE (listener.heard.empty());

    // Repaired settings can be changed again.
    settings->setProperty ("port_tooltips", false);
    EXPECT_FALSE (settings->getProperty<bool> ("port_tooltips"));
}

TEST_F (SettingsFileTest, ReadsAndWritesFollowTheStoredKind)
{
    auto settings = makeSettings();
    settings->addProperties ({ { "default_zoom", 1.0 }, { "port_tooltips", true } });
    Recorder listener;
    settings->addPropertyListener<&Recorder::settingChanged> (&listener, { "port_tooltips" });

    // Three writes that must be dropped without a signal: an unknown key, a boolean for a number,
    // and a string for a boolean.
    settings->setProperty ("never_registered", true);
    settings->setProperty ("default_zoom", true);
    settings->setProperty ("port_tooltips", juce::String ("yes"));
    EXPECT_TRUE (listener.heard.empty());
    EXPECT_EQ (settings->getProperty<double> ("default_zoom"), 1.0);

    settings->setProperty ("port_tooltips", true); // unchanged, still announced
    EXPECT_EQ (listener.heard, std::vector<std::string> { "port_tooltips" });

    // Asking for another kind than the stored one gives that type's empty value and converts
    // nothing: the zoom of 1.0 does not read as true.
    EXPECT_FALSE (settings->getProperty<bool> ("default_zoom"));
    EXPECT_EQ (settings->getProperty<juce::String> ("port_tooltips"), juce::String());
    EXPECT_EQ (settings->getProperty<double> ("missing"), 0.0);

    // Reading a missing key leaves it present as null; the unknown write left nothing.
    settings->writeSettingsToFile();
    EXPECT_EQ (fileBytes(), utf16Bytes (u"{\"plugin_settings\":{\"default_zoom\":1.0,\"missing\":null,\"port_tooltips\":true}}"));
}

TEST_F (SettingsFileTest, ListenersStopHearingOnceRemovedOrDestroyed)
{
    auto settings = makeSettings();
    settings->addProperties ({ { "default_zoom", 1.0 } });

    PlainListener plain;
    auto tracked = std::make_unique<Recorder>();
    // Two keys make two connections, even though port_tooltips is not registered as a setting
    // here. The single change below therefore calls the listener twice.
    settings->addPropertyListener<&PlainListener::settingChanged> (&plain, { "default_zoom", "port_tooltips" });
    settings->addPropertyListener<&Recorder::settingChanged> (tracked.get(), { "default_zoom" });

    settings->setProperty ("default_zoom", 2.0);
    EXPECT_EQ (plain.calls, 2);
    EXPECT_EQ (tracked->heard.size(), 1u);

    // One call removes both connections; a remaining one would raise the count above 2 on the next
    // change.
    settings->removePropertyListener (&plain);
    // Destroyed without being removed first. Being trackable must cut the connection, or the next
    // change would call into a dead object.
    tracked.reset();
    settings->setProperty ("default_zoom", 3.0);
    EXPECT_EQ (plain.calls, 2);
}

TEST_F (SettingsFileTest, FolderAtThePathIsNeverDeleted)
{
    // A path inside the settings file's own path, which works because a folder is created there in
    // its place.
    const auto occupant = file.getChildFile ("keep.txt");
    ASSERT_TRUE (file.createDirectory());
    ASSERT_TRUE (occupant.replaceWithText ("precious"));

    // Start-up and the two calls that normally save all meet the folder. None of them may replace
    // it, and the settings then live in memory only.
    auto settings = makeSettings();
    settings->addProperties ({ { "port_tooltips", true } });
    settings->setProperty ("port_tooltips", false);

    EXPECT_EQ (occupant.loadFileAsString(), "precious");
    // The occupied path is the only entry, so neither a temporary file nor a set-aside copy is
    // left behind.
    EXPECT_EQ (folderContents(), juce::StringArray (".plugin_settings.json"));
    EXPECT_FALSE (settings->getProperty<bool> ("port_tooltips"));
}
