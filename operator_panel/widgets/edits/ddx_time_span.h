#pragma once

// The exchange of a minutes-and-seconds field with a span: shown as "mm:ss",
// and read back only from a text of that form.
#include "platform/ui/data_exchange.h"
#include "shared_types/status/time_span_ext.h"

// To the control: the span's total minutes and its seconds, so a span of an
// hour or more shows as more than 59 minutes ("90:00"), which saving refuses
// rather than storing the minutes within the hour. From the control: a valid
// text sets the span; an invalid one in an enabled control tells the operator
// (1721) and fails the exchange, in a disabled control it leaves the span.
void DDX_TimeSpanMS(CWnd* dialog, CDataExchange* dx, int id, CTimeSpanExt& span);
