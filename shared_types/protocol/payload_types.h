#pragma once

// The record class of each envelope payload type (2 to 75), per side: what a
// request carries and what an answer carries. A type without a class on a
// side loads as an envelope without payload there; a type outside the table
// cannot carry a payload at all.
#include "platform/core/collections.h"
#include "platform/core/object.h"
#include "shared_types/protocol/data_type.h"

class CTOCInstrumentLogStruct;
class CTOCSequenceRow;

// A list of records carried as a payload (types 23 and 19). It owns the
// records it holds: whoever takes one keeps it by removing it from the list;
// what is left is deleted with the list.
template <class T> class PayloadRecordList : public CTypedPtrList<CObList, T*> {
public:
    PayloadRecordList() = default;
    ~PayloadRecordList() override {
        while (!this->IsEmpty()) {
            delete this->RemoveHead();
        }
    }
};

using CTOCInstrumentLogList = PayloadRecordList<CTOCInstrumentLogStruct>;
using CTOCSequenceRowList = PayloadRecordList<CTOCSequenceRow>;
// Type 53: counter numbers or file-category numbers.
using CTOCValueList = CList<INT, INT>;

enum class EnvelopeSide { request, response };

namespace payload_types {

inline constexpr INT kFirst = 2;
inline constexpr INT kLast = 75;

inline bool InTable(INT type) {
    return type >= kFirst && type <= kLast;
}

using CreateFunction = CObject* (*)();

// The creation function for a type on one side; null when that side has no
// class for it, also for a type outside the table.
CreateFunction Creator(INT type, EnvelopeSide side);

} // namespace payload_types
