#pragma once

// One record's archive image: the format version followed by the record's
// fields in archive order. A record lists its fields once, and the same list
// stores and loads, so the two directions cannot drift apart. Fields added in
// a later format version name the version they first appear in.
#include "platform/core/archive.h"
#include "platform/os/wintypes.h"
#include "shared_types/archive/archive_field.h"

class RecordImage {
public:
    // The format version of the whole record format; storing writes it.
    static constexpr INT kFormatVersion = 84;

    // Storing writes `version` first, and then only the fields an image of
    // that version holds (older versions serve tests of old files); loading
    // reads the stored version and ignores `version`.
    explicit RecordImage(CArchive& ar, INT version = kFormatVersion);

    bool IsLoading() const { return loading_; }
    INT Version() const { return version_; }
    // Whether the image holds the fields that were added in `since`. A version
    // above the current one reads like the current one.
    bool Has(INT since) const { return version_ >= since; }

    // Fields present in every version.
    template <class... T> RecordImage& operator()(T&... fields) {
        (Value(fields), ...);
        return *this;
    }

    // A field present from `since` on; loading an older image sets it to `fallback`.
    template <class T, class U> RecordImage& Since(INT since, T& field, const U& fallback) {
        if (Has(since)) {
            Value(field);
        } else if (loading_) {
            field = static_cast<T>(fallback);
        }
        return *this;
    }

    // Fields present from `since` on; loading an older image leaves them as they are.
    template <class... T> RecordImage& SinceKeep(INT since, T&... fields) {
        if (Has(since)) {
            (Value(fields), ...);
        }
        return *this;
    }

    CArchive& Archive() { return ar_; }

private:
    template <class T> void Value(T& field) { record_archive::Field(ar_, field); }

    CArchive& ar_;
    bool loading_;
    INT version_;
};
