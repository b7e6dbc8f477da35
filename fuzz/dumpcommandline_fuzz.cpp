// The dump's command line as a scheduler gives it ("quarim /dump dumpname=<profile>
// [/showprog]") and the stored profile it names, its option texts and ports
// included: whatever they hold, the request reads as the usage says and the dump
// is set up, without a connection, or refused with a dump error.
#include "admin/shell/displayformats.h"
#include "admin/shell/dumpcommandline.h"
#include "admin/shell/dumpsetup.h"
#include "common/commatext/commatext.h"
#include "fuzz/fuzzinput.h"
#include "fuzz/quietui.h"
#include "mysqlaccess/accessservices.h"
#include "mysqlaccess/client/mariadbclient.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/dump/mysqldump.h"

using namespace quarim;

namespace {

QString text(fuzz::Input& input)
{
    return QString::fromUtf8(input.untilZero());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Static, so the UI, the client and the access services are built once and shared by every
    // run.
    static fuzz::QuietUi ui;
    static const std::unique_ptr<mysqlaccess::MySqlClient> client = mysqlaccess::makeMariaDbClient();
    static const mysqlaccess::AccessServices access(*client, ui);

    fuzz::Input input(data, size);
    QStringList arguments;
    // below(5) gives 0 to 4 arguments, each a zero-ended piece of the input.
    for (int count = input.below(5); arguments.size() < count;)
        arguments << text(input);
    TMySQLDumpOptionList profiles;
    // The profile's name also comes from the input, so the later lookup may or may not find it.
    TMySQLDumpOptions& p = *profiles.AddProfile(text(input));
    for (QString* value : {&p.SourceServer, &p.SourcePort, &p.SourceUserName, &p.SourceDatabase, &p.TargetServer, &p.TargetPort,
                           &p.TargetUserName, &p.TargetDatabase, &p.DumpFile, &p.LogFileName, &p.SourceTables})
        *value = text(input);
    p.SourceOptions = SetFromText(text(input), DumpSrcOptionsType(), {});
    p.TargetOptions = SetFromText(text(input), DumpTrgOptionsType(), {});
    p.SourceCompression = input.flag();
    p.TargetCompression = input.flag();

    const std::optional<DumpRequest> request = ParseDumpCommand(arguments);
    // A request exists exactly when the second argument is present and non-empty; its profile is
    // the text between the first and second '='.
    FUZZ_CHECK(request.has_value() == (arguments.size() > 1 && !arguments[1].isEmpty()));
    if (!request)
        return 0;
    FUZZ_CHECK(request->profile == arguments[1].section(u'=', 1, 1));
    FUZZ_CHECK(request->showProgress
               == (arguments.size() > 2 && arguments[2].compare(QLatin1String("/showprog"), Qt::CaseInsensitive) == 0));
    const TMySQLDumpOptions* profile = profiles.FindProfile(request->profile);
    // The lookup matches only when the lowercased names are equal, so case is ignored.
    FUZZ_CHECK((profile != nullptr) == (request->profile.toLower() == p.Name.toLower()));
    if (!profile)
        return 0;

    mysqlaccess::TMySQLDump dump(access);
    bool refused = false;
    try {
        // Refusal comes only as a mysqlaccess::Exception; any other exception leaves the fuzzer.
        SetUpDumpEngine(dump, *profile, common::splitCommaText(profile->SourceTables), DisplayFormats::system());
    } catch (const mysqlaccess::Exception&) {
        refused = true;
    }
    // Port parsing is checked on its own: the source port is always parsed, and the target port
    // only when the target options include dumping to a server.
    const bool portRefused = [&] {
        try {
            (void)DumpPortFromText(p.SourcePort);
            if (EngineTargetOptions(p) & mysqlaccess::optionBit(mysqlaccess::toDumpToServer))
                (void)DumpPortFromText(p.TargetPort);
        } catch (const mysqlaccess::Exception&) {
            return true;
        }
        return false;
    }();
    // Setup is refused exactly when a target problem is reported or a port text fails to parse.
    FUZZ_CHECK(refused == (!DumpTargetProblem(p).isEmpty() || portRefused));
    if (!refused) {
        // A dump that was set up carries the profile's file names, its parsed source port and the
        // option sets the engine helpers derive.
        FUZZ_CHECK(dump.DumpFile == p.DumpFile && dump.LogFileName == p.LogFileName);
        FUZZ_CHECK(dump.Source().Port() == DumpPortFromText(p.SourcePort));
        FUZZ_CHECK(dump.SourceOptions == EngineSourceOptions(p) && dump.TargetOptions == EngineTargetOptions(p));
    }
    return 0;
}
