/*
 * Loads the modules marked to run from the database and sends them control commands.
 * LoadControlledModules turns each row into a ControlledModule. ModuleControl then either asks the
 * main window service to start a module that is not connected, or sends a close, minimise or
 * restore packet through the module sender to one that is. The minimise and restore packets also
 * carry the window handle of the module panel as their payload.
 */
#include "workstation/core/modulescripts/modulecontrol.h"

#include "common/hubframe/modulepacket.h"
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dberror.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/services/mainwindowservice.h"
#include "workstation/core/services/modulesender.h"

namespace workstation {

namespace {
// Header and the panel's window id.
constexpr int kWindowCommandLength = common::hubpacket::kBaseLength + 4;
} // namespace

std::vector<ControlledModule> LoadControlledModules(DbConnection& connection)
{
    std::vector<ControlledModule> modules;
    DbQuery query(&connection);
    try {
        query.setSql(QStringLiteral("select * from winzelk.modules where run = 1 order by id"));
        query.open();
    } catch (const DbError&) {
        // If setting or opening the query throws, no rows have been read yet, so the caller gets
        // an empty list.
        return modules;
    }
    // fieldIndex is negative for a missing column; the id and file name then fall back to 0 and
    // "0" below.
    const int id = query.fieldIndex(QStringLiteral("id"));
    const int caption = query.fieldIndex(QStringLiteral("bar_name"));
    const int fileName = query.fieldIndex(QStringLiteral("file_name"));
    for (query.first(); !query.eof(); query.next()) {
        ControlledModule module;
        module.id = id < 0 ? 0 : query.value(id).toInt();
        module.caption = query.value(caption);
        module.fileName = fileName < 0 ? QStringLiteral("0") : query.value(fileName);
        modules.push_back(module);
    }
    return modules;
}

ModuleControl::ModuleControl(ModuleSender& modules, MainWindowService& window)
    : m_modules(modules)
    , m_window(window)
{
}

void ModuleControl::Start(const ControlledModule& module)
{
    // An empty file name gives nothing to start. A module that is already connected is not started
    // a second time.
    if (module.fileName.isEmpty() || m_modules.IsModuleConnected(module.id))
        return;
    m_window.StartModule(module.id, module.fileName);
}

void ModuleControl::Stop(int id)
{
    // Ids of zero or below and modules that are not connected get no close packet, so the hub
    // never gets a packet it cannot route.
    if (id <= 0 || !m_modules.IsModuleConnected(id))
        return;
    m_modules.SendPacket(common::ModulePacket(common::hubmodule::kHub, id, common::hubcommand::kClose));
}

void ModuleControl::Minimise(int id)
{
    sendWindowCommand(id, common::hubcommand::kMinimise);
}

void ModuleControl::Restore(int id)
{
    sendWindowCommand(id, common::hubcommand::kRestore);
}

void ModuleControl::sendWindowCommand(int id, int command)
{
    if (id <= 0 || !m_modules.IsModuleConnected(id))
        return;
    // The packet length is the header plus one 4-byte word, which is the room the handle written
    // at kPayloadOffset needs.
    common::ModulePacket packet(common::hubmodule::kHub, id, command, kWindowCommandLength);
    packet.setWord(common::hubpacket::kPayloadOffset, m_window.ModulePanelHandle());
    m_modules.SendPacket(packet);
}

} // namespace workstation
