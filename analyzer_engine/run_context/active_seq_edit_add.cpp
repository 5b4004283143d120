// Adding rows to the loaded sequence, at its end (Normal) or ahead of every
// waiting row (High).
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/active_seq_handler.h"
#include "analyzer_engine/run_context/active_seq_support.h"

namespace {

constexpr UINT kInvalidData = 126;
constexpr UINT kTooManyRows = 2936;
constexpr UINT kEmptyVialName = 2392;
// Vial number under SI_ATLINE_AS for rows that are neither QC samples nor check standards.
constexpr int kAtLineOther = -99;

using Row = CTOCActiveSequenceRow;

bool IsEmptyVial(const Row* row) {
    return row != nullptr && row->smplType == SMPL_TYPE_EMPTY;
}

bool IsStandardOrBlank(const Row* row) {
    return row != nullptr && (row->smplType == SMPL_TYPE_STANDARD || row->smplType == SMPL_TYPE_REAGENT_BLANK);
}

// Where a High-priority row goes: before the first row that waits, never
// before an empty vial (it belongs to the sample before it) and never into a
// calibration or SST group in progress; null to append.
POSITION HighInsertionPoint(const CActiveSeqHandler::RowList& rows, int current, auto&& hasRun) {
    POSITION position = rows.GetHeadPosition();
    const Row* previous = nullptr;
    while (position != nullptr) {
        const Row* row = rows.GetAt(position);
        // GetNext moves the position it is given, so a second variable keeps the current row
        // available as a possible insertion point.
        POSITION next = position;
        rows.GetNext(next);
        // Rows that are already High are passed over as well, so High rows keep the order in which
        // they were added. With row 2 current and row 3 High, a new High row goes in before row 4.
        if (row == nullptr || hasRun(*row) || IsEmptyVial(row) || row->nSmplPriority == PRIORITY_HIGH) {
            previous = row;
            position = next;
            continue;
        }
        // Only the row due next, number 4 when row 3 is current, can hold the insertion back for
        // its group. A blank counts as calibration here only if its source is not 2 and a standard
        // stands right before it.
        if (row->nSeqRowID == current + 1) {
            const bool calibration =
                row->smplType == SMPL_TYPE_STANDARD ||
                (row->smplType == SMPL_TYPE_REAGENT_BLANK && row->usRgntBlankSource != 2 && previous != nullptr &&
                 previous->smplType == SMPL_TYPE_STANDARD);
            if (calibration || active_seq::IsSSTRow(row)) {
                // The rest of the group in progress runs first.
                do {
                    // Steps over the row due next without a further test, then on while the rows
                    // still belong to the group. In an SST group only the benzoquinone and sucrose
                    // rows continue it, so the first row of a following group ends the walk.
                    previous = rows.GetAt(position);
                    rows.GetNext(position);
                } while (position != nullptr &&
                         (calibration ? IsStandardOrBlank(rows.GetAt(position))
                                      : rows.GetAt(position)->smplType == SMPL_TYPE_SST_BENZOQUINONE ||
                                            rows.GetAt(position)->smplType == SMPL_TYPE_SST_SUCROSE));
                // The position has already moved past the group. The row found there goes through
                // the same tests again, as it may be High or an empty vial.
                continue;
            }
        }
        return position;
    }
    return nullptr;
}

// Builds the vial that takes up the automatic dilution of a sample, one place after it: sample
// vial 12 gives 13. The sample must already have its final vial number. Zero replicates keep the
// cursor from ever handing the row out. The caller takes ownership.
Row* MakeEmptyVial(const Row& sample, SmplPriority priority) {
    auto* empty = new Row;
    empty->smplType = SMPL_TYPE_EMPTY;
    empty->strSmplID = TOCGenUtil::LoadStringW(kEmptyVialName);
    empty->nVialNum = sample.nVialNum + 1;
    empty->nDilutionFactor = 0;
    empty->usReps = 0;
    empty->nSmplPriority = priority;
    empty->strCustID = sample.strCustID;
    empty->strComments = sample.strComments;
    empty->anaMode = sample.anaMode;
    return empty;
}

// How many rows the request adds to the count of the held sequence.
int QuickCount(const CActiveSeqHandler::RowList& rows) {
    int count = 0;
    for (POSITION position = rows.GetHeadPosition(); position != nullptr;) {
        const Row* row = rows.GetNext(position);
        if (row != nullptr) {
            // One SST row is expanded into three rows, so two samples and one SST row count as 5.
            // The empty vials added for dilution are left out, just as GetTotalSamples leaves them
            // out of the held sequence.
            count += row->smplType == SMPL_TYPE_SST ? 3 : 1;
        }
    }
    return count;
}

} // namespace

// Under SI_ATLINE_AS the vial follows from the sample type alone and the offset is ignored. With
// other devices the row's vial is shifted by the offset, so vial 10 with offset 2 becomes 12, and
// a reagent blank gets 0.
void CActiveSeqHandler::RearrangeVialNumber(CTOCActiveSequenceRow& row, int offset, const TOCConfigStruct& config) {
    if (config.siActvIntroDevice == SI_ATLINE_AS) {
        // The arithmetic relies on the type values being consecutive: SMPL_TYPE_QC1 gives 2004 and
        // the next type 2005, while the check standards start at 2001.
        if (row.smplType >= SMPL_TYPE_QC1 && row.smplType <= SMPL_TYPE_QC4) {
            row.nVialNum = 2004 + (row.smplType - SMPL_TYPE_QC1);
        } else if (row.smplType >= SMPL_TYPE_CHKSTD1 && row.smplType <= SMPL_TYPE_CHKSTD1 + 2) {
            row.nVialNum = 2001 + (row.smplType - SMPL_TYPE_CHKSTD1);
        } else {
            row.nVialNum = kAtLineOther;
        }
    } else if (row.smplType == SMPL_TYPE_REAGENT_BLANK) {
        row.nVialNum = 0;
    } else if (row.nVialNum != 0) {
        // A row without a vial (solids) keeps none.
        row.nVialNum += offset;
    }
}

// Turns one requested row into the rows it needs and places them in `edited`, which owns them;
// `made` only lists them for the later vial check. `vialOffset` carries over between calls. Three
// samples that all start at vial 5, the second with automatic dilution, get 5, then 6 with empty
// vial 7, then 8.
void CActiveSeqHandler::InsertAddedRow(CTOCActiveSequence& edited, const CTOCActiveSequenceRow& added,
                                       SmplPriority priority, const CTOCActiveSequenceRow* cursorRow,
                                       const TOCConfigStruct& config, active_seq::MethodCache& methods,
                                       int& vialOffset, RowList& made) {
    TOCMethodStruct defaults;
    defaults.Initialize(static_cast<TOCOxidationMode>(CTOCHardwareResource::GetOxidationMode()));
    int code = 0;
    CString ignored;
    const TOCMethodStruct* found = methods.Find(added.strPrimaryMthNm, code, ignored);
    // A method that cannot be read leaves its defaults; the row goes in all the same.
    const TOCMethodStruct& method = found != nullptr ? *found : defaults;
    const int current = cursorRow != nullptr ? cursorRow->nSeqRowID : 0;
    RowList& rows = edited.lstRows;
    // Looked up once per requested row. Inserting each new row before this same position keeps the
    // rows of a group in order.
    const POSITION before = priority == PRIORITY_HIGH
                                ? HighInsertionPoint(rows, current, [current](const Row& row) {
                                      return HasRun(row, current);
                                  })
                                : nullptr;
    const auto place = [&](Row* row) {
        made.AddTail(row);
        return before != nullptr ? rows.InsertBefore(before, row) : rows.AddTail(row);
    };

    if (added.smplType == SMPL_TYPE_SST) {
        // The group's three vials follow the row's own (spread) vial.
        CTOCActiveSequence group;
        BuildCounters counters;
        // One below the row's shifted vial: vial 10 with offset 2 gives 11. A row without a vial
        // starts from -1.
        counters.vial = (added.nVialNum != 0 ? added.nVialNum + vialOffset : 0) - 1;
        BreakingRowsForSSTSamples(group, added, method, counters, priority == PRIORITY_HIGH ? 1 : 0);
        // Moves the rows out of the temporary group, so that they belong to `edited` alone.
        while (!group.lstRows.IsEmpty()) {
            place(group.lstRows.RemoveHead());
        }
        vialOffset += added.nVialNum != 0 ? 3 : 0;
    } else {
        // A copy, because the requested row stays with the caller.
        auto* row = new Row(added);
        row->nSmplPriority = priority;
        row->anaMode = method.amActive;
        row->nDilutionFactor = method.bPreProcSmplDilution == 1 ? method.usPreProcDF : 0;
        // Has to come before MakeEmptyVial, which derives its own vial number from this one.
        RearrangeVialNumber(*row, vialOffset, config);
        const POSITION position = place(row);
        const bool automatic = row->smplType == SMPL_TYPE_SAMPLE && method.bPreProcSmplDilution == 1 &&
                               method.preProcDilutionType == PREPROC_DILUTION_AUTOMATIC;
        if (automatic) {
            Row* empty = MakeEmptyVial(*row, priority);
            made.AddTail(empty);
            rows.InsertAfter(position, empty);
        }
        // The offset grows only by vials really taken: two for a sample with its empty vial, one
        // for another row with a vial, none for a row at vial 0 or under SI_ATLINE_AS.
        const bool spread = config.siActvIntroDevice != SI_ATLINE_AS && row->nVialNum != 0;
        vialOffset += spread ? (automatic ? 2 : 1) : 0;
    }
    // Done after each requested row, because the next High insertion looks for the row numbered
    // one above the current.
    Renumber(rows);
}

// Builds the edited copy first, then checks it, and stores it only if no check failed. The lock is
// held throughout, so the cursor cannot move between the copy and the store. GetTotalSamples takes
// the same lock again on this thread, so the lock has to be recursive.
int CActiveSeqHandler::UpdateActiveSeq(const RowList* rows, CTOCActiveSequence* out, SmplPriority priority,
                                       CString& error) {
    CSingleLock lock(&m_csSeqLock, TRUE);
    if (rows == nullptr) {
        error = TOCGenUtil::LoadStringW(kInvalidData);
        return -1;
    }
    error.Empty();
    TOCConfigStruct config;
    active_seq::ActiveConfig(config);
    CTOCActiveSequence edited(*m_pActiveSequence);
    // Has to run before the first insertion, since CursorRowIn matches rows by their place in the
    // list.
    const CTOCActiveSequenceRow* cursorRow = CursorRowIn(edited);
    active_seq::MethodCache methods;
    int vialOffset = 0;
    RowList made;
    for (POSITION position = rows->GetHeadPosition(); position != nullptr;) {
        const CTOCActiveSequenceRow* added = rows->GetNext(position);
        if (added != nullptr) {
            InsertAddedRow(edited, *added, priority, cursorRow, config, methods, vialOffset, made);
        }
    }

    // The checks see the vials the rows took, not the start vial they came with.
    int checked = CheckForOverlappingVialPosition(&made, error);
    // Empties the list only; the rows themselves belong to `edited`.
    made.RemoveAll();
    CTOCSequence converted;
    if (ConvertActvSequenceRowListToEdtSequence(rows, &converted) != 0) {
        error = TOCGenUtil::LoadStringW(kInvalidData);
        return -1;
    }
    // Checks the requested rows in their stored form. A failure is noted without returning, so the
    // remaining checks still run.
    if (CheckPreLoadSanity(&converted, 1, 1, error) < 0) {
        checked = -1;
    }
    // The limit is on the whole sequence, not on the rows of one request.
    if (GetTotalSamples() + QuickCount(*rows) > kMaxActiveRows) {
        // The held sequence is still unedited at this point, so its total plus the request counts
        // no added row twice. Reaching the limit exactly is allowed.
        active_seq::AddOnce(error, active_seq::Text(kTooManyRows, kMaxActiveRows));
        checked = -1;
    }
    if (checked < 0) {
        return -1;
    }
    if (out != nullptr) {
        *out = *m_pActiveSequence;
    }
    return StoreEdited(edited, cursorRow, out, error);
}
