#pragma once
// What a click on the tray icon (or "Viditelnost") does to the main window. A minimised window
// still counts as visible: without minimising to the tray a click hides it, and the next one shows
// it again in its normal state.

namespace Windows {

enum class TVisibilityStep {
  Minimise,  // visible, minimising to the tray: minimising hides it to the tray
  Hide,      // visible otherwise
  Show,      // hidden: normal state, shown, in front
};

constexpr TVisibilityStep NextVisibilityStep(bool visible, bool minimiseToTray)
{
  if (visible)
    return minimiseToTray ? TVisibilityStep::Minimise : TVisibilityStep::Hide;
  return TVisibilityStep::Show;
}

}  // namespace Windows
