/*
 * Wraps the relay's network module behind a table of its entry points: each call to Load,
 * CreateSocket, CreateListener or AddressValid asks the table for the entry, which loads the
 * module on first use, and falls back to nullptr or false when it could not. ErrorText turns the
 * table's failure reason into the user's translated message.
 */
#include "live/RelayNetwork.h"

#include "platform/ProgramModules.h"
#include "platform/Translations.h"

namespace
{
// Each translation ends with a colon so that ErrorText can append the system's reason directly.
const TTranslationEntry kRelayNetworkTexts[] = {
    {"IDS_NONETMODULE",
     "The program's network module, which relays the live data over TCP, could not be loaded: ",
     "Le module réseau du programme, qui relaie les données en direct par TCP, n'a pas pu être "
     "chargé : ",
     "Das Netzwerkmodul des Programms, das die Live-Daten über TCP weiterleitet, konnte nicht "
     "geladen werden: ",
     "Impossibile caricare il modulo di rete del programma, che inoltra i dati in tempo reale "
     "via TCP: "},
};
const TTranslationRegistrar kRelayNetworkRegistrar("TRelayNetwork", kRelayNetworkTexts);
} // namespace

TRelayNetwork::TRelayNetwork(QStringList folders)
    : FTable(std::move(folders), RelayNetworkFileName, RelayNetworkEntryName, RelayNetworkVersion)
{
}

bool TRelayNetwork::Load()
{
    return FTable.Load() != nullptr;
}

std::unique_ptr<TRelaySocket> TRelayNetwork::CreateSocket()
{
    const auto *entry = FTable.Load();
    // The caller owns the raw socket the module returns, by way of the unique_ptr.
    return entry ? std::unique_ptr<TRelaySocket>(entry->CreateSocket()) : nullptr;
}

std::unique_ptr<TRelayListener> TRelayNetwork::CreateListener()
{
    const auto *entry = FTable.Load();
    return entry ? std::unique_ptr<TRelayListener>(entry->CreateListener()) : nullptr;
}

bool TRelayNetwork::AddressValid(const QString &address)
{
    const auto *entry = FTable.Load();
    return entry && entry->AddressValid(address);
}

QString TRelayNetwork::ErrorText() const
{
    // An empty reason gives no message.
    if (FTable.Reason().isEmpty())
        return {};
    return Tr("TRelayNetwork", "IDS_NONETMODULE") + FTable.Reason();
}

TRelayNetwork &ProgramRelayNetwork()
{
    return ProgramModule<TRelayNetwork>();
}
