#pragma once

#include "admin/shell/mysqladminconsts.h"
#include "platform/journaltext.h"

#include <memory>

namespace quarim {

// Writes the settings back however the program ends (a command line's run too).
struct SettingsWrittenAtEnd {
    std::shared_ptr<TAdminSettings> settings;
    ~SettingsWrittenAtEnd()
    {
        if (const platform::Outcome finished = settings->Finish(); !finished)
            platform::writeStandardLine(platform::StandardStream::Error, platform::JournalLine(finished.reason()));
    }
};

} // namespace quarim
