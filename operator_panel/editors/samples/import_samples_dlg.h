#pragma once

// "Import Samples": the operator picks one of the LIMS import files that the
// device lists on its share, and where the rows go. After OK the sequence
// editor asks the same dialog to import the chosen file: the device reads
// and checks the file (it holds the share's credentials), the panel resolves
// the method root names against the method list loaded at opening and
// checks the rows against the sequence rules.
#include <vector>

#include "operator_panel/shell/grey_dialog.h"
#include "platform/ui/controls.h"
#include "shared_types/records/method.h"
#include "shared_types/records/sequence.h"

class CImportSamplesDlg : public CGreyDialog {
public:
    static constexpr UINT IDD = 139;
    explicit CImportSamplesDlg(CWnd* parent = nullptr);

    // The editor's selected line, -1 when none (rows are then appended).
    void SetSelectedRow(int row) { m_selectedRow = row; }
    // After OK: the chosen file without its extension, empty when none.
    CString GetFileName() const { return m_fileName; }
    BOOL IsAppendSelected() const { return m_append; }
    // Fills `rows` with the rows of the file; 0, or a negative code with the
    // reasons in `error` (the rows are then left empty).
    int ImportSamples(const CString& fileName, std::vector<CTOCSequenceRow>& rows, CString& error);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnFileListDblClk();
    void OnHelp();
    DECLARE_MESSAGE_MAP()

private:
    int LoadFileList();
    int LoadLIMSSettings(CString& error);

    CListBox m_files;
    CString m_fileName;
    BOOL m_append = TRUE;
    int m_selectedRow = -1;
    CStringArray m_fileNames;
    CTOCMethodKeyInfoHeader m_methods;
};
