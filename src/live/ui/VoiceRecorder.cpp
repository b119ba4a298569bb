#include "live/ui/VoiceRecorder.h"

namespace
{

// Stands in for the recorder when the sound module cannot be loaded: nothing to record from,
// and the module's message where the window tells why.
class TNoModuleRecorder final : public TVoiceRecorder
{
public:
    explicit TNoModuleRecorder(QString why) : FWhy(std::move(why)) {}
    bool Available() const override { return false; }
    bool Start(const QString &) override { return false; }
    void Stop() override {}
    bool Recording() const override { return false; }
    QString ErrorText() const override { return FWhy; }
    QString UnavailableText() const override { return FWhy; }

private:
    QString FWhy;
};

} // namespace

std::unique_ptr<TVoiceRecorder> CreateSystemVoiceRecorder()
{
    TMediaModule &module = ProgramMediaModule();
    if (std::unique_ptr<TVoiceRecorder> recorder = module.CreateVoiceRecorder())
        return recorder;
    return std::make_unique<TNoModuleRecorder>(module.ErrorText());
}
