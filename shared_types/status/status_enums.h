#pragma once

// Enumerations that the instrument status record carries. Each is stored as
// a 32-bit integer; a fixed underlying type keeps any value a foreign image
// holds a valid value of its type, so readers that index a table by one check
// its range first.
#include "platform/os/wintypes.h"
// SmplType: the records' type, so that code holding a row can publish its type.
#include "shared_types/records/method_enums.h"

// The two analysis state machines; 0 in the active-state-machine field means
// none yet.
enum StateMachineID : INT { SM_NONE = 0, SM_FIRST = 1, SM_SECOND = 2 };

// How the panel highlights a message: plain, yellow, red, orange.
enum MessageType : INT {
    MSG_TYPE_TEXT = 0,
    MSG_TYPE_WARNING = 1,
    MSG_TYPE_ERROR = 2,
    MSG_TYPE_FLASH_WARNING = 3
};

// Progress of a file copy or removal for the panel.
enum CopyRemoveCompleted : INT { COPY_REMOVE_RESET = 0, COPY_REMOVE_IN_PROGRESS = 2, COPY_REMOVE_FAILED = 3 };

// The picture kind of a status-screen button of the panel.
enum GUIStatusScreenButton : INT {
    GUI_BUTTON_PRIMARY = 0,
    GUI_BUTTON_CHAMBER1 = 1,
    GUI_BUTTON_CHAMBER2 = 2,
    GUI_BUTTON_TC = 3
};

// The state identifiers and state kinds of the analysis state machines and
// the audit level of the active audit policy. Their values belong to the
// engine and the audit records; the status record only carries them.
enum STATES_ENUM : INT {};
enum StateType : INT {};
enum AuditLevel : INT { AUDIT_LEVEL_DEFAULT = 1 };
