// Copies of the unnamed configuration snapshot's blocks for the callers
// that keep a record of their own.
#include <typeinfo>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "platform/core/archive.h"
#include "platform/core/mem_file.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kUndefinedTypeText = 2101;

// The record takes the block's stored image, so that every class copies the
// same way without a table of classes here.
bool CopyByImage(const CObject& from, CObject& to) {
    try {
        CMemFile file;
        {
            CArchive out(&file, CArchive::store);
            const_cast<CObject&>(from).Serialize(out);
            out.Close();
        }
        file.Seek(0, CFile::begin);
        CArchive in(&file, CArchive::load);
        to.Serialize(in);
        in.Close();
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

int CCoreInterface::GetUnnamedConfigStruct(CObject* record, UnnamedConfigType type, CString& error) {
    const CObject* block = CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(type, error);
    if (block == nullptr) {
        return -1;
    }
    if (record == nullptr || typeid(*record) != typeid(*block) || !CopyByImage(*block, *record)) {
        error = TOCGenUtil::LoadStringW(kUndefinedTypeText);
        return -1;
    }
    return 0;
}
