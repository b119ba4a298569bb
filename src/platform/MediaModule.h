#pragma once
// Sound-note playback and voice-tag recording, which need Qt Multimedia and the system's whole
// sound stack (pulse, the codecs). The program loads them from a module of its own
// (libdaxo_media.so, src/platform/media) the first time a note is played or a recorder made, so
// a start that never plays a sound never maps those libraries in. Where the module cannot be
// loaded, the caller gets no player or recorder and ErrorText() tells the user why; everything
// else goes on as it does without a sound device.
//
// The interfaces below are all the module shares with the program: plain abstract classes with
// inline members, so the module needs nothing from the executable but Qt.
#include "platform/ProgramModules.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TSoundPlayer
{
public:
    virtual ~TSoundPlayer() = default;
    // The system has an audio output to play on.
    virtual bool OutputAvailable() const = 0;
    // Plays the file from its start, stopping whatever played before.
    virtual void Play(const QString &path) = 0;
    virtual void Stop() = 0;
    // Called from the event loop with the system's reason when a playback fails.
    virtual void OnError(std::function<void(const QString &reason)> handler) = 0;
};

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
    // Why the recorder cannot record when the reason is not simply a missing input device;
    // empty otherwise.
    virtual QString UnavailableText() const { return {}; }
};

// What the module hands out. `Version` changes whenever these interfaces do, so a module left
// from another build is refused instead of called through the wrong layout.
struct TMediaModuleEntry {
    int Version;
    TSoundPlayer *(*CreateSoundPlayer)();
    TVoiceRecorder *(*CreateVoiceRecorder)();
};
inline constexpr int MediaModuleVersion = 1;
// The module's one exported function: extern "C" const TMediaModuleEntry *daxo_media_module().
inline constexpr const char *MediaModuleEntryName = "daxo_media_module";
inline constexpr const char *MediaModuleFileName = "libdaxo_media.so";

class TMediaModule
{
public:
    // `folders`: where to look for the module (platform/ProgramModules.h).
    explicit TMediaModule(QStringList folders);

    // Loads the module on the first call (later calls give the first call's result).
    bool Load();
    // nullptr when the module cannot be loaded.
    std::unique_ptr<TSoundPlayer> CreateSoundPlayer();
    std::unique_ptr<TVoiceRecorder> CreateVoiceRecorder();
    // The user's message, in the interface language, with the system's reason, once Load()
    // failed; empty before and after a successful load.
    QString ErrorText() const;

private:
    TModuleTable<TMediaModuleEntry> FTable;
};

// The program's module, looked for in ProgramModuleFolders(); made anew when a test changes
// those folders.
TMediaModule &ProgramMediaModule();
