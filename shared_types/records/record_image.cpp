/*
 * Opens an image by passing its version through the archive first.
 */
#include "shared_types/records/record_image.h"

RecordImage::RecordImage(CArchive& ar, INT version) : ar_(ar), loading_(ar.IsLoading()), version_(version) {
    (*this)(version_);
}
