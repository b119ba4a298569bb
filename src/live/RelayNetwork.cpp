#include "live/RelayNetwork.h"

#include "platform/ProgramModules.h"
#include "platform/Translations.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcRelayNetwork, "live.relay.network")

namespace
{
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

TRelayNetwork::TRelayNetwork(QStringList folders) : FFolders(std::move(folders)) {}

bool TRelayNetwork::Load()
{
    if (FTried)
        return FEntry != nullptr;
    FTried = true;
    using TEntryFunction = const TRelayNetworkEntry *(*)();
    const auto entry = reinterpret_cast<TEntryFunction>(
        ResolveModuleEntry(FFolders, RelayNetworkFileName, RelayNetworkEntryName, FReason));
    if (!entry)
        return false;
    const TRelayNetworkEntry *found = entry();
    if (!found || found->Version != RelayNetworkVersion) {
        FReason = QStringLiteral("%1 belongs to another build of the program (version %2, this "
                                 "program needs %3)")
                      .arg(QLatin1String(RelayNetworkFileName))
                      .arg(found ? found->Version : 0)
                      .arg(RelayNetworkVersion);
        qCWarning(lcRelayNetwork) << FReason;
        return false;
    }
    FEntry = found;
    return true;
}

std::unique_ptr<TRelaySocket> TRelayNetwork::CreateSocket()
{
    if (!Load())
        return nullptr;
    return std::unique_ptr<TRelaySocket>(FEntry->CreateSocket());
}

std::unique_ptr<TRelayListener> TRelayNetwork::CreateListener()
{
    if (!Load())
        return nullptr;
    return std::unique_ptr<TRelayListener>(FEntry->CreateListener());
}

bool TRelayNetwork::AddressValid(const QString &address)
{
    return Load() && FEntry->AddressValid(address);
}

QString TRelayNetwork::ErrorText() const
{
    if (FReason.isEmpty())
        return {};
    return Tr("TRelayNetwork", "IDS_NONETMODULE") + FReason;
}

TRelayNetwork &ProgramRelayNetwork()
{
    static std::unique_ptr<TRelayNetwork> module;
    static QStringList folders;
    const QStringList now = ProgramModuleFolders();
    if (!module || now != folders) {
        folders = now;
        module = std::make_unique<TRelayNetwork>(now);
    }
    return *module;
}
