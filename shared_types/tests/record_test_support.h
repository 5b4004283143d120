#pragma once

// Helpers for the record tests: storing and loading through memory archives,
// writing expected images value by value, filling a record with distinct
// values, and the checks that every record must pass.
#include "platform/core/archive.h"
#include "platform/core/cstring.h"
#include "platform/core/datetime.h"
#include "platform/core/exceptions.h"
#include "platform/core/mem_file.h"
#include "shared_types/records/record_image.h"
#include "shared_types/status/time_span_ext.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace record_test {

using Bytes = std::vector<BYTE>;

inline Bytes ReadAll(CMemFile& file) {
    Bytes bytes(static_cast<std::size_t>(file.GetLength()));
    file.SeekToBegin();
    if (!bytes.empty()) {
        file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    }
    return bytes;
}

// Writes values with the widths of their types, as the records do.
class ImageWriter {
public:
    ImageWriter() : archive_(&file_, CArchive::store) {}

    template <class... T> ImageWriter& operator()(const T&... values) {
        (Write(values), ...);
        return *this;
    }

    Bytes Take() {
        archive_.Flush();
        return ReadAll(file_);
    }

private:
    template <class T> void Write(const T& value) {
        if constexpr (std::is_enum_v<T>) {
            archive_ << static_cast<LONG>(value);
        } else {
            archive_ << value;
        }
    }

    CMemFile file_;
    CArchive archive_;
};

// The image that Serialize stores, or, with another version, the image an
// older (or newer) format version held. Records without a version-aware
// Exchange store the current layout only.
template <class R> Bytes Store(R& record, INT version = RecordImage::kFormatVersion) {
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    if (version == RecordImage::kFormatVersion) {
        record.Serialize(ar);
    } else if constexpr (requires(R & r, RecordImage & image) { r.Exchange(image); }) {
        RecordImage image(ar, version);
        record.Exchange(image);
    } else {
        ADD_FAILURE() << "this record stores the current layout only";
    }
    ar.Close();
    return ReadAll(file);
}

template <class R> void Load(R& record, Bytes bytes) {
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    record.Serialize(ar);
}

// Gives each field a value that differs from every other field's and from
// every default, and appends it to the expected image in the order given.
class Filler {
public:
    explicit Filler(int seed) : next_(seed * 500 + 101) { expected_(RecordImage::kFormatVersion); }

    // Archived fields, in archive order.
    template <class... T> Filler& operator()(T&... fields) {
        (Set(fields, true), ...);
        return *this;
    }
    // Fields that a record holds in memory only.
    template <class... T> Filler& Memory(T&... fields) {
        (Set(fields, false), ...);
        return *this;
    }
    // Bytes the expected image holds beyond the fields (counts, class tags).
    template <class... T> Filler& Expect(const T&... values) {
        expected_(values...);
        return *this;
    }
    int Next() { return next_++; }
    Bytes Image() { return expected_.Take(); }

private:
    template <class T> void Set(T& field, bool archived) {
        const int n = Next();
        if constexpr (std::is_same_v<T, CString>) {
            field = CString(("v" + std::to_string(n)).c_str());
        } else if constexpr (std::is_same_v<T, CTimeSpanExt>) {
            field = CTimeSpanExt(0, 0, n * 7);
        } else if constexpr (std::is_same_v<T, COleDateTime>) {
            field = COleDateTime(40000.25 + n);
        } else if constexpr (std::is_floating_point_v<T>) {
            field = static_cast<T>(n + 0.5);
        } else {
            // Also the 16-bit fields: n stays well below 32767.
            field = static_cast<T>(n);
        }
        if (archived) {
            expected_(field);
        }
    }

    int next_;
    ImageWriter expected_;
};

template <class R> using FillFunction = void (*)(R&, Filler&);

// Every field stores in archive order, loads back, and copies deeply; copies
// and assignments are independent of their source; a truncated image fails
// with an archive exception and leaves nothing behind; a version above the
// current one reads like it.
template <class R> void ExpectRecordBasics(FillFunction<R> fill) {
    R record;
    Filler filler(1);
    fill(record, filler);
    const Bytes image = filler.Image();
    EXPECT_EQ(Store(record), image) << "fields or their order differ from the archive layout";

    R loaded;
    Load(loaded, image);
    EXPECT_EQ(Store(loaded), image);

    R newer;
    Load(newer, Store(record, RecordImage::kFormatVersion + 6));
    EXPECT_EQ(Store(newer), image);

    R copy(record);
    R assigned;
    assigned = record;
    EXPECT_EQ(Store(copy), image);
    EXPECT_EQ(Store(assigned), image);
    Filler other(2);
    fill(copy, other);
    Filler another(3);
    fill(assigned, another);
    EXPECT_EQ(Store(record), image) << "a copy shares state with its source";

    R& self = record;
    record = self;
    EXPECT_EQ(Store(record), image);

    for (std::size_t length = 0; length < image.size(); ++length) {
        R truncated;
        EXPECT_THROW(Load(truncated, Bytes(image.begin(), image.begin() + static_cast<long>(length))),
                     CArchiveException)
            << "at length " << length;
    }
}

// A fresh record holds the constructor's defaults, and `reset` gives its own
// over a record whose every field was changed.
template <class R>
void ExpectDefaults(FillFunction<R> fill, void (*reset)(R&), const Bytes& constructed,
                    const Bytes& initialized) {
    R record;
    EXPECT_EQ(Store(record), constructed);
    Filler filler(1);
    fill(record, filler);
    reset(record);
    EXPECT_EQ(Store(record), initialized);
}

// The same where the constructor and the reset agree.
template <class R> void ExpectDefaults(FillFunction<R> fill, void (*reset)(R&), const Bytes& expected) {
    ExpectDefaults(fill, reset, expected, expected);
}

// One field (or group) that older images lack. `expect` gets the record
// loaded from an image of version since - 1 (below = true) or since (below =
// false), the record as it was before loading, and the record that was stored.
template <class R> struct VersionRule {
    INT since;
    const char* field;
    std::function<void(const R& loaded, const R& before, const R& stored, bool below)> expect;
};

// Images one version below each threshold give the field's fallback (or keep
// the loading record's value); images at the threshold read it.
template <class R> void ExpectVersionRules(FillFunction<R> fill, const std::vector<VersionRule<R>>& rules) {
    R stored;
    Filler filler(1);
    fill(stored, filler);
    for (const VersionRule<R>& rule : rules) {
        for (bool below : {true, false}) {
            SCOPED_TRACE(std::string(rule.field) + (below ? " below " : " at ") + std::to_string(rule.since));
            R before;
            Filler other(2);
            fill(before, other);
            R loaded(before);
            Load(loaded, Store(stored, below ? rule.since - 1 : rule.since));
            rule.expect(loaded, before, stored, below);
        }
    }
}

} // namespace record_test

// A field that older images lack and that loading then sets to `fallback`.
#define FALLBACK_RULE(R, since, field, fallback)                                                             \
    record_test::VersionRule<R> {                                                                            \
        since, #field, [](const R& loaded, const R&, const R& stored, bool below) {                          \
            EXPECT_EQ(loaded.field, below ? decltype(stored.field)(fallback) : stored.field);                \
        }                                                                                                    \
    }

// A field that older images lack and that loading then leaves as it was.
#define KEEP_RULE(R, since, field)                                                                           \
    record_test::VersionRule<R> {                                                                            \
        since, #field, [](const R& loaded, const R& before, const R& stored, bool below) {                   \
            EXPECT_EQ(loaded.field, below ? before.field : stored.field);                                    \
        }                                                                                                    \
    }
