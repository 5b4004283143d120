/*
 * Keeps the single printer service object and the record of who holds the shared serial port, and
 * supplies small print primitives and unit formatting. GetInstance opens the serial printer before
 * it creates the service and claims the port; Release undoes these steps. A port number has to be
 * set before the call that creates the instance. The unit texts stay empty until SetPrinterUnits
 * has run.
 */
#include "report_printer/printer_service.h"

#include "report_printer/printer_text_ids.h"
#include "report_printer/report_output.h"
#include "report_printer/serial_printer.h"
#include "shared_types/settings/toc_q750_ini_config.h"

#include <atomic>
#include <mutex>

namespace {

// Guards the instance pointer and the port number.
std::mutex g_instanceMutex;
CPrinterService* g_instance = nullptr;
USHORT g_printerPort = 2;
// Atomic because it is also read and written without the mutex, in IsConnected and the two port
// accessors.
std::atomic<SecondaryPort> g_secondaryPort{SECONDARY_PORT_NONE};

} // namespace

// ---- Frame ----

void CPrinterService::SetPrinterPort(UINT port) {
    std::lock_guard guard(g_instanceMutex);
    // Takes effect when an instance is next created; a printer already open is not moved to the
    // new port.
    g_printerPort = static_cast<USHORT>(port);
}

CPrinterService* CPrinterService::GetInstance() {
    std::lock_guard guard(g_instanceMutex);
    if (g_instance != nullptr) {
        return g_instance;
    }
    // The CRDS analyser holds the shared port: opening it would take it away.
    if (g_secondaryPort == SECONDARY_PORT_CRDS) {
        return nullptr;
    }
    // The port number has to be passed on before the serial printer is asked for. If that fails,
    // the instance stays null and the port unclaimed, so a later call tries again.
    CSerialPrinter::SetPrinterPort(g_printerPort);
    if (CSerialPrinter::GetInstance() == nullptr) {
        return nullptr;
    }
    g_instance = new CPrinterService();
    g_secondaryPort = SECONDARY_PORT_PRINTER;
    return g_instance;
}

void CPrinterService::Release() {
    // The report lock comes before the instance mutex. A thread that calls GetInstance inside a
    // report takes them in this order too, and swapping them here could deadlock the two.
    CSingleLock report(&ReportLock(), TRUE);
    std::lock_guard guard(g_instanceMutex);
    // Without an instance the holder is left as it is, so a claim by the CRDS analyser survives
    // this call.
    if (g_instance == nullptr) {
        return;
    }
    CSerialPrinter::Release();
    delete g_instance;
    g_instance = nullptr;
    g_secondaryPort = SECONDARY_PORT_NONE;
}

SecondaryPort CPrinterService::GetSecondaryPort() {
    return g_secondaryPort;
}

void CPrinterService::SetSecondaryPort(SecondaryPort holder) {
    // Only records the holder; no port is opened or closed.
    g_secondaryPort = holder;
}

CCriticalSection& CPrinterService::ReportLock() {
    static CCriticalSection lock;
    return lock;
}

bool CPrinterService::IsConnected() {
    // Tested first so that the serial printer is not asked for while the analyser has the port.
    if (g_secondaryPort == SECONDARY_PORT_CRDS) {
        return false;
    }
    CSerialPrinter* printer = CSerialPrinter::GetInstance();
    return printer != nullptr && printer->IsConnected();
}

CPrinterService::CPrinterService() = default;
CPrinterService::~CPrinterService() = default;

// ---- Print primitives ----

int CPrinterService::PrintOneLine(CString& error) {
    ReportOutput out;
    out.Line(LoadText(printer_text::kDashRule));
    error.Empty();
    return out.Result(error);
}

int CPrinterService::PrintLine(int count, CString& error) {
    ReportOutput out;
    // A count of zero or less gives an empty line.
    out.Line(CString(u'-', count > 0 ? count : 0));
    return out.Result(error);
}

int CPrinterService::PrintOneBlankLine(CString& error) {
    ReportOutput out;
    out.Blank();
    return out.Result(error);
}

int CPrinterService::PrintEndOfBlock(CString& error) {
    ReportOutput out;
    out.Blank();
    out.Line(LoadText(printer_text::kDashRule));
    error.Empty();
    return out.Result(error);
}

int CPrinterService::FormFeed() {
    ReportOutput out;
    out.Line(CString(u'\f'));
    CString ignored;
    return out.Result(ignored);
}

// ---- Units ----

void CPrinterService::SetPrinterUnits(VolUnits volume, ConcUnits concentration) {
    // Factor, unit text and number format are set together so that a value and its label agree.
    m_volUnits = volume;
    m_concUnits = concentration;
    const bool millilitres = volume == VOL_UNIT_ML;
    const bool ppm = concentration == CONC_UNIT_PPM;
    m_volFactor = millilitres ? 0.001 : 1.0;
    m_concFactor = ppm ? 0.001 : 1.0;
    m_strVolUnit = LoadText(millilitres ? 484 : 485);
    m_strConcUnit = LoadText(ppm ? 486 : 487);
    m_strVolFormat = LoadText(millilitres ? 488 : 489);
    m_strConcFormat = LoadText(ppm ? 490 : 491);
}

CString CPrinterService::GetVolString() const {
    return m_strVolUnit;
}

CString CPrinterService::GetConcString() const {
    return m_strConcUnit;
}

CString CPrinterService::GetVolValueString(double value) const {
    CString text;
    // Before SetPrinterUnits has run the format is empty and the factor 0.001, so 1500 gives
    // "1.500".
    text.Format(m_strVolFormat.IsEmpty() ? CString(u"%0.03f") : m_strVolFormat, value * m_volFactor);
    return text;
}

CString CPrinterService::GetConcValueString(double value) const {
    CString text;
    text.Format(m_strConcFormat.IsEmpty() ? CString(u"%0.03f") : m_strConcFormat, value * m_concFactor);
    return text;
}

CString CPrinterService::FotmatVolString(UINT id) const {
    CString text;
    text.Format(LoadText(id), m_strVolUnit);
    return text;
}

CString CPrinterService::FotmatConcString(UINT id) const {
    CString text;
    text.Format(LoadText(id), m_strConcUnit);
    return text;
}

int CPrinterService::WriteToDebugFile(CString /*text*/) {
    return CTOCQ750IniConfig::GetInstance()->UseCommandsLog ? 0 : 1;
}
