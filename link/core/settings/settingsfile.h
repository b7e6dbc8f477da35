#pragma once

#include "link/core/settings/tlgconfig.h"
#include "link/core/settings/tlgstatus.h"
#include "platform/files.h"
#include "platform/inifile.h"
#include "platform/outcome.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace vorlink {

inline constexpr char kSettingsFileName[] = "vorlink.ini";

struct FontSetting {
    QString name = QStringLiteral("Arial");
    int size = 10;
    bool bold = false;
};

enum class MainPage { Protocol, Editor, Other };

struct WindowBounds {
    int top = 0;
    int left = 0;
    int height = 0;
    int width = 0;
};

// Settings that live in the main window's controls rather than in the records.
// The window fills the bounds and page before a read or write and takes the
// rest back after a read.
struct SettingsControls {
    FontSetting screenFont;                               // [FONT]
    FontSetting printerFont{QStringLiteral("Arial"), 14}; // [FONT_PRN]
    bool editorFromUse = false;                           // [EDITOR] FromUse
    QString editorFromString;                             // [EDITOR] FromString
    QStringList editorCategories;                         // [EDITOR] Category
    int editorCategoryIndex = -1;
    bool editorAutoFormat = false;      // [EDITOR] AutoFormat ("Строка 63")
    QStringList operatorItems;          // [OPERATOR] List
    int operatorIndex = -1;             // [OPERATOR] Current
    bool operatorBoxVisible = false;    // [OPERATOR] UseList
    bool restoreBounds = false;         // [WINDOW] RestorePosition took effect
    WindowBounds bounds;                // [WINDOW] Top, Left, Height, Width
    MainPage page = MainPage::Protocol; // [WINDOW] Page

    QString operatorText() const;
};

inline constexpr int kSchemaPrintCount = 1000;
inline constexpr int kDefaultSchemaCopies = 2;
using SchemaPrintCopies = std::array<int, kSchemaPrintCount>;

// vorlink.ini. Every read and write goes straight to the file (code page 1251,
// three keys in 866); the file is created owner-only, as it holds the dial-up
// password and the settings lock.
class SettingsFile {
public:
    explicit SettingsFile(QString path, platform::IniFile::SharedLines* shared = nullptr);
    const QString& path() const { return m_path; }
    // Why the file, which is there, is not read (a FIFO, a link, too large): its
    // values then read as the defaults and no write replaces it.
    platform::Refusal Refusal() const;

    // Reads the whole file with its corrections; a missing file or key gives the
    // defaults. Returns the working mode the program starts in. What it read is
    // what the next WriteSettings compares with.
    bool ReadSettings(_tlg_config& config, _tlg_status& status, SettingsControls& controls,
                      SchemaPrintCopies& schemaCopies) const;
    // Writes the written keys in their fixed order (which also lays out a new
    // file). After a ReadSettings only the values the program changed since are
    // written, into the file as it is now: what someone wrote into it meanwhile
    // stays, and a key both changed keeps the file's value and is named in
    // keptInFile ("[SERVER] port"). Without one, every value that differs from the
    // file. A clear settings lock is stored hashed from now on. The keys after a
    // failed one are not written; the reason is the system's.
    [[nodiscard]] platform::Outcome WriteSettings(_tlg_config& config, const _tlg_status& status,
                                                  const SettingsControls& controls, QStringList* keptInFile = nullptr) const;
    // The two channel counters and their working day alone, written each time the
    // line protocol moves them.
    [[nodiscard]] platform::Outcome SaveCounters(const _tlg_status& status) const;
    // "Unable to write to <file>: <reason>", what the program says of a failed write.
    QString WriteFailureText(const platform::Outcome& failed) const;

private:
    // The values as last read or written ([STATUS] Automatic as stored).
    struct AsRead {
        _tlg_config config;
        _tlg_status status;
        SettingsControls controls;
    };
    // Returns the mode the program starts in; storedAutomatic is [STATUS] Automatic as stored.
    bool readRecords(_tlg_config& config, _tlg_status& status, SettingsControls& controls, SchemaPrintCopies& schemaCopies,
                     bool& storedAutomatic) const;
    void rememberAsRead(const _tlg_config& config, const _tlg_status& status, const SettingsControls& controls) const;

    QString m_path;
    // The reads' one reader, so a start reads the file once: used by one thread.
    platform::IniFile m_reader;
    // Kept by the const reads and writes: one thread, as for the reader.
    mutable std::optional<AsRead> m_asRead;
};

// A stored folder or file name as a path of this system: '\' becomes '/', and a
// relative name is taken below the program folder.
QString settingsPath(const QString& programFolder, const QString& stored);

} // namespace vorlink
