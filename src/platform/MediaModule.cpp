/*
 * Sound notes and voice tags reach the program through a loaded module table, and each player or
 * recorder is built from the entry that table hands back. Every create call goes through
 * FTable.Load() itself, so a caller need not call Load() first. A failed load leaves a reason
 * behind that ErrorText() turns into the user's message.
 */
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
// Registers the texts under the "TMediaModule" context, the same context and key that ErrorText()
// passes to Tr().
const TTranslationRegistrar kMediaModuleRegistrar("TMediaModule", kMediaModuleTexts);
} // namespace

TMediaModule::TMediaModule(QStringList folders)
    : FTable(std::move(folders), MediaModuleFileName, MediaModuleEntryName, MediaModuleVersion)
{
}

bool TMediaModule::Load()
{
    return FTable.Load() != nullptr;
}

std::unique_ptr<TSoundPlayer> TMediaModule::CreateSoundPlayer()
{
    const auto *entry = FTable.Load();
    // The unique_ptr takes ownership of the raw object the module's factory returns; no entry
    // means no player.
    return entry ? std::unique_ptr<TSoundPlayer>(entry->CreateSoundPlayer()) : nullptr;
}

std::unique_ptr<TVoiceRecorder> TMediaModule::CreateVoiceRecorder()
{
    const auto *entry = FTable.Load();
    return entry ? std::unique_ptr<TVoiceRecorder>(entry->CreateVoiceRecorder()) : nullptr;
}

QString TMediaModule::ErrorText() const
{
    // An empty reason means no load has failed, so no message is shown.
    if (FTable.Reason().isEmpty())
        return {};
    return Tr("TMediaModule", "IDS_NOMEDIAMODULE") + FTable.Reason();
}

TMediaModule &ProgramMediaModule()
{
    return ProgramModule<TMediaModule>();
}
