// The program's sound-note player and voice-tag recorder on Qt Multimedia, handed out through
// the one entry the program resolves when it loads this module.
#include "platform/MediaModule.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QAudioOutput>
#include <QLoggingCategory>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaPlayer>
#include <QMediaRecorder>
#include <QUrl>

Q_LOGGING_CATEGORY(lcVoiceTag, "live.voicetag")

namespace
{

// Qt's GStreamer player crashes in its constructor on a system without the GStreamer
// elements it expects, as a machine with no sound at all may be: the player and its output are
// only made for a file to play on an output that exists.
class TQtSoundPlayer final : public TSoundPlayer
{
public:
    bool OutputAvailable() const override { return !QMediaDevices::audioOutputs().isEmpty(); }

    void Play(const QString &path) override
    {
        if (!FPlayer) {
            FOutput = std::make_unique<QAudioOutput>();
            FPlayer = std::make_unique<QMediaPlayer>();
            FPlayer->setAudioOutput(FOutput.get());
            QObject::connect(FPlayer.get(), &QMediaPlayer::errorOccurred, FPlayer.get(),
                             [this](QMediaPlayer::Error, const QString &text) {
                                 if (FOnError)
                                     FOnError(text);
                             });
        }
        FPlayer->stop();
        FPlayer->setSource(QUrl::fromLocalFile(path));
        FPlayer->play();
    }

    void Stop() override
    {
        if (FPlayer)
            FPlayer->stop();
    }

    void OnError(std::function<void(const QString &)> handler) override
    {
        FOnError = std::move(handler);
    }

private:
    // The output outlives the player that plays on it.
    std::unique_ptr<QAudioOutput> FOutput;
    std::unique_ptr<QMediaPlayer> FPlayer;
    std::function<void(const QString &)> FOnError;
};

// The capture objects are only made when there is an input to record from (see the player).
class TQtVoiceRecorder final : public TVoiceRecorder
{
public:
    TQtVoiceRecorder()
    {
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull())
            return;
        FInput = std::make_unique<QAudioInput>(device);
        FSession = std::make_unique<QMediaCaptureSession>();
        FRecorder = std::make_unique<QMediaRecorder>();
        FSession->setAudioInput(FInput.get());
        FSession->setRecorder(FRecorder.get());
        // Wave clips: every desktop plays them, and a clip cut short by a crash stays readable
        // up to where it stopped.
        QMediaFormat format(QMediaFormat::Wave);
        format.setAudioCodec(QMediaFormat::AudioCodec::Wave);
        FRecorder->setMediaFormat(format);
        QObject::connect(FRecorder.get(), &QMediaRecorder::errorOccurred, FRecorder.get(),
                         [](QMediaRecorder::Error, const QString &text) {
                             qCWarning(lcVoiceTag) << "recording failed:" << text;
                         });
    }

    bool Available() const override { return FInput != nullptr; }

    bool Start(const QString &path) override
    {
        if (!FInput)
            return false;
        FRecorder->setOutputLocation(QUrl::fromLocalFile(path));
        FRecorder->record();
        return FRecorder->error() == QMediaRecorder::NoError;
    }

    void Stop() override
    {
        if (FRecorder)
            FRecorder->stop();
    }

    bool Recording() const override
    {
        return FRecorder && FRecorder->recorderState() == QMediaRecorder::RecordingState;
    }

    QString ErrorText() const override { return FRecorder ? FRecorder->errorString() : QString(); }

private:
    // The session goes first, letting go of its recorder and input.
    std::unique_ptr<QAudioInput> FInput;
    std::unique_ptr<QMediaRecorder> FRecorder;
    std::unique_ptr<QMediaCaptureSession> FSession;
};

TSoundPlayer *CreateSoundPlayer()
{
    return new TQtSoundPlayer;
}

TVoiceRecorder *CreateVoiceRecorder()
{
    return new TQtVoiceRecorder;
}

const TMediaModuleEntry kEntry{MediaModuleVersion, &CreateSoundPlayer, &CreateVoiceRecorder};

} // namespace

extern "C" Q_DECL_EXPORT const TMediaModuleEntry *daxo_media_module()
{
    return &kEntry;
}
