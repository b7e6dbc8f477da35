// The link program's settings file: whatever the file holds, reading it gives
// settings inside the ranges the program works with.
#include "fuzz/fuzzinput.h"
#include "fuzz/scratchfile.h"
#include "link/core/settings/settingsfile.h"

using namespace vorlink;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fuzz::ScratchFile scratch(QString::fromLatin1(kSettingsFileName));
    scratch.write(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));

    _tlg_config config;
    _tlg_status status;
    SettingsControls controls;
    SchemaPrintCopies copies{};
    SettingsFile(scratch.path()).ReadSettings(config, status, controls, copies);

    FUZZ_CHECK(controls.editorCategoryIndex >= -1 && controls.editorCategoryIndex < controls.editorCategories.size());
    FUZZ_CHECK(controls.operatorIndex >= -1 && controls.operatorIndex < controls.operatorItems.size());
    (void)controls.operatorText();
    return 0;
}
