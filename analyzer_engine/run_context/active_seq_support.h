#pragma once

// Small pieces that the build, the pre-load checks and the row rules of the
// active sequence share.
#include <map>
#include <memory>
#include <string>

#include "analyzer_engine/run_context/active_seq_handler.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "shared_types/util/toc_gen_util.h"

namespace active_seq {

// Unnamed configuration blocks read here.
inline constexpr UnnamedConfigType kPreferencesBlock = UCT_CnfgPreferences;
inline constexpr UnnamedConfigType kLIMSBlock = UCT_CnfgLIMSSettings;
inline constexpr UnnamedConfigType kXyzBlock = UCT_CnfgXyzAS;
inline constexpr UnnamedConfigType kRotaryBlock = UCT_CnfgRotaryAS;
inline constexpr UnnamedConfigType kSolidsBlock = UCT_CnfgSolids;
inline constexpr UnnamedConfigType kRWRBBlock = UCT_CnfgRWRBSettings;

// Texts by number.
inline constexpr UINT kMethodNotFound = 54;
inline constexpr UINT kNoStandards = 57;
inline constexpr UINT kMethodInfoMissing = 271;
inline constexpr UINT kNoRows = 468;
inline constexpr UINT kUnknownError = 85;
inline constexpr UINT kRowMethodUnreadable = 9210;
inline constexpr UINT kRowTypeRefused = 9211;
inline constexpr UINT kRowBlockWithoutStandards = 9212;

// The text of a number filled in; outside texts only ever enter as arguments.
template <class... Args> CString Text(UINT id, const Args&... args) {
    CString text;
    text.Format(TOCGenUtil::LoadStringW(id).GetString(), args...);
    return text;
}

// A row of an SST group (RW, Benzoquinone, Sucrose).
inline bool IsSSTRow(const CTOCActiveSequenceRow* row) {
    return row != nullptr && row->smplType >= SMPL_TYPE_SST_RW && row->smplType <= SMPL_TYPE_SST_SUCROSE;
}

// Adds the text when the error text does not hold it yet.
inline void AddOnce(CString& error, const CString& text) {
    if (error.Find(text.GetString()) < 0) {
        error += text;
    }
}

// The first key record with the name, letter case aside; null when none.
CTOCMethodKeyInfo* FindKey(CActiveSeqHandler::MethodKeyInfoList& keys, const CString& name);
// Deletes the key records.
void DeleteKeys(CActiveSeqHandler::MethodKeyInfoList& keys);
// All stored methods' key records for the user; the service's code.
int FetchKeys(const CString& user, CActiveSeqHandler::MethodKeyInfoList& keys);

// A copy of the active configuration; false when none is active.
bool ActiveConfig(TOCConfigStruct& config);
// The acting user, stamped on what the build stores.
CString ActiveUser();
// The snapshot block of the type, or null.
template <class Block> const Block* SnapshotBlock(UnnamedConfigType type) {
    CString ignored;
    return dynamic_cast<const Block*>(
        CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(type, ignored));
}

// The method of that name loaded into `method`; the service's code (-1
// without the service).
int LoadMethod(const CString& name, TOCMethodStruct& method, CString& error);

// Methods read once per name (letter case aside) for the length of one
// build or check: a sequence names the same few methods on many rows.
class MethodCache {
public:
    // The method, or null with the loader's code in `code` and its text in `error`.
    const TOCMethodStruct* Find(const CString& name, int& code, CString& error);

private:
    struct Entry {
        std::unique_ptr<TOCMethodStruct> method;
        int code = 0;
        CString error;
    };
    std::map<std::u16string, Entry> m_entries;
};

// The rows' method names: primary first, then the alternates that are set.
template <class Row> int ForEachMethodName(const Row& row, auto&& check) {
    int result = check(row.strPrimaryMthNm);
    for (const CString* alternate : {&row.strAltMthNm1, &row.strAltMthNm2}) {
        if (!alternate->IsEmpty() && check(*alternate) != 0) {
            result = -1;
        }
    }
    return result != 0 ? -1 : 0;
}

} // namespace active_seq
