#pragma once
// Voice-tag clips: a small recorder interface, so the PC-logging window never depends on there
// being a microphone. TQtVoiceRecorder records from the system's default audio input through
// Qt Multimedia; without an input device it says so and records nothing, and logging goes on.
#include <QString>

#include <memory>

class TVoiceRecorder
{
public:
    virtual ~TVoiceRecorder() = default;
    // An input device is there to record from.
    virtual bool Available() const = 0;
    // Starts a clip into `path`; false (with ErrorText) when it cannot.
    virtual bool Start(const QString &path) = 0;
    virtual void Stop() = 0;
    virtual bool Recording() const = 0;
    virtual QString ErrorText() const = 0;
};

// The program's recorder on the default audio input.
std::unique_ptr<TVoiceRecorder> CreateSystemVoiceRecorder();
