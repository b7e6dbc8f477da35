#pragma once

#include "link/channel/journalview.h"
#include "platform/journaltext.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

namespace platform {
class UiService;
struct Refusal;
} // namespace platform

namespace vorlink {

// The kind byte that starts every segment of a journal line.
enum JournalKind : int {
    kJournalReceived = 1,
    kJournalSent = 2,
    kJournalInfo = 3,
    kJournalError = 4,
    kJournalFatal = 5,
    kJournalSilverLineText = 6,
    kJournalFuchsiaLineText = 7,
};

// The exchange journal: the current day in memory (code page 866 lines of kind
// segments), saved into the day file on every change. A save writes only what
// changed at the file's end (the running line's new text and the lines after
// it), so the journal keeps up with a line streaming text; the file is written
// whole only where that is not enough (after a failed write, or when it changed
// behind our back). One object for the whole run, touched by the UI thread only.
class TProtocol {
public:
    static constexpr int kWrapWidth = 69;
    static constexpr qsizetype kMaxWindowText = 2046;
    // A busy day's journal is a few megabytes; a larger file is none of ours.
    static constexpr qint64 kMaxDayFile = qint64(64) << 20;
    static inline const QString kStartupFile = QStringLiteral("startup.prt");

    TProtocol();
    ~TProtocol();
    TProtocol(const TProtocol&) = delete;
    TProtocol& operator=(const TProtocol&) = delete;

    // Window text; information and error entries come this way.
    void AddText(const QString& text, int kind);
    // Text already in code page 866, of any kind.
    void AddOem(QByteArrayView text, int kind);

    // False (after a message box) when the folder neither exists nor can be made.
    bool SetFolder(const QString& path, platform::UiService& ui);
    void SetFile(const QString& name);
    void ShowFile(const QString& name);

    void SetView(JournalView* view);
    JournalView* View() const { return m_view; }
    void RepaintView();
    // The error window of the main window; nothing is handed over until it is set.
    void SetErrorWindow(std::function<void(const QString&)> addMessage);

    const QList<QByteArray>& CurrentLines() const { return m_currentLines; }
    const QList<QByteArray>& ShownLines() const { return *m_shownLines; }
    bool ShowsCurrentDay() const { return m_shownLines == &m_currentLines; }

    QString Folder() const { return m_folder; }
    QString FileName() const { return m_fileName; }
    QString FilePath() const { return m_folder + m_fileName; }
    int WriteErrorCount() const { return m_writeErrorCount; }

    int WrapWidth() const { return m_wrapWidth; }
    void SetWrapWidth(int width)
    {
        m_wrapWidth = width;
        m_runningCount = -1;
    }
    QString TimeStamp() const { return m_timeStamp; }
    void SetTimeStamp(const QString& stamp) { m_timeStamp = stamp; }
    // "hh:mm:ss" of the given office time.
    void SetTimeStamp(const QDateTime& officeTime);
    QByteArray PendingText() const { return m_pendingText; }
    void SetPendingText(const QByteArray& text) { m_pendingText = text; }

    bool Changed() const { return m_changed; }
    void ClearChanged() { m_changed = false; }

    // Lines of a journal file as the day file holds them (CR LF after each).
    static QByteArray JoinLines(const QList<QByteArray>& lines);
    static QList<QByteArray> SplitLines(QByteArrayView content);

private:
    static void AppendSegment(QByteArray& line, QByteArrayView text, int kind);
    // Text escaped for the journal, as an entry or as line text of its kind: the
    // lines take nothing else.
    void addEscaped(const platform::JournalBytes& escaped, int kind);
    void AddEntry(const platform::JournalBytes& text, int kind);
    bool AddLineText(const platform::JournalBytes& text, int kind);
    void appendToRunningLine(const QByteArray& text, int kind);
    bool wrapRunningLine(qsizetype from, int kind);
    void forgetRunningLine();
    void Save(const QString& path);
    [[nodiscard]] bool writeDayFile(const QString& path);
    bool appendToDayFile(const QString& path);
    void Load(const QString& path);
    void markSaved(const QString& path, qint64 size);
    // The file a day's lines go to: its own name, or the fresh file made for it.
    QString placeOf(const QString& path) const { return m_places.value(path, path); }
    // Moves the day's lines to a fresh file beside path, whose file is not the
    // account's own (refused says why), and tells it; false when none could be made.
    bool moveToFreshFile(const QString& path, const platform::Refusal& refused);

    QList<QByteArray> m_currentLines;
    QList<QByteArray> m_otherDayLines;
    const QList<QByteArray>* m_shownLines = &m_currentLines;
    JournalView* m_view = nullptr;
    std::function<void(const QString&)> m_errorWindow;
    QString m_folder;
    QString m_fileName;
    int m_writeErrorCount = 0;
    int m_wrapWidth = 0;
    QString m_timeStamp;
    QByteArray m_pendingText;
    bool m_changed = true;
    // Of the last line: the line-text kind in effect at its end (0 none) and the
    // printable characters counted for wrapping; -1 when not known.
    int m_runningKind = -1;
    int m_runningCount = -1;
    // What the day file holds: the first m_savedLines lines, each followed by CR
    // LF, the last of them only m_savedLastLength bytes long; m_savedSize bytes.
    QString m_savedPath;
    qsizetype m_savedLines = 0;
    qsizetype m_savedLastLength = 0;
    qint64 m_savedSize = 0;
    bool m_rewrite = true;
    // A day file that was there but not read (a link, a FIFO, too large): never written.
    QString m_refusedPath;
    // Day files that held another account's file (or one others may write), and the
    // fresh files their lines go to instead.
    QHash<QString, QString> m_places;
};

} // namespace vorlink
