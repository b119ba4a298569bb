#include "live/ui/VoiceRecorder.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QLoggingCategory>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QUrl>

Q_LOGGING_CATEGORY(lcVoiceTag, "live.voicetag")

namespace
{

class TQtVoiceRecorder final : public TVoiceRecorder
{
public:
    TQtVoiceRecorder()
    {
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull())
            return;
        FInput = std::make_unique<QAudioInput>(device);
        FSession.setAudioInput(FInput.get());
        FSession.setRecorder(&FRecorder);
        // Wave clips: every desktop plays them, and a clip cut short by a crash stays readable
        // up to where it stopped.
        QMediaFormat format(QMediaFormat::Wave);
        format.setAudioCodec(QMediaFormat::AudioCodec::Wave);
        FRecorder.setMediaFormat(format);
        QObject::connect(&FRecorder, &QMediaRecorder::errorOccurred, &FRecorder,
                         [](QMediaRecorder::Error, const QString &text) {
                             qCWarning(lcVoiceTag) << "recording failed:" << text;
                         });
    }

    bool Available() const override { return FInput != nullptr; }

    bool Start(const QString &path) override
    {
        if (!FInput)
            return false;
        FRecorder.setOutputLocation(QUrl::fromLocalFile(path));
        FRecorder.record();
        return FRecorder.error() == QMediaRecorder::NoError;
    }

    void Stop() override { FRecorder.stop(); }

    bool Recording() const override
    {
        return FRecorder.recorderState() == QMediaRecorder::RecordingState;
    }

    QString ErrorText() const override { return FRecorder.errorString(); }

private:
    QMediaCaptureSession FSession;
    QMediaRecorder FRecorder;
    std::unique_ptr<QAudioInput> FInput;
};

} // namespace

std::unique_ptr<TVoiceRecorder> CreateSystemVoiceRecorder()
{
    return std::make_unique<TQtVoiceRecorder>();
}
