/*
 * Passes debug trace text to TOCGenUtil and returns its result.
 */
#include "analyzer_engine/core_interface/core_interface.h"

#include "shared_types/util/toc_gen_util.h"

int CCoreInterface::WriteToDebugFile(CString text) {
    return TOCGenUtil::WriteToDebugFile(text);
}
