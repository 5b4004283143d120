/*
 * Defines the special members out of line; with no data, the defaults suffice.
 */
#include "shared_types/archive/core_datatypes.h"

CCoreDatatypes::CCoreDatatypes() = default;
CCoreDatatypes::CCoreDatatypes(const CCoreDatatypes&) = default;
CCoreDatatypes& CCoreDatatypes::operator=(const CCoreDatatypes&) = default;
CCoreDatatypes::~CCoreDatatypes() = default;
