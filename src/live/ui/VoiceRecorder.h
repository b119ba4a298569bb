#pragma once
// Voice-tag clips: a small recorder interface (platform/MediaModule.h), so the PC-logging window
// never depends on there being a microphone. The system's recorder records from the default
// audio input through the program's sound module; without an input device, or without the
// module, it says so and records nothing, and logging goes on.
#include "platform/MediaModule.h"

#include <memory>

// The program's recorder on the default audio input.
std::unique_ptr<TVoiceRecorder> CreateSystemVoiceRecorder();
