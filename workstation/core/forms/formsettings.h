#pragma once

#include "platform/files.h"
#include "platform/outcome.h"

#include <QString>

#include <memory>

namespace platform {
class UiService;
}

namespace workstation {

class TExtIniFile;

// The form settings file "Dovrant.set": one per program (its FormServices), opened by
// the main window before anything else and kept to the end. Each window uses a section
// named by its class. Every user checks File() for null: before it is opened windows
// neither read nor write their settings.
class FormSettingsFile {
public:
    FormSettingsFile();
    ~FormSettingsFile();
    FormSettingsFile(const FormSettingsFile&) = delete;
    FormSettingsFile& operator=(const FormSettingsFile&) = delete;

    TExtIniFile* File() const { return m_file.get(); }
    // Opens "Dovrant.set" in the folder (the current folder at start-up); a second
    // call keeps the first file. A file that is there but not read (a FIFO, a link,
    // too large) is not opened: windows then keep their places unsaved, and it is
    // never written.
    TExtIniFile* Open(const QString& folder);
    // Why the file was not opened; none when it was (or was missing).
    const platform::Refusal& Refusal() const { return m_refusal; }
    const QString& Path() const { return m_path; }

private:
    std::unique_ptr<TExtIniFile> m_file;
    platform::Refusal m_refusal;
    QString m_path;
};

inline constexpr char kFormSettingsFileName[] = "Dovrant.set";

// Window placement as the form settings file keeps it, in pixels.
struct WindowPlacement {
    bool maximize = false;
    int top = 0;
    int left = 0;
    int width = 0;
    int height = 0;

    bool operator==(const WindowPlacement&) const = default;
};

// Keys maximize, Top, Left, Width, Height of the section; a missing key gives the
// default's value.
WindowPlacement ReadPlacement(TExtIniFile& file, const QString& section, const WindowPlacement& defaults);
// Fails with the reason when the file could not be written.
platform::Outcome WritePlacement(TExtIniFile& file, const QString& section, const WindowPlacement& placement);

// Writes a window's choices into its settings file, keeping the first failure.
class SettingsWrites {
public:
    explicit SettingsWrites(TExtIniFile& file)
        : m_file(file)
    {
    }
    void Bool(const QString& section, const QString& key, bool value);
    void Integer(const QString& section, const QString& key, int value);
    // The box naming the file and the cause, when a write failed.
    void TellFailure(platform::UiService& ui) const;
    const platform::Outcome& Outcome() const { return m_outcome; }

private:
    void keep(platform::Outcome written);

    TExtIniFile& m_file;
    platform::Outcome m_outcome;
};

} // namespace workstation
