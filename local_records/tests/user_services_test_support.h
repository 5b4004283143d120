#pragma once

// Shared by the user and audit-policy tests: the records fixture with the
// "\LocalUsers" folder, both services in the mode, and a simulated RSX PC that
// the command channel is pointed at (reached through the socket module).
#include "local_records/records/audit_policy_service.h"
#include "local_records/records/local_user_service.h"
#include "platform/com/registration.h"
#include "records_test_support.h"
#include "platform/os/tests/build_bin.h"
#include "sim/rsx_pc/rsx_pc_simulator.h"
#include "uplink/dts_command_sender.h"

#include <cstdlib>
#include <string>

namespace user_test {

using platform::testing::BuildBin;

class UserServicesTest : public records_test::RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        MakeFolder(Db("LocalUsers"));
        CLocalUserService::SetOxidationMode(records_test::kMode);
        CLocalAuditPolicyService::SetOxidationMode(records_test::kMode);
        ASSERT_EQ(S_OK, platform::RegisterServer(BuildBin() + "/libsocket_bridge.so"));
        ASSERT_TRUE(m_pc.Start());
        CTOCDTSConfiguration* transfer = CTOCDTSConfiguration::GetInstance();
        transfer->SetRSXIPAddress(_T("127.0.0.1"));
        transfer->SetRSXLPort(m_pc.Port());
        transfer->SetInstrumentID(_T("TOC-0042"));
        transfer->SetOxidationMode(records_test::kMode);
    }

    void TearDown() override {
        CTOCDTSCommandSender::Release();
        m_pc.Stop();
        CLocalUserService::Release();
        CLocalAuditPolicyService::Release();
        RecordsTest::TearDown();
    }

    static CLocalUserService& Users() { return *CLocalUserService::GetInstance(); }
    static CLocalAuditPolicyService& Policies() { return *CLocalAuditPolicyService::GetInstance(); }

    // Stores the groups file as the device's set-up would put it there.
    static void StoreGroups(std::initializer_list<std::pair<LPCTSTR, DWORD>> groups) {
        CTOCLocalGroupHeader header;
        for (const auto& [name, rights] : groups) {
            auto* group = new CTOCLocalGroup();
            group->m_strGroupID = name;
            group->m_dwPermissionMask = rights;
            header.m_list.AddTail(group);
        }
        StoreList(_T("\\LocalUsers\\LocalGroups.grp"), header);
    }

    // The entries of the local audit log, oldest first.
    static std::vector<CTOCAuditLog> AuditEntries() {
        records_test::OwnedEntries<CTOCAuditLogService::AuditLogList> entries;
        CString error;
        std::vector<CTOCAuditLog> copies;
        if (CTOCAuditLogService::GetInstance()->GetLogDetails(_T("test"), 0, entries.list, error) == 0) {
            for (POSITION position = entries.list.GetHeadPosition(); position != nullptr;) {
                copies.push_back(*entries.list.GetNext(position));
            }
        }
        return copies;
    }

    rsx_pc::RsxPcSimulator m_pc;
};

} // namespace user_test
