/*
 * Asks for the drawing mode and whether to ask again, working directly on the boot data it is
 * given. The controls are tied to its fields at construction and filled from them in OnInitDialog.
 * The inherited Start handler reads them back before it calls OnStart, so the file receives the
 * new choice; Cancel does neither.
 */
#include "app/start_dialog.h"

#include "app/dialog_resources.h"
#include "app/system_ini.h"
#include "app/window_registry.h"
#include "data/data_paths.h"
#include "data/system_data.h"

namespace {

using Procedure = DialogProcedure<cStartDialog>;

// Both radio buttons share nDrawMode, and these are the values they stand for.
constexpr int kDrawDirect3D = 1;
constexpr int kDrawDirectDraw = 0;

}  // namespace

cStartDialog::cStartDialog(const cParentWindow& parent, cWindowRegistry* registry, cBootData& boot)
    : m_Boot(boot),
      m_Direct3D(&boot.nDrawMode, kDrawDirect3D),
      m_DirectDraw(&boot.nDrawMode, kDrawDirectDraw),
      m_NoAsk(&boot.bNoAsk) {
  Init(IDD_START, parent, 1, registry, Procedure::Proc);
  SetGeometry(0, 0, 100, 100, 640, 480, 0, 0, 0, 0, 0, 0);
  // With the parent at (0, 0) this gives (133, 104), and the cursor goes to (314, 302) once the
  // casts cut the fractions off.
  const int x = parent.nX + 320 - 187;
  const int y = parent.nY + 240 - 136;
  SetWantedPosition(x, y);
  SetCursorPos(static_cast<int>(x + 181.9), static_cast<int>(y + 198.9));
}

int cStartDialog::OnInitDialog(WPARAM wParam, LPARAM lParam) {
  cDialog::OnInitDialog(wParam, lParam);
  SetWindowTextA(m_hWnd, g_SystemData.strTitle.c_str());
  const struct {
    cControl* control;
    WORD id;
  } controls[] = {
      {&m_Direct3D, IDC_DIRECT3D}, {&m_DirectDraw, IDC_DIRECTDRAW}, {&m_NoAsk, IDC_NOASK}, {&m_Note, IDC_NOTE}};
  // UseEnglishTexts looks up the note and the check box in m_Controls, so the list must be filled
  // before it runs.
  for (const auto& c : controls) {
    c.control->Attach(this, c.id);
    m_Controls.push_back(c.control);
  }
  DataToControls();
  if (g_SystemIni.English) UseEnglishTexts();
  m_bReady = 1;
  return 1;
}

void cStartDialog::UseEnglishTexts() {
  SetDlgItemTextA(m_hWnd, IDC_DRAWGROUP, "Drawing mode");
  SetDlgItemTextA(m_hWnd, IDC_START, "Start");
  SetDlgItemTextA(m_hWnd, IDC_CANCEL, "Cancel");
  if (cControl* note = FindControlById(m_Controls, IDC_NOTE))
    note->SetText("Configure the detail settings at \"System.ini\".");
  if (cControl* noAsk = FindControlById(m_Controls, IDC_NOASK)) noAsk->SetText("Do not ask this dialog again");
}

void cStartDialog::OnStart() {
  m_Boot.SaveToFile(g_DataPaths[DP_BOOT]);  // a failed write keeps the choice for this run
}

INT_PTR RunStartDialog(const cParentWindow& parent) {
  cStartDialog* dialog = new cStartDialog(parent, &g_WindowRegistry);
  const INT_PTR result = dialog->DoModal(0);
  DeleteDialog(&dialog);
  return result;
}
