#pragma once

// The active sequence: the expanded, numbered copy of a stored sequence that
// a run works through. The handler builds it from a stored sequence and its
// methods, checks a sequence before it is loaded, keeps the copy in
// LocalRecords ("ActiveSeq.seq") and hands out its rows one replicate at a
// time through a cursor that both state machines share.
#include <memory>

#include "local_records/records/method_service.h"
#include "platform/core/array.h"
#include "platform/core/cstring.h"
#include "platform/core/list.h"
#include "platform/os/critical_section.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/outlier.h"
#include "shared_types/records/result.h"
#include "shared_types/records/sequence.h"

class CTOCSmplResultsHeader;
namespace active_seq {
class MethodCache;
}

// The vial numbers of the automatically prepared standards of one
// calibration curve; owned by the caller, which empties it before use.
struct CalibAutoGenerationInfo {
    CArray<int, int> arrVials;
};

class CActiveSeqHandler {
public:
    using MethodKeyInfoList = CMethodService::MethodKeyInfoList;
    using RowList = OwnedList<CTOCActiveSequenceRow>;

    // More active rows than this are never loaded.
    static constexpr int kMaxActiveRows = 200;

    // Created once, also under concurrent first calls.
    static CActiveSeqHandler* GetInstance();
    static void Release();

    // ---- holder and cursor ----
    // The cursor back to rest: the next row handed out is the first.
    void Initialize();
    // Restores the stored copy; the service's code (-15 when none is stored).
    // A stored copy that cannot be read leaves the held sequence unchanged.
    int LoadActiveSeq();
    // Deletes the stored copy and empties the held sequence; 0 or the
    // service's code (-1 without the service).
    int UnloadActiveSeq(CString user, CString& error);
    CTOCActiveSequence* GetActiveSequence() const { return m_pActiveSequence; }
    // The held sequence becomes a copy of `sequence` (empty for null) and the
    // cursor returns to rest. The held record itself stays, so a pointer from
    // GetActiveSequence never dangles.
    void SetActiveSequence(const CTOCActiveSequence* sequence);
    // Where the cursor stands; null at rest.
    POSITION GetSM1SeqPos() const;
    // Copies the cursor row into `row`: 0, or -1 when the cursor is at rest.
    int GetCurrentSampleRow(CTOCActiveSequenceRow& row) const;
    // Copies the next row to run into `row` with its replicate number: 0; -1
    // for an empty sequence; -2 at the end (the next call starts at the head).
    int GetSampleRowAndReplToProcess(CTOCActiveSequenceRow& row, int& replicate);
    // Back from the third row of an SST group to its first, under the lock,
    // never before the group's first row nor the counter below 0.
    void SetToSSTSampleHead();
    // The status record's sample and replicate counters to 0; the cursor stays.
    int ResetCounters();
    // The cursor row is handed out again from replicate 1.
    int ResetCurrentSmplReplCtr();
    int GetLastReplicateSent() const;
    // The rows that are not empty dilution vials.
    int GetTotalSamples() const;
    // True when the cursor has no row left to hand out: its row has handed
    // out every replicate and no row that runs follows it (also at rest).
    // The end of a sample asks it to tell the last sample of the run.
    bool IsLastSample() const;
    // Appends the vials of Std#1 and the later standards of its curve; 0, or
    // -1 when the row is not Std#1 or the curve has no last standard.
    int GetCalibAutoGenerationInfo(const CTOCActiveSequenceRow* row, CalibAutoGenerationInfo* info) const;

    // ---- build ----
    // Loads the stored sequence, checks it, expands it and stores it as the
    // active sequence; `out` receives a copy. The first failing code; on
    // failure the held sequence is unchanged.
    int CreateActiveSeq(CString name, CTOCActiveSequence* out, CString& error);

    // ---- changing the loaded sequence ----
    // Adds copies of the rows at the end (Normal) or ahead of every waiting
    // row (High), spreading their vials, and stores the result; `out`
    // receives a copy. The store's code; -1 when refused (held sequence and
    // `out` untouched).
    int UpdateActiveSeq(const RowList* rows, CTOCActiveSequence* out, SmplPriority priority, CString& error);
    // Removes the rows (by number) with the groups they belong to; each list
    // row receives the content it had. The store's code; 777 when a row has
    // run or is running, -1 for other refusals (held sequence unchanged,
    // `out` holds its copy).
    int RemoveAndUpdateActiveSeq(RowList* rows, CTOCActiveSequence* out, CString& error);
    // The rows as a stored sequence under the held sequence's header; 0, or
    // -1 for a null argument.
    int ConvertActvSequenceRowListToEdtSequence(const RowList* rows, CTOCSequence* out) const;

    // ---- pre-load checks ----
    // 0 when every check passed, else -1 with every failure in `error`.
    int CheckPreLoadSanity(const CTOCSequence* sequence, int skipCalibration, int quickCount, CString& error);
    // -1 when the range of the new rows' vials covers the vial of an
    // automatically prepared standard of the held sequence.
    int CheckForOverlappingVialPosition(const RowList* rows, CString& error);
    int DoesActiveSequenceContainTNbRows(bool& contains, CString& error);
    // How many active rows a stored row becomes (an upper bound for a
    // calibration row, added to `count`); 0, or -1 when its method cannot be read.
    // `methods`, when given, serves the method reads of one whole check.
    int CountActiveSeqRowForSeqRow(const CTOCSequenceRow* row, MethodKeyInfoList* keys, int& count,
                                   CString& error, active_seq::MethodCache* methods = nullptr);
    static bool DoesMethodCalUseReagentWater(const TOCMethodStruct* method);
    // A solids-with-CRDS mode needs the Solids introduction with the CRDS
    // option, and that introduction needs a solids mode; 0 or -1.
    int CheckPreLoadSanityForSolidsCRDSMode(const TOCConfigStruct& config, MethodKeyInfoList& keys,
                                            const CString& name, CString& error);
    // The configured syringe size in microlitres; 0 for an unlisted size or
    // without an active configuration.
    int GetSyringeSize() const;

    // ---- state of the running sample, kept for the result calculation ----
    // The evaluated outlier combinations of the running sample.
    CTOCOutlierCombinationHeader m_OutlierCombinationHeader;
    // Copies of the results of the RW, benzoquinone and sucrose samples of
    // the current SST group: the results themselves pass to the result
    // holder, which may free them before the group is judged.
    std::unique_ptr<CTOCSmplResultsHeader> m_pSSTRWResult;
    std::unique_ptr<CTOCSmplResultsHeader> m_pSSTBenzoquinoneResult;
    std::unique_ptr<CTOCSmplResultsHeader> m_pSSTSucroseResult;

    CActiveSeqHandler(const CActiveSeqHandler&) = delete;
    CActiveSeqHandler& operator=(const CActiveSeqHandler&) = delete;

private:
    friend class ActiveSeqTestAccess;

    CActiveSeqHandler();
    ~CActiveSeqHandler();

    // The three counters one build runs over the whole sequence.
    struct BuildCounters {
        int row = 0;     // last nSeqRowID given
        int vial = 0;    // last ordinary vial given
        int stdSlot = 0; // XYZ standard positions S1 to S12 used
    };

    // ---- cursor steps (under m_csSeqLock) ----
    int HandOutNewRow(CTOCActiveSequenceRow& row, int& replicate);
    // Moves the cursor on, past one empty-vial row and rows without
    // replicates; false at the end of the list.
    bool AdvanceCursor();
    // The held sequence becomes a copy of `sequence` (empty for null) and
    // the cursor returns to rest.
    void ReplaceActiveSequence(const CTOCActiveSequence* sequence);
    static void PublishChangeStamp(int stamp);

    // ---- build steps ----
    // Both fail, naming the row, when a row's method cannot be read.
    int ConvertToActiveSequence(const CTOCSequence& stored, CTOCActiveSequence& active,
                                active_seq::MethodCache& methods, CString& error);
    int OrganizeActiveSeq(CTOCActiveSequence& active, const TOCConfigStruct& config,
                          active_seq::MethodCache& methods, CString& error);
    int ExpandRow(CTOCActiveSequence& target, const CTOCActiveSequenceRow& source,
                  const TOCMethodStruct& method, const TOCConfigStruct& config, BuildCounters& counters,
                  CString& error);
    void AppendSampleRows(CTOCActiveSequence& target, const CTOCActiveSequenceRow& source,
                          const TOCMethodStruct& method, BuildCounters& counters);
    void AppendReagentBlankRow(CTOCActiveSequence& target, const CTOCActiveSequenceRow& source,
                               const TOCMethodStruct& method, BuildCounters& counters);
    void AppendCleanUpRow(CTOCActiveSequence& target, const CTOCActiveSequenceRow& source,
                          const TOCMethodStruct& method, const TOCConfigStruct& config,
                          BuildCounters& counters);
    int AppendCalibrationBlocks(CTOCActiveSequence& target, const CTOCActiveSequenceRow& source,
                                const TOCMethodStruct& method, const TOCConfigStruct& config,
                                BuildCounters& counters, CString& error);

    // ---- generated rows ----
    int CreatingStandardRowsForCalibration(CTOCActiveSequence& target, const TOCMethodStruct& method,
                                           PrimaryAnalysisMode primary, AnalysisMode rowMode,
                                           const TOCConfigStruct& config, BuildCounters& counters,
                                           CString& error, const CTOCActiveSequenceRow& source, int first,
                                           int last);
    void CreatingRowsForQC(CTOCActiveSequence& target, const TOCMethodStruct& method,
                           const CTOCActiveSequenceRow& source, SmplType type, const TOCConfigStruct& config,
                           BuildCounters& counters);
    void CreatingRowsForChkStd(CTOCActiveSequence& target, const TOCMethodStruct& method,
                               const CTOCActiveSequenceRow& source, SmplType type,
                               const TOCConfigStruct& config, BuildCounters& counters);
    int BreakingRowsForSSTSamples(CTOCActiveSequence& target, const CTOCActiveSequenceRow& source,
                                  const TOCMethodStruct& method, BuildCounters& counters, int highPriority);

    // ---- editing steps (under m_csSeqLock) ----
    // The vial of an added row, `offset` vials on from the one it carries.
    static void RearrangeVialNumber(CTOCActiveSequenceRow& row, int offset, const TOCConfigStruct& config);
    // Puts a copy of one added row (with its empty vial or SST group) into
    // `edited`; the rows made are appended to `made` (not owned there).
    void InsertAddedRow(CTOCActiveSequence& edited, const CTOCActiveSequenceRow& added, SmplPriority priority,
                        const CTOCActiveSequenceRow* cursorRow, const TOCConfigStruct& config,
                        active_seq::MethodCache& methods, int& vialOffset, RowList& made);
    // Stores the edited copy and, on success, makes it the held sequence with
    // the cursor still on `cursorRow` (a row of the copy); the store's code.
    int StoreEdited(CTOCActiveSequence& edited, const CTOCActiveSequenceRow* cursorRow, CTOCActiveSequence* out,
                    CString& error);
    // Numbers 1, 2, 3 ... over the rows; an empty vial carries the negative
    // number of the row before it.
    static void Renumber(RowList& rows);
    // The row has run or is running while row `current` is the cursor's.
    static bool HasRun(const CTOCActiveSequenceRow& row, int current);
    // The copy's row that stands where the cursor stands; null at rest.
    const CTOCActiveSequenceRow* CursorRowIn(const CTOCActiveSequence& copy) const;

    // ---- pre-load steps ----
    int CheckForMethodExistence(MethodKeyInfoList& keys, const CString& name, CString& error);
    int CheckForCalibratedMethod(const CTOCSequenceRow& row, MethodKeyInfoList& keys, const CString& name,
                                 CString& error);
    int CheckRowCount(const CTOCSequence& sequence, int quickCount, MethodKeyInfoList& keys,
                      active_seq::MethodCache& methods, CString& error);
    int CheckRow(const CTOCSequenceRow& row, const TOCConfigStruct& config, MethodKeyInfoList& keys,
                 active_seq::MethodCache& methods, CString& error);

    // ---- volume checks ----
    int CheckRBVolumesVsSyringeSize(const TOCMethodStruct& method, CString& error);
    int CheckForAllVolumeInMethodVsConfigSyringeVolume(const TOCConfigStruct& config, MethodKeyInfoList& keys,
                                                       const CString& name, SmplType type, CString& error);
    int CheckForTotalVolumeVsSampleIntroVialSize(const TOCConfigStruct& config, MethodKeyInfoList& keys,
                                                 int reps, const CString& name, SmplType type,
                                                 active_seq::MethodCache& methods, CString& error);
    int CheckForAutoGenerateVsSampleIntro(const TOCConfigStruct& config, MethodKeyInfoList& keys,
                                          const CString& name, CString& error);
    int CheckForAutoGenCalibTotalVolVsSampleIntroVialSize(const TOCConfigStruct& config,
                                                          const TOCMethodStruct& method, CString& error);
    int CheckForAdditionalSampleDilutionFactor(const CTOCSequenceRow& row, const CTOCMethodKeyInfo* key,
                                               CString& error);

    // ---- row and method rules ----
    int CheckPreLoadSanityForCRDSMode(const TOCConfigStruct& config, const CTOCSequenceRow& row,
                                      const CTOCMethodKeyInfo& key, CString& error);
    int CheckForAdditionalReplicates(const TOCMethodStruct& method, CString& error);
    int CheckForSolidsMode(const TOCConfigStruct& config, MethodKeyInfoList& keys, const CString& name,
                           CString& error);
    int CheckForSampleDilutionVsSampleIntro(const TOCConfigStruct& config, MethodKeyInfoList& keys,
                                            const CString& name, CString& error);
    int CheckForExternalSpargingVsSampleIntro(const TOCConfigStruct& config, MethodKeyInfoList& keys,
                                              const CString& name, CString& error);
    int CheckForAnalysisModeVsHWConfigForDetector(const TOCConfigStruct& config, MethodKeyInfoList& keys,
                                                  const CString& name, CString& error);
    int CheckMethodForEFCModuleDependencies(const TOCConfigStruct& config, MethodKeyInfoList& keys,
                                            const CString& name, CString& error);
    int CheckForSampleTypeVsSampleIntro(const TOCConfigStruct& config, SmplType type, CString& error);
    int CheckForStandardTypeVsSampleIntro(const TOCConfigStruct& config, const TOCMethodStruct& method,
                                          CString& error);
    int CheckForAltMthVsSampleIntro(const TOCConfigStruct& config, const CString& alt1, const CString& alt2,
                                    CString& error);
    int CheckMethodForSSTTypeSmpl(MethodKeyInfoList& keys, const TOCMethodStruct& method,
                                  const TOCConfigStruct& config, const CTOCSequenceRow& row, CString& error);
    int CheckForLIMSExportCriteria(const CTOCSequenceRow& row, const TOCMethodStruct& method, CString& error);
    int ValidateRowComment(const CTOCSequenceRow& row, const TOCMethodStruct& method,
                           const TOCConfigStruct& config, CString& error);
    int CheckForCRDSRepls(const CTOCSequenceRow& row, const TOCMethodStruct& method, const CString& name,
                          CString& error);
    static int FindMaxReplicatesForCalType(const TOCMethodStruct& method);
    // Rules offered beside the pre-load check, which does not run them.
    int CheckForSampleStirringVsSampleIntro(const TOCConfigStruct& config, MethodKeyInfoList& keys,
                                            const CString& name, CString& error);
    int CheckForOutputDeviceAndAlarmCriteria(const CTOCSequenceRow& row, const TOCMethodStruct& method,
                                             const TOCConfigStruct& config, CString& error);
    int CheckForAtLineSampleIntro(const TOCMethodStruct& method, CString& error);

    // Owned; created with the handler and never replaced (a new sequence is
    // copied into it).
    CTOCActiveSequence* m_pActiveSequence;
    mutable CCriticalSection m_csSeqLock;
    POSITION m_posSM1Seq = nullptr;
    int m_nLastReplSent = 0;
    int m_nCurRowReps = 0;
    int m_nSmplCounter = 0;
};
