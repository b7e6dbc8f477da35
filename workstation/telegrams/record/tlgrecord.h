#pragma once

#include <QByteArray>
#include <QString>

#include <array>

namespace workstation {

// The eleven parts of a stored telegram text, in the order the list window's
// parser panel shows them.
enum class TlgSection { Title, Cash, Town, Prov, Distr, Os, So, Addres, Res, Text, Sign };
inline constexpr int kTlgSectionCount = 11;

struct TlgSectionInfo {
    TlgSection section;
    const char* prefix; // column prefix: <prefix>_POS, <prefix>_LEN
    QString label;      // label of the parser panel
};
// In panel order.
const std::array<TlgSectionInfo, kTlgSectionCount>& TlgSectionTable();
// In the order the row statement writes them.
const std::array<TlgSection, kTlgSectionCount>& TlgSectionColumnOrder();

// Where a section lies in the text: first character counted from 1, length in
// characters; length 0 is an empty section.
struct TlgSectionPos {
    int pos = 0;
    int len = 0;
};

class TlgSections {
public:
    TlgSectionPos& operator[](TlgSection s) { return m_pos[std::size_t(s)]; }
    const TlgSectionPos& operator[](TlgSection s) const { return m_pos[std::size_t(s)]; }

private:
    std::array<TlgSectionPos, kTlgSectionCount> m_pos{};
};

// Values of `status`.
namespace tlgstatus {
inline constexpr int kSaved = -1;
inline constexpr int kQueued = 0;
inline constexpr int kSent = 1;
inline constexpr int kTransmitting = 2;
inline constexpr int kAwaitingConfirmation = 3;
inline constexpr int kRejected = 13;
// Distortion number n is stored as n + 3.
inline constexpr int kDistortionOffset = 3;
} // namespace tlgstatus

// The telegram database whose name some statements write out.
inline const QString kFixedTlgDatabase = QStringLiteral("tlgdb");

// The list query's status text column ("... as status_name"). The times it shows
// are the server's plus `shownHours` (an SQL expression of whole hours), as the
// payments list shows its times.
QString TlgStatusNameSql(const QString& shownHours = QStringLiteral("0"));
// The list query's other computed columns: cash_num, address, short_date_send and
// time_send (shown as the status), file_date_send (the office's day: the files' names).
QString TlgListComputedColumnsSql(const QString& shownHours = QStringLiteral("0"));

// An outgoing row as the entry form stores it.
struct TlgRowValues {
    bool newRow = true;
    int editedTlgId = 0; // replaced row
    int tws = 0;
    int os = 0;
    int outNumber = 0;
    QString categoryId; // the category row's id, digits
    QString dIndex;
    QString toOs; // the office field; 0 when not a number
    int words = 0;
    int summa = 0;
    int operId = 0;
    QString operDt; // fourteen digits, or the fallback text
    QString operName;
    int country = 0;
    int mregion = 0;
    int tClient = 0;
    int tVtlg = 0;
    int transType = 1;
    QString fileTextHex; // ToSqlHex of the stored text
    TlgSections sections;
    QString costColumns; // ",NAME=cost" pieces of the tariff
};

// "insert into tlg set …" for a new row, "replace tlg set id = N, …" otherwise;
// status -1.
QString TlgRowStatement(const TlgRowValues& row);
// The shift time for a statement: quoted when it is the fourteen digits, else a
// hex literal of whatever text it is.
QString OperDtLiteral(const QString& operDt);

// Hand-changed states, on the fixed telegram database.
QString TlgQueueStatement(int id);       // status 0, DATETIME kept
QString TlgCancelQueueStatement(int id); // status -1
QString TlgMarkSentStatement(int id);    // status 1
QString TlgRefundStatement(int id);      // refund 1 once sent
QString TlgPaymentStatement(int tlgId, int paymentId);

} // namespace workstation
