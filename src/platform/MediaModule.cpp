#include "platform/MediaModule.h"

#include "platform/ProgramModules.h"
#include "platform/Translations.h"

namespace
{
const TTranslationEntry kMediaModuleTexts[] = {
    {"IDS_NOMEDIAMODULE",
     "The program's sound module, which plays sound notes and records voice tags, could not be "
     "loaded: ",
     "Le module audio du programme, qui lit les notes sonores et enregistre les annotations "
     "vocales, n'a pas pu être chargé : ",
     "Das Audiomodul des Programms, das Sprachnotizen abspielt und aufnimmt, konnte nicht "
     "geladen werden: ",
     "Impossibile caricare il modulo audio del programma, che riproduce e registra le note "
     "vocali: "},
};
const TTranslationRegistrar kMediaModuleRegistrar("TMediaModule", kMediaModuleTexts);
} // namespace

TMediaModule::TMediaModule(QStringList folders) : FFolders(std::move(folders)) {}

bool TMediaModule::Load()
{
    if (FTried)
        return FEntry != nullptr;
    FTried = true;
    FEntry = LoadModuleTable<TMediaModuleEntry>(FFolders, MediaModuleFileName, MediaModuleEntryName,
                                                MediaModuleVersion, FReason);
    return FEntry != nullptr;
}

std::unique_ptr<TSoundPlayer> TMediaModule::CreateSoundPlayer()
{
    if (!Load())
        return nullptr;
    return std::unique_ptr<TSoundPlayer>(FEntry->CreateSoundPlayer());
}

std::unique_ptr<TVoiceRecorder> TMediaModule::CreateVoiceRecorder()
{
    if (!Load())
        return nullptr;
    return std::unique_ptr<TVoiceRecorder>(FEntry->CreateVoiceRecorder());
}

QString TMediaModule::ErrorText() const
{
    if (FReason.isEmpty())
        return {};
    return Tr("TMediaModule", "IDS_NOMEDIAMODULE") + FReason;
}

TMediaModule &ProgramMediaModule()
{
    static std::unique_ptr<TMediaModule> module;
    static QStringList folders;
    const QStringList now = ProgramModuleFolders();
    if (!module || now != folders) {
        folders = now;
        module = std::make_unique<TMediaModule>(now);
    }
    return *module;
}
