/*
 * Checks the ring-down result records, whose lists hold pointers to separately allocated elements.
 * Small builders fill the records, and a shared template takes each kind through storing, loading,
 * copying, assignment and truncated input. Further tests fix the exact images and what is read
 * from older versions. Copies must get elements of their own, and loading appends to the lists
 * while assignment replaces them.
 */
#include "shared_types/records/crds_results.h"

#include "records_method_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace record_test;

// Returns a new element by raw pointer. The callers put it straight into the list of a record,
// which is treated as its owner from then on, so one element must not go into two lists.
TokenValueWithLabelNumberStruct* Value(const char16_t* label, double value, int number) {
    auto* token = new TokenValueWithLabelNumberStruct;
    token->strLabel = label;
    token->dValue = value;
    token->nNumber = number;
    return token;
}

// Makes a token with the given values and a token number of 1, which differs from the -1 that an
// untouched token stores.
CRingdownPulseToken* Token(const char16_t* name, std::initializer_list<double> values) {
    auto* token = new CRingdownPulseToken;
    token->strTokenName = name;
    token->nTokenNumber = 1;
    for (double value : values) {
        token->lstValues.AddTail(value);
    }
    return token;
}

// Makes a record with one text and as many tokens and labelled values as asked for; the counts are
// what the tests below tell apart.
CRingdownPulseResultsData PulseResults(int tokens, int values) {
    CRingdownPulseResultsData pulse;
    pulse.dPulseTime = 45123.25;
    pulse.astrTexts.Add(CString(u"Mean"));
    for (int i = 0; i < tokens; ++i) {
        pulse.lstTokens.AddTail(Token(u"Delta", {1.0, 2.0}));
    }
    for (int i = 0; i < values; ++i) {
        pulse.lstLabelledValues.AddTail(Value(u"Days_Since_Jan", 12.5, 1));
    }
    return pulse;
}

// Needs a type that can be default constructed, copied and assigned. Comparing images rather than
// fields covers list contents too, but only what is stored.
template <class R> void ExpectRoundTripAndCopies(R& record) {
    const Bytes image = Store(record);
    R loaded;
    Load(loaded, image);
    EXPECT_EQ(Store(loaded), image);
    R copy(record);
    R assigned;
    assigned = record;
    // Self-assignment must leave the record whole: clearing the lists before copying from the same
    // object would lose the elements, and the image compared below would differ.
    R& self = assigned;
    assigned = self;
    EXPECT_EQ(Store(copy), image);
    EXPECT_EQ(Store(assigned), image);
    // Each proper prefix of the image must throw, including the empty one and one that lacks just
    // the last byte.
    for (std::size_t length = 0; length < image.size(); ++length) {
        R truncated;
        EXPECT_THROW(Load(truncated, Bytes(image.begin(), image.begin() + static_cast<long>(length))),
                     CArchiveException);
    }
}

TEST(CRDSResultRecords, Images) {
    TokenValueWithLabelNumberStruct value;
    value.strLabel = _T("CO2");
    value.dValue = 1.5;
    value.nNumber = 2;
    EXPECT_EQ(Store(value), ImageWriter()(INT(84), CString(u"CO2"), 1.5, INT(2)).Take());

    CRingdownSniffResultsData sniff;
    sniff.dTargetConc = 400.0;
    sniff.strTimeStamp = _T("t");
    // The list count precedes the version here, so an empty list gives WORD(0) and then 84. The
    // two values not set are stored as 0.0.
    EXPECT_EQ(Store(sniff), ImageWriter()(WORD(0), INT(84), 400.0, 0.0, 0.0, CString(u"t")).Take());

    CRingdownPulseToken token;
    token.strTokenName = _T("x");
    for (double v : {1.0, 2.0, 3.0}) {
        token.lstValues.AddTail(v);
    }
    // The token number was left alone and is stored as -1 between the name and the count of
    // values.
    EXPECT_EQ(Store(token), ImageWriter()(INT(84), CString(u"x"), INT(-1), WORD(3), 1.0, 2.0, 3.0).Take());

    CRingdownPulseListData list;
    list.lstValues.AddTail(Value(u"a", 1.0, 0));
    list.strText = _T("row");

    CRingdownPulseResultsData pulse = PulseResults(2, 1);
    sniff.lstConcentrations.AddTail(Value(u"12CO2", 2.0, 0));
    sniff.lstConcentrations.AddTail(Value(u"13CO2", 3.0, 1));
    TokenValueForResultsStruct named;
    named.strName = _T("n");
    ExpectRoundTripAndCopies(value);
    ExpectRoundTripAndCopies(named);
    ExpectRoundTripAndCopies(sniff);
    ExpectRoundTripAndCopies(list);
    ExpectRoundTripAndCopies(token);
    ExpectRoundTripAndCopies(pulse);
}

TEST(CRDSResultRecords, OlderVersions) {
    // Below 78 only the version is read.
    TokenValueWithLabelNumberStruct value;
    value.strLabel = _T("old");
    value.nNumber = 4;
    // The 12345 after the version is not taken as a field, and the earlier label and number give
    // way to the defaults.
    Load(value, ImageWriter()(INT(77), INT(12345)).Take());
    EXPECT_TRUE(value.strLabel.IsEmpty());
    EXPECT_EQ(value.nNumber, -1);
    EXPECT_EQ(value.dValue, 0.0);

    CRingdownSniffResultsData sniff;
    sniff.dTargetConc = 9.0;
    // The list count stands before the version and is present even in this old image; the target
    // concentration falls back from 9.0 to 0.
    Load(sniff, ImageWriter()(WORD(0), INT(77)).Take());
    EXPECT_EQ(sniff.dTargetConc, 0.0);

    // A negative version counts as a large one.
    CRingdownPulseListData list;
    // In a signed comparison -1 would lie below 78 and the text would stay unread.
    Load(list, ImageWriter()(WORD(0), INT(-1), CString(u"neg")).Take());
    EXPECT_EQ(list.strText, CString(u"neg"));

    // Labelled values are read from version 83 on. The target already holds two of them, so one
    // stored value makes 3 at 83 and 84 but leaves 2 at 82; the token is read at all three
    // versions.
    for (const auto& [version, read] : {std::pair{82, false}, std::pair{83, true}, std::pair{84, true}}) {
        CRingdownPulseResultsData stored = PulseResults(1, 1);
        const Bytes image = method_test::WithVersion(Store(stored), version);
        CRingdownPulseResultsData loaded = PulseResults(0, 2);
        Load(loaded, image);
        EXPECT_EQ(loaded.lstLabelledValues.GetCount(), read ? 3 : 2) << version;
        EXPECT_EQ(loaded.lstTokens.GetCount(), 1) << version;
    }
}

TEST(CRDSResultRecords, AssignmentReplacesOwnedElements) {
    CRingdownPulseResultsData target = PulseResults(5, 0);
    const CRingdownPulseResultsData source = PulseResults(2, 1);
    // The five tokens of the target give way to copies of the two in the source. The head pointers
    // must differ, because a shared element would have two owners.
    target = source;
    EXPECT_EQ(target.lstTokens.GetCount(), 2);
    EXPECT_EQ(target.lstLabelledValues.GetCount(), 1);
    EXPECT_NE(target.lstTokens.GetHead(), source.lstTokens.GetHead());
    target.lstTokens.GetHead()->lstValues.AddTail(9.0);
    EXPECT_EQ(source.lstTokens.GetHead()->lstValues.GetCount(), 2);
    // Loading appends (callers load into a cleaned-up record); texts are replaced.
    Load(target, Store(*std::make_unique<CRingdownPulseResultsData>(source)));
    // Two tokens held plus two loaded make four, while the text array keeps one entry instead of
    // growing to two.
    EXPECT_EQ(target.lstTokens.GetCount(), 4);
    EXPECT_EQ(target.astrTexts.GetSize(), 1);
}

} // namespace
