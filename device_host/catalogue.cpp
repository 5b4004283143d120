/*
 * Joins the command families of CORE into one table and holds the lookup, conversion and payload
 * helpers shared by the rows. Results, error texts and answer records go through a Call straight
 * into the response packet.
 */
#include "device_host/catalogue.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "device_host/texts.h"
#include "platform/core/number_parse.h"
#include "shared_types/protocol/payload_types.h"
#include "shared_types/util/toc_gen_util.h"

namespace catalogue {

void Call::Answer(TOCDataType type, CObject* record) {
    response.m_nPayloadType = type;
    response.SetData(record);
    // The response frees what it carries once it has been sent.
    response.m_bDeleteAlways = TRUE;
}

std::span<const Row> CoreCommands() {
    // Built once, on the first call, and never changed, so the returned span stays valid.
    static const std::vector<Row> rows = [] {
        std::vector<Row> all;
        for (const std::span<const Row> part : {SessionRows(), RunAndSystemRows(), RecordRows(), PageRows(),
                                                LogRows(), MaintenanceRows(), SampleIntroductionRows()}) {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    }();
    return rows;
}

const Row* Find(std::span<const Row> rows, const CString& name) {
    for (const Row& row : rows) {
        // The first match wins: if two families used one name, the family listed earlier would
        // answer.
        if (name.CompareNoCase(row.name) == 0) {
            return &row;
        }
    }
    return nullptr;
}

int ToInt(const CString& text) {
    // Text without a leading number gives 0, which ToFlag reads as false.
    return _wtoi(text.GetString());
}

bool ToFlag(const CString& text) {
    return ToInt(text) != 0;
}

CString Number(int value, LPCTSTR format) {
    CString text;
    text.Format(format, value);
    return text;
}

bool ToReal(const CString& text, float& value) {
    const double read = _wtof(text.GetString());
    // 1e39, for example, is finite as a double but above FLT_MAX, about 3.4e38; value is then left
    // untouched.
    if (!std::isfinite(read) || std::fabs(read) > FLT_MAX) {
        return false;
    }
    value = static_cast<float>(read);
    return true;
}

CString Text(UINT id) {
    return TOCGenUtil::LoadStringW(id);
}

void RefuseBadData(Call& call) {
    call.Result() = -1;
    call.Error() = Text(device_text::kBadData);
}

void CopyValueList(Call& call, CList<int, int>& to) {
    const CTOCValueList& values = PayloadOf<CTOCValueList>(call);
    for (POSITION position = values.GetHeadPosition(); position != nullptr;) {
        to.AddTail(values.GetNext(position));
    }
}

} // namespace catalogue
