/*
 * Copies the serial line and buffer settings of the active printer page into the shared
 * CTOCQ750IniConfig object, field by field, converting types where the two records differ.
 */
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "shared_types/records/system_settings.h"
#include "shared_types/settings/toc_q750_ini_config.h"

int CCoreInterface::UpdatePrinterSettings() {
    CString ignored;
    const auto* page = dynamic_cast<const CTOCCnfgPrinterSettings*>(
        CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(UCT_CnfgPrinterSettings, ignored));
    // Null means either no page or a record of another class. The settings then keep their earlier
    // values, and the result is still 0.
    if (page == nullptr) {
        return 0;
    }
    CTOCQ750IniConfig* settings = CTOCQ750IniConfig::GetInstance();
    settings->PrinterBaudRate = page->nBaudRate;
    settings->PrinterDataBits = page->nDataBits;
    settings->PrinterParity = static_cast<int>(page->nParity);
    settings->PrinterStopBits = page->nStopBits;
    settings->PrinterFlowControl = static_cast<int>(page->nFlowControl);
    settings->PrinterInputBufferSize = static_cast<int>(page->dwInputBufferSize);
    settings->PrinterOutputBufferSize = static_cast<int>(page->dwOutputBufferSize);
    return 0;
}
