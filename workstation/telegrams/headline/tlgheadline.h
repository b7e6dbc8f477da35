#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>

namespace workstation {

class DbQuery;

// Office day numbering, the cash number and the headline of the entry form.

// "from_index/NN" with a sender's index, else "NN" (at least two digits).
QString CashNumberText(const QString& fromIndex, int outNumber);
// The next outgoing number of this workplace's office day: one above both the
// count of its outgoing rows that day and the highest number among them, so a
// hand-typed higher number is never given again.
QString NextOutNumberSql(const QString& mainDatabase, int depart, int number);
// CR, LF, '<', '>' and '|' as blanks.
QString BlankLineBreaks(const QString& text);
// Blanks and control characters off both ends.
QString TrimControls(const QString& text);

// The form's modes and values the headline depends on.
struct HeadlineContext {
    bool editable = false;
    bool annulMode = false;
    bool newRow = true;
    bool international = false;
    bool homeRegion = true;
    int inputHeadlineMode = 0; // 1: the operator types the headline
    int editedOutNumber = 0;   // OUT_NUMBER of the row being edited
    QString words;             // %words
    QDateTime now;             // the computer's local time: shown only when the server cannot be read
    int correctTimeTZ = 0;
    QString mainDatabase; // of the config row that gives the stored times' office hours
    int depart = 0;
    int number = 0;
    QString headlineStencil;
    QString mtlgHeadStencil;
    QString fromTown;
    QString fromIndex;
};

// What a hand-typed headline says.
struct HandTypedHeadline {
    QString fromTown;
    QString cashNumber;
    QString fromIndex;
    int outNumber = 0;
};
HandTypedHeadline ParseHandTypedHeadline(const QString& text);

class TlgHeadline {
public:
    // `query` runs the numbering statement on the telegram connection.
    explicit TlgHeadline(DbQuery& query);

    // Renumbers (when asked, or when the server's office day is no longer the day the
    // number was counted in) and fills the headline stencil, its day and time read on
    // the server with the count; false when the form's mode left it alone.
    bool RefreshHeadline(bool renumber, bool refreshTime, const HeadlineContext& c);
    // The operator typed the headline: the sender data it names (the caller keeps
    // them as the workplace's) and the number.
    HandTypedHeadline HeadlineChange(const QString& fieldText);

    // "ТЕЛЕГРАММА " or "МЕЖДУНАРОДНАЯ ТЕЛЕГРАММА " and the cash number.
    QString Caption(bool homeRegion) const;
    // Selection on entering the field: from the first digit, as long as the cash number.
    std::optional<std::pair<int, int>> Selection(const QString& fieldText) const;

    int OutNumber() const { return m_outNumber; }
    // Why the last renumbering could not count the day's telegrams; empty when it could.
    const QString& NumberError() const { return m_numberError; }
    const QString& CashNumber() const { return m_cashNumber; }
    const QString& Headline() const { return m_headline; }
    const QString& FieldText() const { return m_fieldText; }
    const QString& CaptionText() const { return m_caption; }
    QDate OfficeDate() const { return m_officeDate; }
    const QString& OfficeHours() const { return m_officeHours; }
    const QString& OfficeMinutes() const { return m_officeMinutes; }

private:
    static QDateTime asUtc(const QDateTime& local);
    void show(const QDateTime& officeNow);
    // Whether the headline shows this office time's minute already.
    bool showsMinute(const QDateTime& officeNow) const;

    DbQuery& m_query;
    int m_outNumber = 0;
    QString m_numberError;
    QString m_cashNumber;
    QString m_headline;
    QString m_fieldText;
    QString m_caption;
    QDate m_officeDate;
    QDate m_countedDate; // the office's day m_outNumber was counted in
    // How far the office's clock on the server stood ahead of the computer's at the last read.
    std::optional<qint64> m_serverAhead;
    QString m_officeHours;
    QString m_officeMinutes;
};

} // namespace workstation
