#pragma once

// Editing the loaded sequence: a held sequence written as a short layout
// ("S S< T T> E"), the cursor moved onto a row, and the result read back in
// the same layout with numbers and vials ("1:S@1 -1:E@2 2:S@3!").
#include <sstream>
#include <string>
#include <vector>

#include "analyzer_engine/tests/active_seq_test_support.h"

namespace active_seq_test {

// Layout letters: S sample, E empty vial, B calibration reagent blank, K
// reagent blank of its own, R the RW standard, T a standard, W Q U the
// three rows of an SST group, C clean-up. After the letter: '<' starts a
// calibration block, '>' ends it, '!' High priority.
struct Kind {
    char letter;
    SmplType type;
};
inline constexpr Kind kKinds[] = {{'S', SMPL_TYPE_SAMPLE},         {'E', SMPL_TYPE_EMPTY},
                                  {'B', SMPL_TYPE_REAGENT_BLANK},  {'K', SMPL_TYPE_REAGENT_BLANK},
                                  {'R', SMPL_TYPE_STANDARD},       {'T', SMPL_TYPE_STANDARD},
                                  {'W', SMPL_TYPE_SST_RW},         {'Q', SMPL_TYPE_SST_BENZOQUINONE},
                                  {'U', SMPL_TYPE_SST_SUCROSE},    {'C', SMPL_TYPE_CLEAN_UP}};

inline char LetterOf(const CTOCActiveSequenceRow& row) {
    if (row.smplType == SMPL_TYPE_REAGENT_BLANK) {
        return row.usRgntBlankSource == 2 ? 'K' : 'B';
    }
    if (row.smplType == SMPL_TYPE_STANDARD) {
        return row.nStdNo == 0 ? 'R' : 'T';
    }
    for (const Kind& kind : kKinds) {
        if (kind.type == row.smplType) {
            return kind.letter;
        }
    }
    return '?';
}

// The held rows of a layout, numbered and on vials 1, 2, 3 ... by their place.
inline CTOCActiveSequence Layout(const std::string& layout, const CString& method) {
    CTOCActiveSequence sequence;
    sequence.strSeqNm = _T("Held");
    std::istringstream tokens(layout);
    int number = 0;
    int vial = 0;
    for (std::string token; tokens >> token;) {
        auto* row = new CTOCActiveSequenceRow;
        for (const Kind& kind : kKinds) {
            if (kind.letter == token[0]) {
                row->smplType = kind.type;
            }
        }
        row->usRgntBlankSource = token[0] == 'K' ? 2 : 0;
        row->nStdNo = token[0] == 'T' ? 1 : 0;
        row->bCalibStart = token.find('<') != std::string::npos ? 1 : 0;
        row->bLastRowOfCalib = token.find('>') != std::string::npos ? 1 : 0;
        row->nSmplPriority = token.find('!') != std::string::npos ? PRIORITY_HIGH : PRIORITY_NORMAL;
        row->usReps = row->smplType == SMPL_TYPE_EMPTY ? 0 : 1;
        row->nSeqRowID = row->smplType == SMPL_TYPE_EMPTY ? -number : ++number;
        row->nVialNum = ++vial;
        row->strSmplID = CString(token.c_str());
        row->strPrimaryMthNm = method;
        sequence.lstRows.AddTail(row);
    }
    return sequence;
}

// "number:letter@vial" per row, '!' for High priority.
inline std::string Describe(const CTOCActiveSequence& sequence) {
    std::string text;
    for (const CTOCActiveSequenceRow& row : Rows(sequence)) {
        text += (text.empty() ? "" : " ") + std::to_string(row.nSeqRowID) + ":" + LetterOf(row) + "@" +
                std::to_string(row.nVialNum) + (row.nSmplPriority == PRIORITY_HIGH ? "!" : "");
    }
    return text;
}

class RunEditTest : public ActiveSeqTest {
protected:
    void SetUp() override {
        ActiveSeqTest::SetUp();
        Start();
        m_plain = AddMethod(_T("Plain"), AM_NPOC);
        m_diluted = AddMethod(_T("Diluted"), AM_NPOC, {}, [](TOCMethodStruct& m) {
            m.bPreProcSmplDilution = TRUE;
            m.preProcDilutionType = PREPROC_DILUTION_AUTOMATIC;
            m.usPreProcDF = 2;
        });
    }

    // Loads the layout and hands out `taken` rows, leaving the cursor on the last.
    void Hold(const std::string& layout, int taken = 0) {
        CTOCActiveSequence sequence = Layout(layout, m_plain);
        LoadHeld(sequence);
        for (int i = 0; i < taken; ++i) {
            CTOCActiveSequenceRow row;
            int replicate = 0;
            ASSERT_EQ(0, Handler().GetSampleRowAndReplToProcess(row, replicate));
        }
    }

    static CTOCActiveSequenceRow NewRow(SmplType type, const CString& method, int vial) {
        CTOCActiveSequenceRow row;
        row.smplType = type;
        row.strPrimaryMthNm = method;
        row.strSmplID = _T("New");
        row.usReps = 1;
        row.nVialNum = vial;
        return row;
    }

    int Add(const std::vector<CTOCActiveSequenceRow>& rows, SmplPriority priority, CString& error,
            CTOCActiveSequence* out = nullptr) {
        CActiveSeqHandler::RowList list;
        for (const CTOCActiveSequenceRow& row : rows) {
            auto* copy = new CTOCActiveSequenceRow(row);
            copy->nSmplPriority = priority;
            list.AddTail(copy);
        }
        const int result = Handler().UpdateActiveSeq(&list, out, priority, error);
        owned_list::DeleteAll(list);
        return result;
    }

    int Remove(const std::vector<int>& numbers, CString& error, CTOCActiveSequence* out = nullptr) {
        CActiveSeqHandler::RowList list;
        for (const int number : numbers) {
            auto* row = new CTOCActiveSequenceRow;
            row->nSeqRowID = number;
            list.AddTail(row);
        }
        const int result = Handler().RemoveAndUpdateActiveSeq(&list, out, error);
        owned_list::DeleteAll(list);
        return result;
    }

    static std::string Held() { return Describe(*Handler().GetActiveSequence()); }

    // The stored copy, as a restart would load it.
    static std::string Stored() {
        CTOCActiveSequence stored;
        CString error;
        EXPECT_EQ(0, CActiveService::GetInstance()->GetActiveSequence(&stored, error)) << error.ToUtf8();
        return Describe(stored);
    }

    CString m_plain;
    CString m_diluted;
};

} // namespace active_seq_test
