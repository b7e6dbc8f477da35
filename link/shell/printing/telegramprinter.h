#pragma once

#include "link/core/ports/printerport.h"
#include "link/core/settings/settingsfile.h"
#include "link/core/settings/tlgconfig.h"
#include "link/shell/printing/pagedrawer.h"
#include "platform/clock.h"
#include "platform/uiservice.h"

#include <memory>

namespace vorlink {

class TProtocol;

inline constexpr int kNetworkPrinterPort = 9100;
inline constexpr char kNoDeviceBox[] = "Print error (No Device)";
inline constexpr char kNoDeviceEntry[] = "ОШИБКА ПЕЧАТИ (НЕТ УСТРОЙСТВА)";
inline constexpr char kPortWriteEntry[] = "Ошибка записи в порт принтера:";

// Prints telegrams and centre messages the way [PRINT] chooses: raw to a port
// device, to a network printer on TCP 9100 or to a printer queue, or drawn on a
// page. Reads the running settings it is attached to; prints nothing before.
class TelegramPrinter : public PrinterPort {
public:
    // clock dates the printouts' headers; ui shows the port's missing device.
    TelegramPrinter(TProtocol& journal, const platform::Clock& clock, platform::UiService& ui,
                    std::unique_ptr<PageDrawer> drawer);

    // The settings live in the engine, which exists only after the services.
    void Attach(_tlg_config& config, const SettingsControls& controls);

    QString LoadPrinterGlyphs() override;
    void PrintMessageText(const QByteArray& text) override;
    bool PrintLines(const QStringList& lines, bool withHeader = true) override;

private:
    enum class PortResult { Written, NoDevice, WriteFailed };
    PortResult writePort(const QByteArray& job, int& error) const;
    bool printNetwork(const QByteArray& job);
    bool printSpooler(const QByteArray& job);
    bool draw(DrawnPrintout printout);

    TProtocol& m_journal;
    const platform::Clock& m_clock;
    platform::UiService& m_ui;
    std::unique_ptr<PageDrawer> m_drawer;
    _tlg_config* m_config = nullptr;
    const SettingsControls* m_controls = nullptr;
};

} // namespace vorlink
