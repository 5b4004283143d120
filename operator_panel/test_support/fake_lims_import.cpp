/*
 * Answers the panel's LIMS import commands with the settings, file names and sequence rows a test
 * provides. One handler serves all three commands on the device's threads and shares its data with
 * the test under m_lock. A failure set for a command takes precedence over its data.
 */
#include "operator_panel/test_support/fake_lims_import.h"

#include "shared_types/protocol/payload_types.h"

namespace panel_testing {
namespace {

// A command added here needs its own branch in Answer, whose final else would otherwise reply with
// the sequence rows.
const LPCTSTR kCommands[] = {_T("GetLIMSSettingsCnfg"), _T("GetAllLIMSImportFileNames"),
                             _T("GetSeqenceRowFromLIMSFile")};

} // namespace

// The handler captures this, so the object must live as long as these commands can arrive.
FakeLimsImport::FakeLimsImport(FakeDeviceHost& device) {
    CTOCCnfgLIMSSettings::Initialize(m_settings);
    m_settings.bEnableLIMSImport = 1;
    for (const LPCTSTR command : kCommands) {
        device.On(command, [this](const CTOCRequestPacket& request) { return Answer(request); });
    }
}

void FakeLimsImport::SetSettings(const CTOCCnfgLIMSSettings& settings) {
    std::lock_guard held(m_lock);
    m_settings = settings;
}

void FakeLimsImport::ListFiles(const std::vector<CString>& names) {
    std::lock_guard held(m_lock);
    m_files = names;
}

// Also lifts a failure set for the row command, so the new rows are what the next request gets.
void FakeLimsImport::GiveRows(const std::vector<CTOCSequenceRow>& rows) {
    std::lock_guard held(m_lock);
    m_rows = rows;
    m_failures.erase(_T("GetSeqenceRowFromLIMSFile"));
}

// A result of 0 removes the command's failure; any other value replaces it.
void FakeLimsImport::Fail(const CString& command, int result, const CString& error) {
    std::lock_guard held(m_lock);
    if (result == 0) {
        m_failures.erase(command);
    } else {
        m_failures[command] = Reply::Result(result, error);
    }
}

std::optional<Reply> FakeLimsImport::Answer(const CTOCRequestPacket& request) {
    std::lock_guard held(m_lock);
    for (const auto& [command, failure] : m_failures) {
        if (request.m_strCommand.CompareNoCase(command) == 0) {
            return failure;
        }
    }
    Reply reply;
    if (request.m_strCommand.CompareNoCase(_T("GetLIMSSettingsCnfg")) == 0) {
        // The password is emptied in this copy only; m_settings keeps it.
        auto settings = std::make_shared<CTOCCnfgLIMSSettings>(m_settings);
        // The device never hands out the share's password.
        settings->strLIMSPassword.Empty();
        reply.payload = settings;
        reply.payloadType = TOC_DT_CNFG_LIMS_SETTINGS;
    } else if (request.m_strCommand.CompareNoCase(_T("GetAllLIMSImportFileNames")) == 0) {
        auto names = std::make_shared<CStringArray>();
        for (const CString& name : m_files) {
            names->Add(name);
        }
        reply.payload = names;
        reply.payloadType = TOC_DT_STRING_ARRAY;
        reply.out[1] = m_settings.strLIMSImportDir;
        reply.out[2] = m_settings.strLIMSUserName;
    } else {
        auto rows = std::make_shared<CTOCSequenceRowList>();
        for (const CTOCSequenceRow& row : m_rows) {
            // Each answer gets newly allocated rows, so m_rows stays intact for the next request.
            rows->AddTail(new CTOCSequenceRow(row));
        }
        reply.payload = rows;
        reply.payloadType = TOC_DT_SEQUENCE_ROW_LIST;
    }
    return reply;
}

} // namespace panel_testing
