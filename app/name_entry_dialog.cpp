/*
 * Runs the modal dialog in which the player types a ranking name. RunNameEntry picks the string to
 * edit from the menu type and the play scene; the dialog then builds one edit control per binding,
 * shows the current text and puts the focus in the first field. Start copies the text back through
 * the inherited handler, while Cancel ends without that copy.
 */
#include "app/name_entry_dialog.h"

#include "app/dialog_resources.h"
#include "app/startup.h"
#include "app/system_ini.h"
#include "app/window_registry.h"
#include "data/option_data.h"
#include "platform/win/message_queue.h"
#include "screens/game_scene.h"
#include "screens/scene_manager.h"

namespace {

using Procedure = DialogProcedure<cNameEntryDialog>;

constexpr int kMenuOptions = 5;
constexpr int kNameChars = 3;
constexpr LPARAM kSelectAll = 0x7fffffff;

}  // namespace

std::vector<cTextBind> NameEntryBindings(int menuType, std::string* playName) {
  // The options menu wins even when a play scene exists. With neither, the list is empty and the
  // dialog opens without an edit control.
  if (menuType == kMenuOptions)
    return {cTextBind(IDC_NAME, &g_OptionData.strRankingName, kNameChars + 1, kNameChars, 1, 1)};
  if (playName) return {cTextBind(IDC_NAME, playName, kNameChars, 1)};
  return {};
}

cNameEntryDialog::cNameEntryDialog(const cParentWindow& parent, cWindowRegistry* registry, bool windowed,
                                   std::vector<cTextBind> bindings)
    : m_Bindings(std::move(bindings)) {
  Init(IDD_NAMEENTRY, parent, 1, registry, Procedure::Proc);
  SetGeometry(0, 0, 100, 100, 640, 480, 0, 0, 0, 0, 0, 0);
  // Full screen ignores the parent's position. Windowed with the parent at (100, 50), the dialog
  // goes to (340, 270) and the cursor to (420, 335).
  const int x = windowed ? parent.nX + 240 : 240;
  const int y = windowed ? parent.nY + 220 : 220;
  SetWantedPosition(x, y);
  SetCursorPos(x + 80, y + 65);
}

int cNameEntryDialog::OnInitDialog(WPARAM wParam, LPARAM lParam) {
  cDialog::OnInitDialog(wParam, lParam);
  m_Edits.clear();
  for (const cTextBind& bind : m_Bindings) {
    auto& edit = m_Edits.emplace_back(std::make_unique<cEditCtrl>());
    edit->Bind(this, bind);
    // m_Edits owns the control; m_Controls only borrows the pointer, so an edit must not be
    // dropped while it is listed there.
    m_Controls.push_back(edit.get());
  }
  DataToControls();
  if (!m_Edits.empty()) {
    SetFocus(m_Edits.front()->m_hWnd);
    SendMessageA(m_Edits.front()->m_hWnd, EM_SETSEL, 0, kSelectAll);
  }
  if (g_SystemIni.English) SetDlgItemTextA(m_hWnd, IDC_NAMELABEL, "     Name");
  m_bReady = 1;
  return 1;
}

void RunNameEntry() {
  cGameScene* scene = g_pGameScene;
  auto* dialog =
      new cNameEntryDialog(MainWindowAsParent(), &g_WindowRegistry, g_bWindowed != 0,
                           NameEntryBindings(g_SceneManager.nMenuType, scene ? &scene->strRankName : nullptr));
  dialog->DoModal(0);
  DeleteDialog(&dialog);
}
