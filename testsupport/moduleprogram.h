#pragma once

#include "testsupport/hubtestclient.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// What the fake module programs (the cash register, the subscriber module) share:
// where their files and the hub are, and the loop that answers the hub.
namespace testsupport {

// The file the environment variable names, else fileName beside the program.
QString besideProgram(const char* variable, const QString& fileName);

// The lines of a script file beside the program (read again for every request);
// none when it is missing or no regular file (a FIFO, a link: said on stderr).
QStringList readScriptLines(const char* variable, const QString& fileName);
// Appends the bytes to a regular file beside the program, made when missing;
// never through a link or into a FIFO.
bool appendBesideProgram(const char* variable, const QString& fileName, const QByteArray& bytes);

// The hub's port: the environment variable's, else [COMMON] MessageServerPort of
// "winzelk.ini" beside the program; 0 when neither has one.
int moduleHubPort(const char* variable);

// Connects to the hub, registers as id and hands handle every packet until the
// workstation's close command (103 from id 1) comes or the hub goes. The program's exit code: 1 when it
// could not connect or register, or the hub is not the installation's (said on stderr), else 0.
int serveHub(int port, int id, const std::function<void(HubTestClient&, const common::ModulePacket&)>& handle);

} // namespace testsupport
