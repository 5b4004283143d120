/*
 * Joins a folder from the device settings to a page's relative path once, at construction, so
 * later settings changes do not move the file.
 */
#include "local_records/settings/page_service.h"

#include "local_records/settings/device_ini_configs.h"

PageService::PageService(LPCTSTR relativePath, Folder folder, Locking locking)
    : m_strFilePath(FolderPath(folder) + relativePath), m_locking(locking) {}

PageService::~PageService() = default;

CString PageService::FolderPath(Folder folder) {
    const CTOCDeviceIniConfigs* settings = CTOCDeviceIniConfigs::GetInstance();
    // Without settings the path is just the relative part.
    if (settings == nullptr) {
        return CString();
    }
    return folder == Folder::OxidationMode ? settings->GetDBPath() : settings->GetDBPathModeIndependent();
}
