// Qt's accessibility tree leaves popups out of the application's windows, so a screen reader
// walking it never meets a popup menu while it is open (it hears only the events). Installed once
// per program, the application's interface lists the popup menus on screen after its windows.
#pragma once

namespace zephyra {

// Before the application's interface is first asked for: Qt keeps the first one made.
void list_open_popup_menus();

}  // namespace zephyra
