#pragma once

// The Get and Set rows of the configuration pages without a name, shared by
// the CORE and LOCALDB catalogues: a Get answers with the stored page
// whatever the read gave, a Set stores the request's page (comment: Key5).
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/core_interface/page_audit_bits.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "device_host/catalogue.h"

namespace catalogue {

template <class Record, UnnamedConfigType Page, TOCDataType Type> void GetPage(Call& call) {
    auto* record = new Record;
    call.Answer(Type, record);
    call.Result() = CCoreInterface::GetStoredUnnamedConfigStruct(record, Page, call.Error());
}

template <UnnamedConfigType Page> void SetPage(Call& call) {
    call.Result() = CCoreInterface::UpdateUnnamedConfigStruct(call.request.GetData(), Page,
                                                              call.request.m_strArg5, call.Error());
}

template <class Record, UnnamedConfigType Page, TOCDataType Type>
constexpr Row GetPageRow(const TCHAR* name) {
    return {name, -1, 0, nullptr, kNoFlags, GetPage<Record, Page, Type>, nullptr};
}

// Every Set row checks its payload's class and the right of the page's
// screen.
template <class Record, UnnamedConfigType Page>
constexpr Row SetPageRow(const TCHAR* name, int activity = -1, void (*run)(Call&) = SetPage<Page>) {
    return {name, activity, page_audit::BitOf(Page), Is<Record>, kNoFlags, run, nullptr};
}

} // namespace catalogue
