#pragma once

// Replicate outlier removal: candidate subsets of a sample's replicates with
// their figures of merit, and the search for the best one. Held in memory
// only: neither stored nor sent.
#include "platform/core/collections.h"
#include "platform/core/object.h"

#include <memory>

class CTOCOutlierCombination : public CObject {
public:
    CTOCOutlierCombination();
    // `count` numbers from `numbers`, or `count` zeros when it is null.
    CTOCOutlierCombination(unsigned short count, int* numbers, float fStdDev, float fRelStdDev);
    CTOCOutlierCombination(const CTOCOutlierCombination& other);
    // Cleanup, then a new array with a copy of the other's numbers.
    CTOCOutlierCombination& operator=(const CTOCOutlierCombination& other);
    ~CTOCOutlierCombination() override;

    // -1 (nothing changes) after Cleanup; else replaces the numbers and the
    // figures and returns 0.
    int SetCombination(unsigned short count, int* numbers, float fStdDev, float fRelStdDev);
    // Both figures 0; releases the array until the next assignment.
    void Cleanup();

    // Null after Cleanup.
    const CArray<int, int>* GetReplicateNumbers() const { return m_pReplicateNumbers.get(); }

    float fStdDev;
    float fRelStdDev; // a fraction, not percent

private:
    std::unique_ptr<CArray<int, int>> m_pReplicateNumbers;
};

class CTOCOutlierCombinationHeader : public CObject {
public:
    CTOCOutlierCombinationHeader();
    CTOCOutlierCombinationHeader(const CTOCOutlierCombinationHeader& other);
    CTOCOutlierCombinationHeader& operator=(const CTOCOutlierCombinationHeader& other);
    ~CTOCOutlierCombinationHeader() override;

    // Appends a copy.
    void AddCombination(CTOCOutlierCombination combination);
    // The candidate with the lowest relative standard deviation (byRelStdDev)
    // or standard deviation, the earlier of equal ones. A candidate whose
    // figure is not a finite number never wins; without any candidate `best`
    // gets no numbers and figures 0. Returns 0.
    int GetBestCombination(bool byRelStdDev, CTOCOutlierCombination& best) const;
    void Cleanup();

    const CList<CTOCOutlierCombination*, CTOCOutlierCombination*>& GetCombinations() const {
        return m_lstCombinations;
    }

private:
    void AppendCopies(const CTOCOutlierCombinationHeader& other);

    CList<CTOCOutlierCombination*, CTOCOutlierCombination*> m_lstCombinations;
};
