// The program's three windows over a state of their own, with the pick dialog holding two lines,
// as the look tests draw and measure them. Nothing is reached over the network.
#pragma once

#include <string>
#include <vector>

#include "Unit1/Unit1.h"
#include "Unit2/Unit2.h"
#include "Unit3/Unit3.h"
#include "manager/shell.h"

namespace zephyra {

struct ThreeWindows {
  ThreeWindows()
      : state(VideoSite{"127.0.0.1:9", "127.0.0.1:9"}, "http://vendor.invalid", shell),
        form1(state),
        form2(state.settings),
        form3([](std::vector<std::string>) {}) {
    form1.attach_dialogs(&form2, &form3);
    form3.show_candidates({{"a1", "b2"}, {"First video", "Second video"}});
  }
  RecordingShell shell;
  AppState state;
  TForm1 form1;
  TForm2 form2;
  TForm3 form3;
};

}  // namespace zephyra
