/*
 * Archives the CRDS blocks field by field; the order of the calls is the image layout, so changing
 * it would misread images already stored.
 */
#include "shared_types/status/module_status.h"

#include "shared_types/archive/archive_field.h"

#include <algorithm>

void RingdownCRDSStatusStruct::Serialize(CArchive& ar) {
    record_archive::Field(ar, nCRDSStatus);
}

RingdownDeviceStatusMask::RingdownDeviceStatusMask() {
    // The array has no initializer of its own, so without this fill a new mask would hold
    // indeterminate values.
    std::fill(std::begin(anStatusBit), std::end(anStatusBit), -1);
}

void RingdownDeviceStatusMask::Serialize(CArchive& ar) {
    record_archive::Array(ar, anStatusBit);
}

void RingdownIOCommandMask::Serialize(CArchive& ar) {
    record_archive::Fields(ar, nCommand3, nCommand1, nCommand2);
}

void RingdownUIStatusStruct::Serialize(CArchive& ar) {
    record_archive::Fields(ar, wRegister4, strFirmwareVersion);
    record_archive::Array(ar, afAnalog);
    statusMask.Serialize(ar);
}
