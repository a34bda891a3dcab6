// The program's dialog resources: the name entry, the start dialog and the
// invisible owner of the file choice, with the ids of their controls.
#pragma once

#include "platform/win/wintypes.h"

constexpr WORD IDD_NAMEENTRY = 102;
constexpr WORD IDD_START = 103;
constexpr WORD IDD_FILESELECT = 104;

// Control ids, shared by the templates and the dialogs that bind them.
constexpr WORD IDC_START = 1000;   // the start button, the name entry's OK
constexpr WORD IDC_CANCEL = 1001;  // the start dialog's cancel button
constexpr WORD IDC_DIRECT3D = 1002;
constexpr WORD IDC_DIRECTDRAW = 1003;
constexpr WORD IDC_NAME = 1003;  // the name entry's edit field
constexpr WORD IDC_NOASK = 1004;
constexpr WORD IDC_NOTE = 1005;
constexpr WORD IDC_DRAWGROUP = 1006;
constexpr WORD IDC_NAMELABEL = 1007;
constexpr WORD IDC_PICTURE = 1075;

// Puts the three templates in the resource table; called once at start,
// before the first dialog.
void RegisterProgramDialogs();
