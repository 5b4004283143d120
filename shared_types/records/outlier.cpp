/*
 * Keeps candidate replicate subsets with their deviations and picks the one with the least spread.
 * Each combination owns its array of numbers, and the header owns heap copies of the combinations,
 * so copying either type is deep. AddCombination fills the list, GetBestCombination scans it and
 * copies the winner out, and Cleanup releases everything. A combination that has been cleaned up
 * has no array until it is assigned to.
 */
#include "shared_types/records/outlier.h"

#include <cmath>

// The array exists from the start, though empty, so SetCombination works on a new object.
CTOCOutlierCombination::CTOCOutlierCombination()
    : fStdDev(0.0f), fRelStdDev(0.0f), m_pReplicateNumbers(std::make_unique<CArray<int, int>>()) {}

CTOCOutlierCombination::CTOCOutlierCombination(unsigned short count, int* numbers, float stdDev,
                                               float relStdDev)
    : fStdDev(stdDev), fRelStdDev(relStdDev), m_pReplicateNumbers(std::make_unique<CArray<int, int>>()) {
    for (unsigned short i = 0; i < count; ++i) {
        m_pReplicateNumbers->Add(numbers != nullptr ? numbers[i] : 0);
    }
}

// A source without an array yields a copy with an empty one, so the copy accepts SetCombination
// even where the source would return -1.
CTOCOutlierCombination::CTOCOutlierCombination(const CTOCOutlierCombination& other)
    : CObject(other), fStdDev(other.fStdDev), fRelStdDev(other.fRelStdDev),
      m_pReplicateNumbers(std::make_unique<CArray<int, int>>()) {
    if (other.m_pReplicateNumbers != nullptr) {
        m_pReplicateNumbers->Copy(*other.m_pReplicateNumbers);
    }
}

CTOCOutlierCombination& CTOCOutlierCombination::operator=(const CTOCOutlierCombination& other) {
    // Without this test, self-assignment would release the numbers before they could be copied.
    if (this != &other) {
        Cleanup();
        m_pReplicateNumbers = std::make_unique<CArray<int, int>>();
        if (other.m_pReplicateNumbers != nullptr) {
            m_pReplicateNumbers->Copy(*other.m_pReplicateNumbers);
        }
        // Has to follow Cleanup, which sets both figures to 0.
        fStdDev = other.fStdDev;
        fRelStdDev = other.fRelStdDev;
    }
    return *this;
}

CTOCOutlierCombination::~CTOCOutlierCombination() = default;

int CTOCOutlierCombination::SetCombination(unsigned short count, int* numbers, float stdDev,
                                           float relStdDev) {
    if (m_pReplicateNumbers == nullptr) {
        return -1;
    }
    m_pReplicateNumbers->RemoveAll();
    fStdDev = stdDev;
    fRelStdDev = relStdDev;
    // Null numbers leave the array empty whatever the count; the constructor would add that many
    // zeros instead.
    for (unsigned short i = 0; numbers != nullptr && i < count; ++i) {
        m_pReplicateNumbers->Add(numbers[i]);
    }
    return 0;
}

void CTOCOutlierCombination::Cleanup() {
    fStdDev = 0.0f;
    fRelStdDev = 0.0f;
    m_pReplicateNumbers.reset();
}

CTOCOutlierCombinationHeader::CTOCOutlierCombinationHeader() = default;

CTOCOutlierCombinationHeader::CTOCOutlierCombinationHeader(const CTOCOutlierCombinationHeader& other)
    : CObject(other) {
    AppendCopies(other);
}

CTOCOutlierCombinationHeader&
CTOCOutlierCombinationHeader::operator=(const CTOCOutlierCombinationHeader& other) {
    if (this != &other) {
        Cleanup();
        AppendCopies(other);
    }
    return *this;
}

CTOCOutlierCombinationHeader::~CTOCOutlierCombinationHeader() {
    Cleanup();
}

void CTOCOutlierCombinationHeader::AppendCopies(const CTOCOutlierCombinationHeader& other) {
    // GetNext returns the current element and moves the position on, so the loop has no step of
    // its own. Null entries are dropped.
    for (POSITION position = other.m_lstCombinations.GetHeadPosition(); position != nullptr;) {
        if (const CTOCOutlierCombination* combination = other.m_lstCombinations.GetNext(position)) {
            m_lstCombinations.AddTail(new CTOCOutlierCombination(*combination));
        }
    }
}

void CTOCOutlierCombinationHeader::AddCombination(CTOCOutlierCombination combination) {
    // The list owns this heap copy until Cleanup; the caller's object stays independent.
    m_lstCombinations.AddTail(new CTOCOutlierCombination(combination));
}

int CTOCOutlierCombinationHeader::GetBestCombination(bool byRelStdDev, CTOCOutlierCombination& best) const {
    const auto figure = [byRelStdDev](const CTOCOutlierCombination& candidate) {
        return byRelStdDev ? candidate.fRelStdDev : candidate.fStdDev;
    };
    const CTOCOutlierCombination* winner = nullptr;
    for (POSITION position = m_lstCombinations.GetHeadPosition(); position != nullptr;) {
        const CTOCOutlierCombination* candidate = m_lstCombinations.GetNext(position);
        // A figure that is not a number (a failed calculation) says nothing about the spread.
        if (candidate == nullptr || !std::isfinite(figure(*candidate))) {
            continue;
        }
        // Strictly less, so the first of equals stays: figures 0.4, 0.2, 0.2 select the second
        // candidate.
        if (winner == nullptr || figure(*candidate) < figure(*winner)) {
            winner = candidate;
        }
    }
    // Copies the winner, so the result outlives the list. Assignment also gives a cleaned-up
    // target an array again.
    best = winner != nullptr ? *winner : CTOCOutlierCombination();
    return 0;
}

void CTOCOutlierCombinationHeader::Cleanup() {
    while (!m_lstCombinations.IsEmpty()) {
        // The list holds bare pointers and would not delete the objects itself. Each one leaves
        // the list before it is deleted, and the list can be filled again afterwards.
        delete m_lstCombinations.RemoveHead();
    }
}
