#pragma once
// TMemoryModuleSim: an add-on module with settings memory, as the display modules and the
// file-manager module are: it grants access to whoever answers its challenge, reads and writes
// its memory byte-wise at an address and on from there, lists its parameter names, and takes
// the written settings over only on the commit (the committed image is kept apart, so a test
// sees what an aborted write would have left in the module).
//
// It answers one module message at a time (up to 8 bytes in, 8 out); TSimModuleMessenger
// serves it to the program's module engines in-process.
#include "modules/ModuleMessenger.h"

#include <QByteArray>
#include <QList>

#include <cstdint>

class TMemoryModuleSim
{
public:
    static constexpr int MemorySize = 4096;

    explicit TMemoryModuleSim(uint8_t moduleType = 18);

    // The answer to one message.
    TModuleData8 Answer(const QByteArray &message);

    QByteArray Memory(uint32_t address, int count) const;
    void SetMemory(uint32_t address, const QByteArray &bytes);
    // What the module took over at the last commit (its power-on image until then).
    QByteArray Committed(uint32_t address, int count) const;
    int Commits() const { return FCommits; }

    void SetParameterNames(const QList<QByteArray> &names) { FNames = names; }
    void SetNextChallenge(uint16_t challenge) { FNextChallenge = challenge; }
    uint16_t LastChallenge() const { return FChallenge; }
    bool AccessGranted() const { return FGranted; }
    void SetRefuseAccess(bool refuse) { FRefuseAccess = refuse; }
    // The first byte of a read's answer (the data marker 5 unless a test says otherwise).
    void SetReadMarker(uint8_t marker) { FReadMarker = marker; }
    // The n-th message from now (1 = the next) is lost: the relay reports a failure.
    void FailMessage(int n) { FFailAt = n; }
    // Counts a message down towards the lost one; true for the lost one.
    bool TakeFailure();

    // Every message taken, as sent.
    const QList<QByteArray> &Messages() const { return FMessages; }
    void ClearMessages() { FMessages.clear(); }
    // Writes by address and length, in order (one entry per data message).
    struct TWrite {
        uint32_t Address = 0;
        int Length = 0;
        bool operator==(const TWrite &) const = default;
    };
    const QList<TWrite> &Writes() const { return FWrites; }

    // A display module of this firmware with a small parameter list, a screen layout, a CAN
    // entry, lap times, tests and presets, all committed.
    static TMemoryModuleSim Display(uint8_t firmware);

private:
    uint8_t FType;
    QByteArray FMemory;
    QByteArray FCommitted;
    QList<QByteArray> FNames;
    QList<QByteArray> FMessages;
    QList<TWrite> FWrites;
    uint16_t FNextChallenge = 0x5A3C;
    uint16_t FChallenge = 0;
    bool FGranted = false;
    bool FRefuseAccess = false;
    uint32_t FPointer = 0;
    uint8_t FDirection = 4;
    uint8_t FReadMarker = 5;
    int FCommits = 0;
    int FFailAt = 0;
};

class TSimModuleMessenger : public TModuleMessenger
{
public:
    explicit TSimModuleMessenger(TMemoryModuleSim &module) : FModule(module) {}
    bool Send(uint8_t slot, uint8_t block, uint8_t kind, uint8_t length, TModuleData8 &data,
              uint8_t waitPolls) override;
    bool Aborted() const override { return FAborted; }
    void SetAborted(bool aborted) { FAborted = aborted; }

private:
    TMemoryModuleSim &FModule;
    bool FAborted = false;
};
