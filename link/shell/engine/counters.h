#pragma once

#include <QDate>
#include <QString>

namespace vorlink {

class VumoEngine;

inline constexpr int kMaxCounter = 999;

// The counters dialog's part of the engine: manual mode for the time of the
// dialog, and the correction of the two day counters.
class CountersCorrection {
public:
    explicit CountersCorrection(VumoEngine& engine);
    // Automatic mode comes back on when it was on, whatever the dialog's outcome.
    ~CountersCorrection();
    CountersCorrection(const CountersCorrection&) = delete;
    CountersCorrection& operator=(const CountersCorrection&) = delete;

    // Takes the operator's values; with a change, "КС СТОП" goes out first while
    // the link is open, then the journal entry. False when nothing changed.
    bool Apply(int numberInput, int numberOutput);

private:
    VumoEngine& m_engine;
    bool m_wasAutomatic;
};

// The fields of the AutoKSS request, kept between openings.
struct AutoKssRequest {
    QString index = QStringLiteral("141997");
    QString journalKind = QStringLiteral("ЖРН");
    QString direction = QStringLiteral("ИСХ");
    QString channel = QStringLiteral("141000");
    QString channelSub = QStringLiteral("01");
    QString number = QStringLiteral("0001");
    QDate date;

    // At every opening: an index other than the default (the first three
    // characters of the editor's index + "997") goes back to it, the channel too.
    void ResetIndex(const QString& editorIndex);
    // "ЖРН ИСХ 141000/01 0001 07.03"
    QString Line() const;
};

} // namespace vorlink
