#pragma once

#include "workstation/core/db/dbquery.h"
#include "workstation/maintenance/journalpages.h"
#include "workstation/maintenance/journalviewsql.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace workstation {

class DbConnection;

struct JournalModule {
    int id = 0;
    QString name;
};

// Colours as 0xRRGGBB; the journal database stores them as 0x00BBGGRR.
unsigned rgbFromStoredColour(unsigned stored);

// The record types' colours: type 6 is the cells' background, every other type
// the text colour of its records.
class RecordColours {
public:
    static constexpr int kBackgroundType = 6;
    static constexpr unsigned kGrey = 0x808080;

    void clear();
    void add(int recordType, unsigned storedColour);
    bool loaded() const { return m_loaded; }
    unsigned background() const;
    // Nothing for a type without a row: such records keep the normal text colour.
    std::optional<unsigned> text(int recordType) const;

private:
    bool m_loaded = false;
    std::map<int, unsigned> m_colours;
};

// The journal viewer without its window: the module list, the record types, the
// day list, the view over the chosen days and the search through its rows.
// Everything runs on one connection; the two databases are named in the text.
class JournalViewer {
public:
    static constexpr int kRefreshMs = 2000;
    inline static const QString kFind = QStringLiteral("Найти");
    inline static const QString kNext = QStringLiteral("Далее");

    JournalViewer(DbConnection& connection, QString mainDatabase, QString journalDatabase);

    // What the window does when it is created: modules, record types, day list.
    void Create();
    void LoadModules();
    void LoadRecordTypes();
    // False when the list could not be read: the days listed before stay.
    [[nodiscard]] bool FillDays();

    const std::vector<JournalModule>& Modules() const { return m_modules; }
    const RecordColours& Colours() const { return m_colours; }
    const QStringList& Days() const { return m_days; }
    // The newest day; -1 with no day.
    int CurrentDay() const { return int(m_days.size()) - 1; }

    // Opens the view over the days, read a page at a time; no day runs nothing.
    // False when it failed (the rows shown stay as they were).
    bool BuildView(const QStringList& days, const JournalFilter& filter);
    JournalPages& View() { return m_view; }
    // One refresh tick: counts the open view's days again, or builds the view. On a
    // failure the days are listed again (Days()) and the view keeps those still
    // there; false then, LastError() saying why.
    bool Refresh(const QStringList& days, const JournalFilter& filter);
    // Why the last BuildView or Refresh failed; empty when it did not.
    const QString& LastError() const { return m_lastError; }

    // The search button: its caption, and one press. `askRestart` answers
    // "Начать сначала?" (true for OK); `wholeSeen` tells that the search came
    // round to where it started; `goOn` is asked, with the row reached and the
    // view's count, whether to go on after every SearchRowsPerAsk() rows looked at
    // without a find (none: always on).
    const QString& SearchCaption() const { return m_searchCaption; }
    void ResetSearch() { m_searchCaption = kFind; }
    void Search(const QString& text, const std::function<bool()>& askRestart, const std::function<void()>& wholeSeen,
                const std::function<bool(int reached, int count)>& goOn = {});
    static constexpr int kSearchRowsPerAsk = 200000;
    int SearchRowsPerAsk() const { return m_searchRowsPerAsk; }
    void SetSearchRowsPerAsk(int rows) { m_searchRowsPerAsk = std::max(rows, 1); }

private:
    DbConnection& m_connection;
    QString m_mainDatabase;
    QString m_journalDatabase;
    JournalPages m_view;
    DbQuery m_lookup;
    std::vector<JournalModule> m_modules;
    RecordColours m_colours;
    QStringList m_days;
    QString m_searchCaption = kFind;
    int m_searchStart = 0;
    int m_searchRowsPerAsk = kSearchRowsPerAsk;
    QString m_lastError;
};

} // namespace workstation
