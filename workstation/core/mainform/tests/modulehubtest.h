#pragma once

#include "workstation/core/forms/formservices.h"
#include "workstation/core/mainform/mainformcore.h"
#include "workstation/core/mainform/tests/demoinstallation.h"
#include "workstation/core/mainform/tests/quietview.h"

#include "testsupport/scriptedui.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <utility>
#include <vector>

namespace mainformtest {

// The main form's start-up over the demo databases with one fake module program on
// its hub (a suite's SetUpTestSuite sets table `modules`). The program finds its
// script, its other files and the hub's port through environment variables named
// <PREFIX>_SCRIPT, ... and <PREFIX>_HUB_PORT; the settings file and the journal go
// to a temporary folder.
class ModuleHubTest : public DemoModulesTest {
protected:
    // prefix: the program's environment prefix ("OMBRIN"); program: its name, which
    // names its script ("ombrin.script").
    ModuleHubTest(QByteArray prefix, QString program);

    // The demo data with these rows as table `modules` (see setModules); for SetUpTestSuite.
    static bool loadDemo(const QByteArray& modules);

    // A derived SetUp returns when IsSkipped() or HasFatalFailure().
    void SetUp() override;
    // Ends the start-up's core; a derived TearDown lets go of what uses it first.
    void TearDown() override;

    // The program's file <PREFIX>_<suffix> in the test folder, named through the environment.
    void moduleFile(const char* suffix, const QString& fileName);
    void script(const QByteArray& lines);
    // Writes "winzelk.ini" for the hub port (0: a free one), with these texts
    // replaced, and runs the start-up up to the creation event.
    void start(workstation::MainFormView& view, const std::vector<std::pair<QByteArray, QByteArray>>& settingsEdits,
               const workstation::WorkstationPortsFactory& ports, int hubPort = 0);

    // One value of the first row, "" when there is none.
    QString value(const QString& sql);
    // The work journal's daily files, "<kind> <text>" a record.
    QStringList journal() const;

    QTemporaryDir m_dir;
    // The boxes of the core and of what the derived tests build on it.
    testsupport::ScopedScriptedUi m_ui;
    // The program's windows, which the derived tests' windows outlive none of.
    workstation::FormServices m_forms{*m_ui};
    std::unique_ptr<workstation::MainFormCore> m_core;

private:
    QByteArray m_prefix;
    QString m_program;
    std::vector<QByteArray> m_variables;
};

} // namespace mainformtest
