// Every setting the capture layer takes from the process environment, listed here and read only
// here. Each is read when it is asked for, never cached, so a host that sets one before the
// moment it matters (a window's creation, a capture, a connection) is heard. Unset and empty
// read alike: as "". Internal to platform/vfw.
#pragma once

#include <string>

namespace glimra::vfw::settings {

// GLIMRA_VIDEO_SOURCE: the source driver 0 starts on ("v4l2:/dev/video0", "screen", ...).
std::string VideoSource();
// GLIMRA_VIDEO_CODEC: the encoder a new capture window captures with.
std::string VideoCodec();
// GLIMRA_AUDIO_SOURCE: the audio input of a new capture window ("tone", "alsa:DEVICE", ...).
std::string AudioSource();
// GLIMRA_TRACE: the file each traced capture window's messages are appended to.
std::string TraceFile();
// GLIMRA_DRIVE_<letter>: the directory a DOS name on that drive lands in.
std::string DriveRoot(char letter);
// HOME: drive C:'s directory where GLIMRA_DRIVE_C is not set.
std::string Home();
// DISPLAY: the X11 display the screen source grabs.
std::string Display();
// XDG_RUNTIME_DIR: where the sound server's socket is looked for.
std::string RuntimeDir();

} // namespace glimra::vfw::settings
