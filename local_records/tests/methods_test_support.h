#pragma once

// A fresh flash store in the wet-chemistry mode with the folders of the
// method, sequence, sample ID and active-selection files, and helpers to
// build methods and read back the audit trail.
#include "local_records/records/method_service.h"
#include "local_records/records/record_name.h"
#include "local_records/records/sample_id_service.h"
#include "local_records/records/sequence_service.h"
#include "local_records/settings/active_service.h"
#include "platform/core/exceptions.h"
#include "platform/os/directory.h"
#include "records_test_support.h"
#include "shared_types/records/active_sequence.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace methods_test {

using records_test::kMode;

// A record whose store fails half-way, after part of its image was written.
template <class Record> class ThrowingOnStore : public Record {
public:
    void Serialize(CArchive& ar) override {
        Record::Serialize(ar);
        if (ar.IsStoring()) {
            throw CArchiveException(CArchiveException::genericException);
        }
    }
};

// One calibration analysis with standards of the given excluded flags.
inline TOCMthCalibAnaStruct* Analysis(PrimaryAnalysisMode primary,
                                      const std::vector<std::vector<BOOL>>& standards = {}) {
    auto* analysis = new TOCMthCalibAnaStruct;
    analysis->amaMode = primary;
    for (const auto& replicates : standards) {
        auto* standard = new TOCMthCalibAnaStd;
        standard->nNoOfRepls = static_cast<INT>(replicates.size());
        for (const BOOL excluded : replicates) {
            auto* replicate = new TOCMthCalibAnaStdRepl;
            replicate->bExcluded = excluded;
            standard->lstReplicates.AddTail(replicate);
        }
        analysis->lstStandards.AddTail(standard);
    }
    return analysis;
}

class MethodsTest : public records_test::RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        for (const char* folder : {"Methods", "Sequences", "SampleID", "Active"}) {
            MakeFolder(Db(folder));
        }
        CMethodService::SetOxidationMode(kMode);
        CSequenceService::SetOxidationMode(kMode);
        CSampleIDService::SetOxidationMode(kMode);
        // A method's deletion asks the active selections whether it is in use.
        CActiveService::SetOxidationMode(kMode);
    }

    void TearDown() override {
        CMethodService::Release();
        CSequenceService::Release();
        CSampleIDService::Release();
        CActiveService::Release();
        RecordsTest::TearDown();
    }

    static CMethodService& Methods() { return *CMethodService::GetInstance(); }

    // Creates a method stamped with a fixed creation time; returns its stored name.
    static CString CreateMethod(LPCTSTR stem, AnalysisMode mode = AM_TIC_TOC,
                                std::vector<TOCMthCalibAnaStruct*> analyses = {}) {
        TOCMethodStruct method;
        method.strName = stem;
        method.amActive = mode;
        method.oleDtsCreatedDts = COleDateTime(2012, 3, 5, 14, 15, 30);
        for (TOCMthCalibAnaStruct* analysis : analyses) {
            method.lstCalibAna.AddTail(analysis);
        }
        CString error;
        EXPECT_EQ(0, Methods().CreateMethod(_T("creator"), &method, error)) << error.ToUtf8();
        return method.strName;
    }

    static TOCMethodStruct Load(const CString& name) {
        TOCMethodStruct method;
        CString error;
        EXPECT_EQ(0, Methods().FindMethodByName(name.GetString(), &method, error)) << error.ToUtf8();
        return method;
    }

    // The descriptions of the entries kept in the local audit log, oldest first.
    static std::vector<std::string> AuditDescriptions() {
        records_test::OwnedEntries<CTOCAuditLogService::AuditLogList> entries;
        CString error;
        CTOCAuditLogService::GetInstance()->GetLogDetails(_T("op"), 0, entries.list, error);
        std::vector<std::string> texts;
        for (POSITION position = entries.list.GetHeadPosition(); position != nullptr;) {
            texts.push_back(entries.list.GetNext(position)->m_strDescription.ToUtf8());
        }
        return texts;
    }

    // Stores a record file below the database folder as a service would.
    static void StoreRecord(LPCTSTR relative, CObject& record) {
        CString error;
        ASSERT_EQ(0, record_file::Store(DbDevicePath(relative), nullptr, record, error)) << error.ToUtf8();
    }

    static void SetReadOnly(LPCTSTR relative) {
        ASSERT_TRUE(
            platform::SetFileAttributes(DbDevicePath(relative).ToUtf8(), platform::FILE_ATTRIBUTE_READONLY));
    }

    static std::string RefusedText(const char* kind) {
        CString text;
        text.Format(TOCGenUtil::LoadStringW(record_name::kRefusedText).GetString(), CString(kind),
                    record_name::kMaxLength);
        return text.ToUtf8();
    }

    // Names that must never become file names.
    static std::vector<CString> RefusedNames() {
        return {_T("..\\..\\CnfgGeneralOption"),
                _T("a/b"),
                _T("C:x"),
                _T("a\\b"),
                _T("tab\there"),
                _T(".."),
                _T("wild*"),
                CString(_T('x'), record_name::kMaxLength + 1)};
    }
};

} // namespace methods_test
