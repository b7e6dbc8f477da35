// A file the operator loads into the telegram editor, as text or as a cipher
// block, and a received file passed on by forwarding: any bytes.
#include "fuzz/fuzzinput.h"
#include "fuzz/scratchfile.h"
#include "link/shell/editor/editorfiling.h"
#include "link/shell/editor/editorloading.h"

using namespace vorlink;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fuzz::ScratchFile file(QStringLiteral("loaded.tlg"));
    fuzz::Input input(data, size);
    const QByteArray bytes = input.rest();
    file.write(bytes);

    const EditorFile loaded = ReadEditorFile(file.path());
    FUZZ_CHECK(loaded.status == (bytes.size() > kMaxEditorFile ? EditorFile::Status::TooLarge : EditorFile::Status::Read));
    const QString cut = CutTelegramFrame(loaded.text);
    FUZZ_CHECK(cut.size() <= loaded.text.size());
    (void)ReceivedTextForEditor(loaded.text);

    QString refusal;
    const std::optional<QByteArray> block = ReadCipherFile(file.path(), refusal);
    FUZZ_CHECK(block.has_value());
    FUZZ_CHECK(block->size() < kMaxCipherFile);
    FUZZ_CHECK(block->isEmpty() || *block == bytes);

    if (const std::optional<QByteArray> forwarded = ForwardAnsiContent(file.path(), QStringLiteral("П680000")))
        FUZZ_CHECK(forwarded->size() <= bytes.size() + 7);
    return 0;
}
