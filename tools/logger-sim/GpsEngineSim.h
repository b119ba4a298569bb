#pragma once
// The simulated logger's GPS engine: answers the text that arrives in pass-through frames in
// one of the engines' command languages. Its defaults give each language's success marker;
// tests script exact answers (or silence) for particular commands on top.
#include <QByteArray>
#include <QHash>
#include <QList>

#include <optional>

class TGpsEngineSim
{
public:
    enum class TLanguage { Pash, Percent, J, Ubx };

    void SetLanguage(TLanguage language) { FLanguage = language; }
    TLanguage Language() const { return FLanguage; }

    // An exact answer for one command text (compared without a trailing CR/LF). An empty
    // answer means the engine stays silent for that command.
    void Script(const QByteArray &command, const QByteArray &answer);
    void ClearScript() { FScript.clear(); }

    // J engine: installed applications, the running one first, and the correction source.
    void SetJApplications(const QList<QByteArray> &apps) { FJApps = apps; }
    QList<QByteArray> JApplications() const { return FJApps; }
    QByteArray JDifferential() const { return FJDiff; }
    // Smoothing value the engine holds (read and written by the optimisation commands).
    int Smoothing() const { return FSmoothing; }

    // Every command text received, in order.
    const QList<QByteArray> &Received() const { return FReceived; }
    void ClearReceived() { FReceived.clear(); }

    // The answer to a command text, nothing for silence.
    std::optional<QByteArray> Answer(const QByteArray &text);

    // UBX acknowledgement of a configuration message: B5 62 05 01 02 00 class id ck_a ck_b.
    static QByteArray UbxAckAck(uint8_t cls, uint8_t id);

private:
    std::optional<QByteArray> DefaultAnswer(const QByteArray &command);

    TLanguage FLanguage = TLanguage::Pash;
    QHash<QByteArray, QByteArray> FScript;
    QList<QByteArray> FJApps{"WAAS", "LOCDIF"};
    QByteArray FJDiff = "WAAS";
    int FSmoothing = 0;
    QList<QByteArray> FReceived;
};
