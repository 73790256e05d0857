#pragma once

namespace ferrox
{
/** The project's own web page: the plug-ins' home, manuals, sources and models are found from there. */
inline constexpr const char* projectWebPage = "https://ferroxaudio.org";
} // namespace ferrox
