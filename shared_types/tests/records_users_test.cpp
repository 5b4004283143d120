/*
 * Covers the stored form of user, group and audit policy records and of the lists that hold them.
 * Single records go through the shared helpers, while ExpectListRules applies one set of rules to
 * each of the three list classes. The list images are composed tag by tag, which fixes how the
 * archive names classes and marks null entries. Two plain structures are checked for their
 * starting values only.
 */
#include "shared_types/records/users.h"
#include "shared_types/records/users_structs.h"

#include "image_parts.h"
#include "record_test_support.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

namespace {

using namespace record_test;

void FillUser(CTOCLocalUser& r, Filler& f) {
    f(r.m_strUserID, r.m_strPassword, r.m_strGroupID, r.m_bEnabled, r.m_bMustChangePassword);
}
void FillGroup(CTOCLocalGroup& r, Filler& f) {
    f(r.m_strGroupID, r.m_strDescription, r.m_dwPermissionMask);
}
void FillPolicy(CTOCLocalAuditPolicy& r, Filler& f) {
    f(r.m_strPolicyName, r.m_strDescription, r.m_dwAuditBitMask, r.m_nAuditLevel);
}

// Only the id and the enabled flag are set. The other texts stay empty and m_bMustChangePassword
// stays 0, which the expected list image relies on. The user is allocated on the heap because the
// list holds pointers.
CTOCLocalUser* NewUser(const char16_t* id, BOOL enabled) {
    auto* user = new CTOCLocalUser;
    user->m_strUserID = id;
    user->m_bEnabled = enabled;
    return user;
}

TEST(UserRecords, StoreLoadAndCopyEveryField) {
    ExpectRecordBasics<CTOCLocalUser>(FillUser);
    ExpectRecordBasics<CTOCLocalGroup>(FillGroup);
    ExpectRecordBasics<CTOCLocalAuditPolicy>(FillPolicy);
}

TEST(UserRecords, FreshRecordsAndInitialize) {
    CTOCLocalUser user;
    EXPECT_EQ(Store(user), ImageWriter()(INT(84), CString(), CString(), CString(), INT(0), INT(0)).Take())
        << "a new user is disabled";
    CTOCLocalGroup group;
    EXPECT_EQ(Store(group), ImageWriter()(INT(84), CString(), CString(), DWORD(0)).Take());
    CTOCLocalAuditPolicy policy;
    EXPECT_EQ(Store(policy), ImageWriter()(INT(84), CString(), CString(), DWORD(0), INT(1)).Take());

    Filler f(1);
    FillPolicy(policy, f);
    policy.Initialize();
    CTOCLocalAuditPolicy fresh;
    EXPECT_EQ(Store(policy), Store(fresh));
}

TEST(UserRecords, PasswordFieldCarriesAnyTextUnchanged) {
    CTOCLocalUser user;
    // The text mixes dollar signs, quotes, a semicolon, a backslash and two characters outside
    // ASCII, so escaping or a conversion to a narrower character set would show up as a
    // difference.
    user.m_strPassword = _T("$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$\u00e4\u20ac \"';\\");
    CTOCLocalUser loaded;
    Load(loaded, Store(user));
    EXPECT_EQ(loaded.m_strPassword, user.m_strPassword);
}

TEST(UserRecords, AuditLevelArrivedWithVersion20) {
    ExpectVersionRules<CTOCLocalAuditPolicy>(FillPolicy,
                                             {FALLBACK_RULE(CTOCLocalAuditPolicy, 20, m_nAuditLevel, 1)});
    // Older files compared the version unsigned: a negative one reads the level.
    CTOCLocalAuditPolicy negative;
    // Read as unsigned, -1 becomes 4294967295, which is not below 20, so the stored level 3 is
    // used. A signed comparison would take the image for an old one and give the fallback 1.
    Load(negative, ImageWriter()(INT(-1), CString(), CString(), DWORD(5), INT(3)).Take());
    EXPECT_EQ(negative.m_nAuditLevel, 3);
}

TEST(UserRecords, ListImageNamesTheClassOnceAndReplacesWhatWasHeld) {
    CTOCLocalUsersHeader users;
    users.m_list.AddTail(NewUser(u"ann", TRUE));
    users.m_list.AddTail(NewUser(u"bob", FALSE));
    users.m_list.AddTail(NewUser(u"cy", TRUE));

    ImageWriter expected;
    // The list writes its own version and a count, then for each entry a class tag followed by the
    // entry's version and fields. The first tag spells out the class name; the later ones carry
    // index 1, the place of that class in the archive's table.
    expected(INT(84), WORD(3));
    NewClassTag(expected, "CTOCLocalUser");
    expected(INT(84), CString(u"ann"), CString(), CString(), INT(1), INT(0));
    ClassIndexTag(expected, 1)(INT(84), CString(u"bob"), CString(), CString(), INT(0), INT(0));
    ClassIndexTag(expected, 1)(INT(84), CString(u"cy"), CString(), CString(), INT(1), INT(0));
    const Bytes image = expected.Take();
    ASSERT_EQ(Store(users), image);

    CTOCLocalUsersHeader loaded;
    // This entry has to disappear: the count after loading is 3 and not 4, and the head is
    // \"ann\".
    loaded.m_list.AddTail(NewUser(u"old", TRUE));
    Load(loaded, image);
    ASSERT_EQ(loaded.m_list.GetCount(), 3);
    EXPECT_EQ(loaded.m_list.GetHead()->m_strUserID, CString(u"ann"));
    EXPECT_EQ(loaded.m_list.GetTail()->m_strUserID, CString(u"cy"));
    EXPECT_EQ(Store(loaded), image);
}

template <class H> void ExpectListRules() {
    using Element = std::remove_pointer_t<decltype(std::declval<H&>().m_list.GetHead())>;
    SCOPED_TRACE(H::GetThisClass()->m_lpszClassName);
    H empty;
    EXPECT_TRUE(empty.ValidateData());
    const Bytes emptyImage = ImageWriter()(INT(84), WORD(0)).Take();
    EXPECT_EQ(Store(empty), emptyImage);
    H loadedEmpty;
    Load(loadedEmpty, emptyImage);
    EXPECT_TRUE(loadedEmpty.m_list.IsEmpty());

    // A null entry is refused after the whole list is read; what was read stays.
    H withNull;
    EXPECT_THROW(Load(withNull, ImageWriter()(INT(84), WORD(1), WORD(0)).Take()), CArchiveException);
    EXPECT_EQ(withNull.m_list.GetCount(), 1);
    EXPECT_FALSE(withNull.ValidateData());
    H copyOfDamaged(withNull);
    EXPECT_TRUE(copyOfDamaged.m_list.IsEmpty()) << "a null entry is skipped when copying";

    H source;
    source.m_list.AddTail(new Element);
    source.m_list.AddTail(new Element);
    H target;
    // The target starts with one entry of its own, so a count of 2 after the assignment shows
    // replacement; appending would give 3.
    target.m_list.AddTail(new Element);
    target = source;
    ASSERT_EQ(target.m_list.GetCount(), 2);
    EXPECT_NE(target.m_list.GetHead(), source.m_list.GetHead()) << "elements are never shared";
    EXPECT_EQ(Store(target), Store(source));
    H copied(source);
    EXPECT_NE(copied.m_list.GetTail(), source.m_list.GetTail());
    EXPECT_EQ(Store(copied), Store(source));

    // Cuts the image at each length from 0 up to one byte short, so an end inside the version, the
    // count, a class tag or an entry must raise the archive exception.
    const Bytes image = Store(source);
    for (std::size_t length = 0; length < image.size(); ++length) {
        H truncated;
        EXPECT_THROW(Load(truncated, Bytes(image.begin(), image.begin() + static_cast<long>(length))),
                     CArchiveException);
    }
}

TEST(UserRecords, ListsValidateCopyDeeplyAndRefuseNullEntries) {
    ExpectListRules<CTOCLocalUsersHeader>();
    ExpectListRules<CTOCLocalGroupHeader>();
    ExpectListRules<CTOCLocalAuditPolicyHeader>();
}

TEST(UserRecords, ListRefusesElementsOfAnotherClass) {
    CTOCLocalGroupHeader groups;
    // The entry is essential. An empty list of groups has the same image as an empty list of
    // users, version and zero count, and would load without complaint; the class shows only in the
    // tag of the first entry.
    groups.m_list.AddTail(new CTOCLocalGroup);
    CTOCLocalUsersHeader users;
    EXPECT_THROW(Load(users, Store(groups)), CArchiveException);
}

TEST(UserRecords, PlainUserStructureDefaults) {
    // Taken before the structure is built, so its time can't be earlier. The two times in the
    // structure must also be equal to each other.
    const COleDateTime before = COleDateTime::GetCurrentTime();
    TOCUserStruct user;
    EXPECT_EQ(user.m_nValue1, 1);
    EXPECT_EQ(user.m_nValue2, 0);
    EXPECT_EQ(user.m_nValue3, 1);
    EXPECT_GE(user.m_dtTime1, before);
    EXPECT_EQ(user.m_dtTime1, user.m_dtTime2);
    TOCAdtLogStruct entry;
    EXPECT_EQ(entry.m_dtDateTime, COleDateTime(0.0));
    // The value 0.0 is a real date for COleDateTime, 30 December 1899, so the status is checked
    // separately to tell it from a null or invalid time.
    EXPECT_EQ(entry.m_dtDateTime.GetStatus(), COleDateTime::valid);
}

} // namespace
