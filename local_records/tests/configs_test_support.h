#pragma once

// The methods fixture with the "\Configs\" and "\LocalUsers\" folders, the
// named-configuration, active-selection and audit-policy services in the
// mode, and helpers to store configurations.
#include "local_records/records/audit_policy_service.h"
#include "local_records/records/config_service.h"
#include "local_records/settings/active_service.h"
#include "methods_test_support.h"

#include <string>

namespace configs_test {

using records_test::kMode;

class ConfigsTest : public methods_test::MethodsTest {
protected:
    void SetUp() override {
        MethodsTest::SetUp();
        MakeFolder(Db("Configs"));
        MakeFolder(Db("LocalUsers"));
        CConfigService::SetOxidationMode(kMode);
        CActiveService::SetOxidationMode(kMode);
        CLocalAuditPolicyService::SetOxidationMode(kMode);
    }

    void TearDown() override {
        CConfigService::Release();
        CActiveService::Release();
        CLocalAuditPolicyService::Release();
        MethodsTest::TearDown();
    }

    static CConfigService& Configs() { return *CConfigService::GetInstance(); }
    static CActiveService& Active() { return *CActiveService::GetInstance(); }

    // A configuration with the defaults of the mode under that name.
    static TOCConfigStruct Config(LPCTSTR name) {
        TOCConfigStruct config;
        config.Initialize(kMode);
        config.strName = name;
        return config;
    }

    // Creates a configuration without an audit entry.
    static void Create(LPCTSTR name) {
        TOCConfigStruct config = Config(name);
        CString error;
        ASSERT_EQ(0, Configs().CreateConfig(_T("creator"), &config, 0, CString(), error)) << error.ToUtf8();
    }

    static TOCConfigStruct Load(LPCTSTR name) {
        TOCConfigStruct config;
        CString error;
        EXPECT_EQ(0, Configs().FindConfigByName(name, &config, error)) << error.ToUtf8();
        return config;
    }

    // Stores the local audit policies as the device's set-up would.
    static void StorePolicies(std::initializer_list<LPCTSTR> names) {
        CTOCLocalAuditPolicyHeader header;
        for (const LPCTSTR name : names) {
            auto* policy = new CTOCLocalAuditPolicy();
            policy->m_strPolicyName = name;
            header.m_list.AddTail(policy);
        }
        StoreList(_T("\\LocalUsers\\LocalAuditPolicy.aud"), header);
    }

    CString m_error;
};

} // namespace configs_test
