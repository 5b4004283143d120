/*
 * Holds system suitability results as a four-level tree: a header owns details, a detail owns
 * elements and an element owns replicates. Each level exchanges its own values first and then its
 * child list, so a whole tree is stored or loaded from the header. Copying and deletion also work
 * level by level, through the copy constructors and destructors of the entries.
 */
#include "shared_types/records/sst.h"

#include "shared_types/records/record_image.h"

IMPLEMENT_SERIAL(CTOCSSTSampleElementRepl, CObject, 1)
IMPLEMENT_SERIAL(CTOCSSTSampleElement, CObject, 1)
IMPLEMENT_SERIAL(CTOCSSTSampleDetail, CObject, 1)
IMPLEMENT_SERIAL(CTOCSSTSampleHeader, CObject, 1)

CTOCSSTSampleElementRepl::CTOCSSTSampleElementRepl() {
    Initialize();
}

CTOCSSTSampleElementRepl::CTOCSSTSampleElementRepl(const CTOCSSTSampleElementRepl& other) = default;

// Needs no self-assignment test because there is no list to release. It returns nothing, so
// assignments cannot be chained.
void CTOCSSTSampleElementRepl::operator=(const CTOCSSTSampleElementRepl& other) {
    m_dValue1 = other.m_dValue1;
    m_nValue2 = other.m_nValue2;
    m_dValue3 = other.m_dValue3;
    m_nValue4 = other.m_nValue4;
    m_strText5 = other.m_strText5;
}

CTOCSSTSampleElementRepl::~CTOCSSTSampleElementRepl() = default;

void CTOCSSTSampleElementRepl::Initialize() {
    m_dValue1 = 0.0;
    m_nValue2 = 0;
    m_dValue3 = 0.0;
    m_nValue4 = 0;
    m_strText5.Empty();
}

void CTOCSSTSampleElementRepl::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCSSTSampleElementRepl::Exchange(RecordImage& image) {
    image(m_dValue1, m_nValue2, m_dValue3, m_nValue4, m_strText5);
}

CTOCSSTSampleElement::CTOCSSTSampleElement() {
    Initialize();
}

// Starts with an empty list and leaves the work to the assignment, so the fields to copy are named
// in one place only.
CTOCSSTSampleElement::CTOCSSTSampleElement(const CTOCSSTSampleElement& other) : CObject() {
    *this = other;
}

void CTOCSSTSampleElement::operator=(const CTOCSSTSampleElement& other) {
    // CleanUp would otherwise destroy the replicates that are about to be copied.
    if (this == &other) {
        return;
    }
    CleanUp();
    m_dValue1 = other.m_dValue1;
    m_nValue2 = other.m_nValue2;
    m_nValue3 = other.m_nValue3;
    m_dValue4 = other.m_dValue4;
    m_dValue5 = other.m_dValue5;
    m_nValue6 = other.m_nValue6;
    owned_list::AppendCopies(m_listRepl, other.m_listRepl);
}

CTOCSSTSampleElement::~CTOCSSTSampleElement() {
    CleanUp();
}

// Resets the values but keeps the replicates; CleanUp does both. Note that m_nValue2 starts at 32,
// not 0.
void CTOCSSTSampleElement::Initialize() {
    m_dValue1 = 0.0;
    m_nValue2 = 32;
    m_nValue3 = 0;
    m_dValue4 = 0.0;
    m_dValue5 = 0.0;
    m_nValue6 = 0;
}

void CTOCSSTSampleElement::CleanUp() {
    Initialize();
    owned_list::DeleteAll(m_listRepl);
}

// The result depends on the replicate list alone; the six values are not checked.
int CTOCSSTSampleElement::ValidateData() const {
    return owned_list::HasNoNull(m_listRepl);
}

void CTOCSSTSampleElement::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

// The values precede the replicates in the archive. CleanUp is not called when loading, so the
// treatment of replicates already held is left to owned_list::Exchange.
void CTOCSSTSampleElement::Exchange(RecordImage& image) {
    image(m_dValue1, m_nValue2, m_nValue3, m_dValue4, m_dValue5, m_nValue6);
    owned_list::Exchange(image.Archive(), m_listRepl);
}

CTOCSSTSampleDetail::CTOCSSTSampleDetail() {
    Initialize();
}

CTOCSSTSampleDetail::CTOCSSTSampleDetail(const CTOCSSTSampleDetail& other) : CObject() {
    *this = other;
}

void CTOCSSTSampleDetail::operator=(const CTOCSSTSampleDetail& other) {
    if (this == &other) {
        return;
    }
    CleanUp();
    m_dValue1 = other.m_dValue1;
    m_nValue2 = other.m_nValue2;
    m_nValue3 = other.m_nValue3;
    owned_list::AppendCopies(m_listElements, other.m_listElements);
}

CTOCSSTSampleDetail::~CTOCSSTSampleDetail() {
    CleanUp();
}

// Here m_nValue3 starts at 1, while the field of the same name in an element starts at 0.
void CTOCSSTSampleDetail::Initialize() {
    m_dValue1 = 0.0;
    m_nValue2 = 32;
    m_nValue3 = 1;
}

// Deleting an element runs its destructor, which in turn deletes its replicates, so the whole
// branch is released.
void CTOCSSTSampleDetail::CleanUp() {
    Initialize();
    owned_list::DeleteAll(m_listElements);
}

int CTOCSSTSampleDetail::ValidateData() const {
    return owned_list::HasNoNull(m_listElements);
}

void CTOCSSTSampleDetail::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCSSTSampleDetail::Exchange(RecordImage& image) {
    image(m_dValue1, m_nValue2, m_nValue3);
    owned_list::Exchange(image.Archive(), m_listElements);
}

CTOCSSTSampleHeader::CTOCSSTSampleHeader() {
    Initialize();
}

CTOCSSTSampleHeader::CTOCSSTSampleHeader(const CTOCSSTSampleHeader& other) : CObject() {
    *this = other;
}

// Replaces the whole tree with duplicates, so pointers to details held before the assignment
// become invalid.
void CTOCSSTSampleHeader::operator=(const CTOCSSTSampleHeader& other) {
    if (this == &other) {
        return;
    }
    CleanUp();
    m_nValue1 = other.m_nValue1;
    m_nValue2 = other.m_nValue2;
    owned_list::AppendCopies(m_listDetails, other.m_listDetails);
}

CTOCSSTSampleHeader::~CTOCSSTSampleHeader() {
    CleanUp();
}

// Both defaults are non-zero, so a header after CleanUp reads 16 and 34 with no details.
void CTOCSSTSampleHeader::Initialize() {
    m_nValue1 = 16;
    m_nValue2 = 34;
}

void CTOCSSTSampleHeader::CleanUp() {
    Initialize();
    owned_list::DeleteAll(m_listDetails);
}

int CTOCSSTSampleHeader::ValidateData() const {
    return owned_list::HasNoNull(m_listDetails);
}

void CTOCSSTSampleHeader::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

// Both values must stay ahead of the details, since archives are read back in exactly this order.
void CTOCSSTSampleHeader::Exchange(RecordImage& image) {
    image(m_nValue1, m_nValue2);
    owned_list::Exchange(image.Archive(), m_listDetails);
}
